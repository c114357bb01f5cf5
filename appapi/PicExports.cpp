// The exports of the application settings interface: the handle check, one
// worker per export with its version and binding checks, and the ANSI
// forms. No exception leaves an export.
#include <cstring>
#include <cwchar>
#include <string>

#include "PicApi.h"
#include "PicInstance.h"
#include "PicInternal.h"
#include "PicPreset.h"

namespace {

// Capacity in characters, terminator included, that the data exports assume for the caller's
// message buffer. They take no size argument, so the caller must provide this much; kStringChars
// plays the same part for the string exports.
constexpr size_t kMessageChars = 1024;
constexpr size_t kStringChars = 256;
// Bounds both the bytes read from the caller's name and the wide buffer it is converted into, so
// the longest accepted name has 511 bytes.
constexpr int kAnsiNameChars = 512;
// Leading bytes copied unchanged from the wide printer information to the shorter one. The
// callback table pointer, at kCallbackOffset, lies inside them and so has to be replaced
// afterwards.
constexpr size_t kAnsiHeadBytes = 56;
constexpr size_t kCallbackOffset = 32;

// The conditions a worker needs before its body runs. The two binding forms do not ask for an
// existing binding, since their body creates it, and the two preset forms also refuse handles of
// kind 1.
enum class Check { HandleOnly, Bound, VersionOnly, Preset, PresetBinding };

PicInstance* InstanceOf(PicHandle* handle) { return handle != nullptr ? handle->instance : nullptr; }

// Runs a worker for an instance: the handle, kind, version and binding as
// the export needs them, then the body; every failure is a code.
template <class Body>
int Worker(PicHandle* handle, Check check, Body body) noexcept {
    PicInstance* instance = InstanceOf(handle);
    if (instance == nullptr) return kPicNotAllowed;
    const bool preset = check == Check::Preset || check == Check::PresetBinding;
    // The refusal works in one direction: handles of kind 1 cannot use the preset exports, while a
    // kind 2 handle passes the checks of the plain ones.
    if (preset && handle->kind == 1) return kPicWrongKind;
    try {
        const DWORD version = instance->Version();
        // The same rule as in RunExtendedCommand: nonzero and a multiple of 100.
        const bool versionOk = version != 0 && version % 100 == 0;
        switch (check) {
            // The body does its own checks in this case. RunExtendedCommand uses this to test the
            // command number first.
            case Check::HandleOnly: break;
            case Check::Bound:
                if (!versionOk) return kPicBadVersion;
                if (!instance->IsBound()) return kPicNoSettings;
                break;
            case Check::VersionOnly:
            case Check::PresetBinding:
                if (!versionOk) return kPicBadVersion;
                break;
            case Check::Preset:
                // The order differs from Bound: a missing preset state or binding is reported
                // ahead of a bad version. Bodies run under this check can use PresetState without
                // testing it for null.
                if (instance->PresetState() == nullptr || !instance->IsBound()) return kPicNoSettings;
                if (!versionOk) return kPicBadVersion;
                break;
        }
        return body(*instance);
    } catch (const std::bad_alloc&) {
        // Worker is noexcept, so an exception that got past these handlers would end the process.
        // They turn it into a code.
        return kPicNoMemory;
    } catch (...) {
        return kPicOtherFailure;
    }
}

// The capacity must be at least 1, as room for the terminator is taken for granted.
template <class Char>
void CopyText(Char* out, size_t capacity, const std::basic_string<Char>& text) {
    // A longer text is cut to leave room for the terminator: with a capacity of 1024, a text of
    // 1023 characters is copied whole and one of 1500 keeps its first 1023.
    const size_t length = text.size() < capacity ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), length * sizeof(Char));
    out[length] = 0;
}

