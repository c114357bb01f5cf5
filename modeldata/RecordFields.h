// Typed fields of the fixed little-endian records that the model files
// hold (model configuration, user custom file): where a field sits, its
// width and sign, and the accessor bodies that every record family shares.
// The accessors take the lookup of the field as a callable, so that a
// rejected argument is answered before the record is looked up (and the
// file loaded).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstring>

template <class T>
T ReadAt(const BYTE* at, size_t offset) {
    T value;
    std::memcpy(&value, at + offset, sizeof value);
    return value;
}

template <class T>
void WriteAt(BYTE* at, size_t offset, const T& value) {
    std::memcpy(at + offset, &value, sizeof value);
}

template <auto Table, size_t Offset, class T, size_t RecordSize>
struct RecordField {
    using Type = T;
    static constexpr auto table = Table;
    static constexpr size_t offset = Offset;
    static constexpr size_t size = sizeof(T);
    static_assert(Offset + sizeof(T) <= RecordSize, "field reaches past its record");
};

// Stored 8- and 16-bit fields widen by their own sign; 32-bit fields keep
// their bits.
template <class F>
int WidenField(const BYTE* field) {
    typename F::Type value;
    std::memcpy(&value, field, sizeof value);
    return static_cast<int>(value);
}

// 1 when the field has any of the bits.
template <class F, class Lookup>
int TestFieldBits(Lookup lookup, DWORD mask) {
    const BYTE* field = lookup();
    return field != nullptr && (static_cast<DWORD>(WidenField<F>(field)) & mask) != 0 ? 1 : 0;
}

// The field widened into out; 0, out untouched, without out or field.
template <class F, class Lookup>
int GetFieldValue(Lookup lookup, int* out) {
    if (out == nullptr) return 0;
    const BYTE* field = lookup();
    if (field == nullptr) return 0;
    *out = WidenField<F>(field);
    return 1;
}

// The field's bytes out or in; size must be the field's.
template <class F, class Lookup>
int CopyFieldOut(Lookup lookup, void* out, int size) {
    if (out == nullptr || size != static_cast<int>(F::size)) return 0;
    const BYTE* field = lookup();
    if (field == nullptr) return 0;
    std::memcpy(out, field, F::size);
    return 1;
}

template <class F, class Lookup>
int CopyFieldIn(Lookup lookup, const void* value, int size) {
    if (value == nullptr || size != static_cast<int>(F::size)) return 0;
    BYTE* field = lookup();
    if (field == nullptr) return 0;
    std::memmove(field, value, F::size);
    return 1;
}

template <class F, class Lookup>
int FieldEquals(Lookup lookup, const void* record, int size) {
    if (record == nullptr || size != static_cast<int>(F::size)) return 0;
    const BYTE* field = lookup();
    return field != nullptr && std::memcmp(field, record, F::size) == 0 ? 1 : 0;
}