// The handle is overwritten without looking at what it held, so one that still has an instance
// must go through PIC_DisposeInstance first. The version is not checked here; Worker tests it when
// the instance is used.
int Create(PicHandle* handle, int version, int kind) noexcept {
    if (handle == nullptr) return kPicNotAllowed;
    // Cleared before the instance is made, so a failed creation leaves a handle that the other
    // exports refuse.
    handle->kind = 0;
    handle->instanceBits = 0;  // the whole slot, in either build
    PicInstance* instance = nullptr;
    try {
        instance = new PicInstance(version);
    } catch (const std::bad_alloc&) {
        return kPicNoMemory;
    } catch (...) {
        return kPicOtherFailure;
    }
    handle->instance = instance;
    handle->kind = kind;
    return kPicOk;
}

// A failed binding, whatever failed, leaves the instance unbound.
int BindWide(PicInstance& instance, PicPrinterInfoW* info, const wchar_t* name) {
    instance.SetCharacterSet(1);
    // A missing record also ends any binding the instance already had, like the other failures
    // here.
    if (info == nullptr) {
        instance.ReleaseBinding();
        return kPicNotAllowed;
    }
    const int result = instance.BindPrinter(name, info);
    if (result != kPicOk) instance.ReleaseBinding();
    return result;
}

int BindAnsi(PicInstance& instance, PicPrinterInfoA* info, const char* name) {
    instance.SetCharacterSet(0);
    if (info == nullptr) {
        instance.ReleaseBinding();
        return kPicNotAllowed;
    }
    // The name is converted within a bound: a longer one names no printer.
    wchar_t wide[kAnsiNameChars] = {};
    // A null or empty name skips the conversion, and BindPrinter then gets an empty string, where
    // BindWide passes a null name on as it is.
    const size_t length = name != nullptr ? strnlen(name, kAnsiNameChars) : 0;
    // A result of 512 means no terminator was found within the bound. The conversion gets an
    // explicit length and so writes no terminator; offering it 511 places keeps the last zero of
    // the buffer as one.
    if (length >= static_cast<size_t>(kAnsiNameChars) ||
        (length != 0 &&
         MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(length), wide, kAnsiNameChars - 1) == 0)) {
        instance.ReleaseBinding();
        return kPicNotAllowed;
    }
    // The binding fills a local wide record, so the caller's record is written only after success.
    PicPrinterInfoW full{};
    const int result = instance.BindPrinter(wide, &full);
    if (result != kPicOk) {
        instance.ReleaseBinding();
        return result;
    }
    PicPrinterInfoA shortened{};
    std::memcpy(&shortened, &full, kAnsiHeadBytes);
    // These fields lie beyond the shared head and at different places in the two records, so they
    // are copied by name.
    shortened.features = full.features;
    shortened.reserved124 = full.reserved236;
    // The copied head still points to the wide table here. It is exchanged for the ANSI one, but
    // only if the binding offered a table at all.
    if (full.callbackTable != nullptr) {
        const PicCallbackTable* table = &instance.AnsiCallbackTable();
        // The slot takes 8 bytes in either build while a pointer may take 4, so it is zeroed first
        // to leave no remains of the old value in the upper half.
        std::memset(shortened.head + kCallbackOffset, 0, 8);
        std::memcpy(shortened.head + kCallbackOffset, &table, sizeof table);
    }
    *info = shortened;
    return kPicOk;
}

// The preset binding: the old preset state goes first, a new one comes
// with a successful binding.
template <class Bind>
int BindPreset(PicInstance& instance, Bind bind) {
    instance.DropPresetState();
    // A failed binding returns here with the old state already dropped, so the exports that use
    // Check::Preset answer kPicNoSettings until a later binding succeeds.
    PIC_TRY(bind());
    return instance.CreatePresetState();
}

// The caller's path, at most 260 characters: a longer one would name
// another file once cut.
int PresetPath(const wchar_t* path, std::wstring& out) {
    out.clear();
    // A null path is valid and passes on as an empty string.
    if (path == nullptr) return kPicOk;
    const size_t length = wcsnlen(path, kPresetPathChars);
    // A length equal to the limit means the terminator was not found within it, so the path is
    // refused and not cut.
    if (length >= kPresetPathChars) return kPicNotAllowed;
    out.assign(path, length);
    return kPicOk;
}

int PresetPath(const char* path, std::wstring& out) {
    out.clear();
    if (path == nullptr || path[0] == 0) return kPicOk;
    // Up to twice as many bytes are read as a wide path may have characters, since one character
    // can take two bytes in a double-byte code page.
    const size_t length = strnlen(path, kPresetPathChars * 2);
    wchar_t wide[kPresetPathChars] = {};
    if (length >= kPresetPathChars * 2) return kPicNotAllowed;
    // A path that does not fit the buffer makes the conversion fail with 0, so it is refused too.
    // The string is then built from the returned count, as no terminator is written for an
    // explicit length.
    const int converted = MultiByteToWideChar(CP_ACP, 0, path, static_cast<int>(length), wide, kPresetPathChars - 1);
    if (converted == 0) return kPicNotAllowed;
    out.assign(wide, static_cast<size_t>(converted));
    return kPicOk;
}

// A preset's information into the caller's record.
template <class Info, class Get>
int PresetInfo(PicHandle* handle, void* info, Get get) {
    return Worker(handle, Check::Preset, [&](PicInstance& i) {
        // Looked at after Worker's checks, so a wrong handle kind or a missing binding is reported
        // ahead of a null record. The record must have the layout named by Info, since the pointer
        // itself carries no type.
        if (info == nullptr) return kPicNotAllowed;
        return get(*i.PresetState(), static_cast<Info*>(info));
    });
}

template <class Char>
int SelectPresetFile(PicHandle* handle, int* count, const Char* path, const void* filter) {
    return Worker(handle, Check::Preset, [&](PicInstance& i) {
        // The path is not tested here because PresetPath accepts null, while the filter is
        // required.
        if (count == nullptr || filter == nullptr) return kPicNotAllowed;
        std::wstring wide;
        PIC_TRY(PresetPath(path, wide));
        PicPresetFilter copy;
        // Copied bytewise, so the caller's filter needs no particular alignment, but it must hold
        // a complete PicPresetFilter.
        std::memcpy(&copy, filter, sizeof copy);
        return i.PresetState()->SelectPreset(count, wide, copy, 1);
    });
}

}  // namespace

extern "C" {

int WINAPI PIC_CreateInstance(PicHandle* handle, int version) { return Create(handle, version, 1); }

// Kind 2 is what lets the handle past Worker's refusal for the preset exports.
int WINAPI PICPreset_CreateInstance(PicHandle* handle, int version) { return Create(handle, version, 2); }

void WINAPI PIC_DisposeInstance(PicHandle* handle) {
    if (handle == nullptr) return;
    try {
        // Deleting a null instance does nothing, so a handle that was cleared or already disposed
        // can be passed again.
        delete handle->instance;
    } catch (...) {
        return;
    }
    // Later calls through this handle find no instance and get kPicNotAllowed.
    handle->instanceBits = 0;
    handle->kind = 0;
}

// Only the version is checked beforehand, because this call makes the binding that Check::Bound
// asks for elsewhere.
int WINAPI PIC_PrinterSpecifiesW(PicHandle* handle, PicPrinterInfoW* info, const wchar_t* printer) {
    return Worker(handle, Check::VersionOnly, [&](PicInstance& i) { return BindWide(i, info, printer); });
}

int WINAPI PIC_PrinterSpecifies(PicHandle* handle, PicPrinterInfoA* info, const char* printer) {
    return Worker(handle, Check::VersionOnly, [&](PicInstance& i) { return BindAnsi(i, info, printer); });
}

int WINAPI PIC_SetToDriver(PicHandle* handle) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.SetToDriver(); });
}

int WINAPI PIC_GetDevMode(PicHandle* handle, DEVMODEA* buffer, int* size) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.GetDevModeA(buffer, size); });
}

int WINAPI PIC_GetDevModeW(PicHandle* handle, DEVMODEW* buffer, int* size) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.GetDevModeW(buffer, size); });
}

int WINAPI PIC_SetDevMode(PicHandle* handle, const DEVMODEA* record) {
    // All three flags are true here, whereas the extended commands in TakeDevModeBlock pass false
    // for the first two and let the block's mode decide the third.
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.SetDevModeA(record, true, true, true); });
}

int WINAPI PIC_SetDevModeW(PicHandle* handle, const DEVMODEW* record) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.SetDevModeW(record, true, true, true); });
}

int WINAPI PIC_GetPrintingInfo(PicHandle* handle, PicPrintingInfoA* info) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.GetPrintingInfo(info); });
}

int WINAPI PIC_GetPrintingInfoW(PicHandle* handle, PicPrintingInfoW* info) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.GetPrintingInfoW(info); });
}

int WINAPI PIC_PrintDialog(PicHandle* handle, int* accepted) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.RunPrintDialog(accepted); });
}

int WINAPI PIC_SetDataW(PicHandle* handle, wchar_t* message, const PicItemRecordW* request) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) {
        if (request == nullptr || message == nullptr) return kPicNotAllowed;
        PIC_TRY(i.SetData(*request));
        std::wstring text;
        // The data is already set at this point, so a message that cannot be read does not turn
        // the call into a failure; the caller's buffer is just left as it was.
        if (i.GetMessageText(text) == kPicOk) CopyText(message, kMessageChars, text);
        return kPicOk;
    });
}

int WINAPI PIC_SetData(PicHandle* handle, char* message, const PicItemRecordA* request) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) {
        if (request == nullptr || message == nullptr) return kPicNotAllowed;
        // The wide record is made on the heap and zeroed, then filled from the caller's before
        // SetData sees it, so both exports share one path.
        auto wide = std::make_unique<PicItemRecordW>();
        PicInstance::ExpandRecord(*request, wide.get());
        PIC_TRY(i.SetData(*wide));
        std::string text;
        if (i.GetMessageTextA(text) == kPicOk) CopyText(message, kMessageChars, text);
        return kPicOk;
    });
}

int WINAPI PIC_GetDataW(PicHandle* handle, wchar_t* message, PicItemRecordW* record) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) {
        if (record == nullptr || message == nullptr) return kPicNotAllowed;
        PIC_TRY(i.GetData(record));
        std::wstring text;
        // Unlike in PIC_SetDataW, a missing message is a failure here, although the caller's
        // record has been filled by then.
        PIC_TRY(i.GetMessageText(text));
        CopyText(message, kMessageChars, text);
        return kPicOk;
    });
}

int WINAPI PIC_GetData(PicHandle* handle, char* message, PicItemRecordA* record) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) {
        if (record == nullptr || message == nullptr) return kPicNotAllowed;
        auto wide = std::make_unique<PicItemRecordW>();
        PIC_TRY(i.GetData(wide.get()));
        // Reached only when GetData succeeded, so a failed read leaves the caller's shorter record
        // unchanged.
        PicInstance::ShortenRecord(*wide, record);
        std::string text;
        PIC_TRY(i.GetMessageTextA(text));
        CopyText(message, kMessageChars, text);
        return kPicOk;
    });
}

int WINAPI PIC_GetRangeW(PicHandle* handle, PicAllowedValuesW* range) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) { return i.GetRange(range); });
}

int WINAPI PIC_GetRange(PicHandle* handle, PicAllowedValuesA* range) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) {
        if (range == nullptr) return kPicNotAllowed;
        // The allowed values are read in wide form and shortened only on success, so a failure
        // does not touch the caller's record.
        auto wide = std::make_unique<PicAllowedValuesW>();
        PIC_TRY(i.GetRange(wide.get()));
        PicInstance::ShortenRange(*wide, range);
        return kPicOk;
    });
}

int WINAPI PIC_GetStringW(PicHandle* handle, wchar_t* text, int type, int value) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) {
        if (text == nullptr) return kPicNotAllowed;
        std::wstring found;
        // The text is fetched into a local string first, so the caller's buffer keeps its contents
        // when the lookup fails. Found texts are cut to 255 characters and a terminator.
        PIC_TRY(i.GetItemString(type, value, found));
        CopyText(text, kStringChars, found);
        return kPicOk;
    });
}

int WINAPI PIC_GetString(PicHandle* handle, char* text, int type, int value) {
    return Worker(handle, Check::Bound, [&](PicInstance& i) {
        if (text == nullptr) return kPicNotAllowed;
        std::string found;
        PIC_TRY(i.GetItemStringA(type, value, found));
        CopyText(text, kStringChars, found);
        return kPicOk;
    });
}

// The command number is checked before the version and the binding.
int WINAPI PIC_ExtendedCommand(PicHandle* handle, int command, int size, void* block, int, void*) {
    return Worker(handle, Check::HandleOnly,
                  [&](PicInstance& i) { return i.RunExtendedCommand(command, size, block); });
}

int WINAPI PICPreset_PrinterSpecifies(PicHandle* handle, PicPrinterInfoA* info, const char* printer) {
    return Worker(handle, Check::PresetBinding,
                  [&](PicInstance& i) { return BindPreset(i, [&] { return BindAnsi(i, info, printer); }); });
}

int WINAPI PICPreset_PrinterSpecifiesW(PicHandle* handle, PicPrinterInfoW* info, const wchar_t* printer) {
    // The wide binding runs inside BindPreset, so the preset state is dropped and created around
    // it. No earlier binding is needed.
    return Worker(handle, Check::PresetBinding,
                  [&](PicInstance& i) { return BindPreset(i, [&] { return BindWide(i, info, printer); }); });
}

int WINAPI PICPreset_SelectPreset(PicHandle* handle, int* count, const char* path, const void* filter) {
    // The type of the path picks the PresetPath overload, and from there both forms work with a
    // wide path.
    return SelectPresetFile(handle, count, path, filter);
}

int WINAPI PICPreset_SelectPresetW(PicHandle* handle, int* count, const wchar_t* path, const void* filter) {
    return SelectPresetFile(handle, count, path, filter);
}

int WINAPI PICPreset_GetPresetOfIndex(PicHandle* handle, void* info, int index) {
    // The index goes to the preset state unchecked, and the record must be a PicPresetInfoA; the W
    // form expects a PicPresetInfoW behind the same void pointer.
    return PresetInfo<PicPresetInfoA>(handle, info, [&](PicPresetState& s, auto* out) { return s.GetPresetInfoA(out, index); });
}

int WINAPI PICPreset_GetPresetOfIndexW(PicHandle* handle, void* info, int index) {
    return PresetInfo<PicPresetInfoW>(handle, info, [&](PicPresetState& s, auto* out) { return s.GetPresetInfoW(out, index); });
}

int WINAPI PICPreset_SetPresetOfIndex(PicHandle* handle, int index, int orientation) {
    return Worker(handle, Check::Preset,
                  [&](PicInstance& i) { return i.PresetState()->ApplyPreset(index, orientation); });
}

int WINAPI PICPreset_GetPresetOfPresetID(PicHandle* handle, void* info, int presetId) {
    return PresetInfo<PicPresetInfoA>(handle, info, [&](PicPresetState& s, auto* out) { return s.FindPresetA(out, presetId); });
}

int WINAPI PICPreset_GetPresetOfPresetIDW(PicHandle* handle, void* info, int presetId) {
    return PresetInfo<PicPresetInfoW>(handle, info, [&](PicPresetState& s, auto* out) { return s.FindPresetW(out, presetId); });
}

int WINAPI PICPreset_SetPresetOfPresetID(PicHandle* handle, int presetId, int orientation) {
    // The id takes the place of the index used by PICPreset_SetPresetOfIndex; the checks are the
    // same, so a successful preset binding must come first.
    return Worker(handle, Check::Preset,
                  [&](PicInstance& i) { return i.PresetState()->ApplyPresetById(presetId, orientation); });
}

}  // extern "C"
