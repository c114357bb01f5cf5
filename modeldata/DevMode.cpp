/*
 * Reads and edits a printer driver's DEVMODE record in place, a public part followed by a private
 * one. Field traits give each access its offset, size and stored type, and macros expand an
 * operation table into the plain accessors, while the setters with rules are written out by hand.
 * All of them end in the same few templates that copy bytes to or from the attached record. The
 * record can be allocated and freed here, or swapped for another one and restored later. The free
 * functions at the end read a record through a temporary view to decide whether it is the driver's
 * own or matches another.
 */
#include "DevMode.h"

#include <cstring>
#include <cwchar>

#include "base/GlobalBlock.h"
#include "base/StringHelpers.h"

// Attaches to the caller's memory without copying or checking it. Both pointers hold the same
// address, so private fields may be used only if the memory really extends past the public part.
CDevMode::CDevMode(DEVMODEW* record)
    : m_pDevMode(record), m_pWholeDevMode(reinterpret_cast<DriverDevMode*>(record)), m_pSavedDevMode(nullptr) {}

// Fields of the public part go through the public-part pointer, everything
// else through the whole-record pointer (the same address in every use).
template <class F>
BYTE* CDevMode::At() const {
    // Chosen at compile time by where the field ends: one ending exactly at byte 220 is still
    // public, one at offset 372 goes through the whole record.
    if constexpr (F::offset + F::size <= kPublicDevModeSize)
        return reinterpret_cast<BYTE*>(m_pDevMode) + F::offset;
    else
        return reinterpret_cast<BYTE*>(m_pWholeDevMode) + F::offset;
}

template <class F>
DevModeValue<F> CDevMode::Read() const {
    // The bytes are copied into a local of the stored type, so the field's address needs no
    // particular alignment. Only then is the value converted to the type callers see.
    typename F::Type value;
    std::memcpy(&value, At<F>(), sizeof value);
    return static_cast<DevModeValue<F>>(value);
}

template <class F>
void CDevMode::Write(DevModeValue<F> value) {
    // Converts to the stored type first, so exactly the field's width is written and its
    // neighbours stay intact. A value too wide for the field is cut here, so range checks belong
    // before this call.
    auto stored = static_cast<typename F::Type>(value);
    std::memcpy(At<F>(), &stored, sizeof stored);
}

template <class F>
void CDevMode::ChangeBits(DWORD bits, bool set) {
    // Bits outside the mask survive: with 0x5 stored, clearing 0x4 leaves 0x1, and setting 0x2
    // gives 0x7.
    DWORD word = static_cast<DWORD>(Read<F>());
    Write<F>(static_cast<DevModeValue<F>>(set ? word | bits : word & ~bits));
}

template <class F>
int CDevMode::AnyBit(DWORD bits) const {
    // One matching bit is enough for a mask of several, and an empty mask gives 0. The result is 1
    // or 0, not the masked bits.
    return (static_cast<DWORD>(Read<F>()) & bits) != 0 ? 1 : 0;
}

template <class F>
WCHAR* CDevMode::Text() const {
    return reinterpret_cast<WCHAR*>(At<F>());
}

// Bodies of the kinds without rules of their own.
#define QZ_DEVMODE_BODY_GET(f) { return Read<QZ_DEVMODE_FIELD(f)>(); }
#define QZ_DEVMODE_BODY_SET(f) { Write<QZ_DEVMODE_FIELD(f)>(value); }
#define QZ_DEVMODE_BODY_FLAGS_SET(f) { ChangeBits<QZ_DEVMODE_FIELD(f)>(bits, on != 0); }
// Here only the value 1 sets the bits; any other, such as 2 or -1, clears them, whereas the
// FLAGS_SET body sets them for every nonzero value.
#define QZ_DEVMODE_BODY_FLAGS_SET1(f) { ChangeBits<QZ_DEVMODE_FIELD(f)>(bits, on == 1); }
#define QZ_DEVMODE_BODY_FLAGS_TEST(f) { return AnyBit<QZ_DEVMODE_FIELD(f)>(bits); }
#define QZ_DEVMODE_BODY_TEXT_PTR(f) { return Text<QZ_DEVMODE_FIELD(f)>(); }
// The capacity comes from the field's array type, in characters rather than bytes.
#define QZ_DEVMODE_BODY_TEXT_SET(f) \
    { SafeCopyW(Text<QZ_DEVMODE_FIELD(f)>(), std::extent_v<QZ_DEVMODE_FIELD(f)::Type>, text); }
// The field of a foreign record need not be terminated: read no further.
#define QZ_DEVMODE_BODY_TEXT_GET(f) \
    { SafeCopyNW(buffer, count, Text<QZ_DEVMODE_FIELD(f)>(), std::extent_v<QZ_DEVMODE_FIELD(f)::Type>); }
// Copies the field's full size unchecked, so the caller's buffer must hold that many bytes.
#define QZ_DEVMODE_BODY_BLOCK_GET(f) { std::memcpy(buffer, At<QZ_DEVMODE_FIELD(f)>(), QZ_DEVMODE_FIELD(f)::size); }
// memmove: callers may hand back a pointer into the record itself.
#define QZ_DEVMODE_BODY_BLOCK_SET(f) { std::memmove(At<QZ_DEVMODE_FIELD(f)>(), buffer, QZ_DEVMODE_FIELD(f)::size); }
#define QZ_DEVMODE_BODY_BLOCK_EQUAL(f) \
    { return std::memcmp(buffer, At<QZ_DEVMODE_FIELD(f)>(), QZ_DEVMODE_FIELD(f)::size) == 0 ? 1 : 0; }
// The sized forms demand the exact field size. A null buffer or another size returns 0 with
// nothing copied.
#define QZ_DEVMODE_BODY_BLOCK_GET_SIZED(f)                                                         \
    {                                                                                              \
        if (buffer == nullptr || size != static_cast<int>(QZ_DEVMODE_FIELD(f)::size)) return 0;    \
        std::memcpy(buffer, At<QZ_DEVMODE_FIELD(f)>(), QZ_DEVMODE_FIELD(f)::size);                 \
        return 1;                                                                                  \
    }
#define QZ_DEVMODE_BODY_BLOCK_SET_SIZED(f)                                                         \
    {                                                                                              \
        if (buffer == nullptr || size != static_cast<int>(QZ_DEVMODE_FIELD(f)::size)) return 0;    \
        std::memmove(At<QZ_DEVMODE_FIELD(f)>(), buffer, QZ_DEVMODE_FIELD(f)::size);                \
        return 1;                                                                                  \
    }
#define QZ_DEVMODE_BODY_PAIR_GET(f) { std::memcpy(pair, At<QZ_DEVMODE_FIELD(f)>(), QZ_DEVMODE_FIELD(f)::size); }
#define QZ_DEVMODE_BODY_PAIR_SET(f) { std::memmove(At<QZ_DEVMODE_FIELD(f)>(), pair, QZ_DEVMODE_FIELD(f)::size); }
#define QZ_DEVMODE_BODY_OUT_GET(f) \
    {                              \
        *out = Read<QZ_DEVMODE_FIELD(f)>(); \
        return out;                \
    }
#define QZ_DEVMODE_BODY_PUBLIC_PTR(f) { return m_pDevMode; }
#define QZ_DEVMODE_BODY_WHOLE_PTR(f) { return m_pWholeDevMode; }

// Joins the signature macro of a kind with the body macro of the same kind, so a new generated
// kind needs both.
#define QZ_DEVMODE_DEFINE_GENERATED(kind, name, f) QZ_DEVMODE_SIG_##kind(CDevMode::name, f) QZ_DEVMODE_BODY_##kind(f)
// Expands to nothing for kinds whose bodies are written by hand below. Moving an operation to such
// a kind requires adding its body; moving it back requires removing that body, or it is defined
// twice.
#define QZ_DEVMODE_DEFINE_WRITTEN(kind, name, f)
#define QZ_DEVMODE_DEFINE_GET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_SET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_SETX QZ_DEVMODE_DEFINE_WRITTEN
#define QZ_DEVMODE_DEFINE_FLAGS_SET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_FLAGS_SET1 QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_FLAGS_SETX QZ_DEVMODE_DEFINE_WRITTEN
#define QZ_DEVMODE_DEFINE_FLAGS_TEST QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_FLAGS_TESTX QZ_DEVMODE_DEFINE_WRITTEN
#define QZ_DEVMODE_DEFINE_TEXT_PTR QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_TEXT_SET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_TEXT_GET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_BLOCK_GET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_BLOCK_SET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_BLOCK_EQUAL QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_BLOCK_GET_SIZED QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_BLOCK_SET_SIZED QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_PAIR_GET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_PAIR_SET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_PAIR_SETX QZ_DEVMODE_DEFINE_WRITTEN
#define QZ_DEVMODE_DEFINE_RESOLUTION_SETX QZ_DEVMODE_DEFINE_WRITTEN
#define QZ_DEVMODE_DEFINE_OUT_GET QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_PUBLIC_PTR QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_WHOLE_PTR QZ_DEVMODE_DEFINE_GENERATED
#define QZ_DEVMODE_DEFINE_MEMORY QZ_DEVMODE_DEFINE_WRITTEN
// Pastes the kind onto the macro name to pick the generated or the empty form for each table row.
#define QZ_DEVMODE_DEFINE(kind, name, f) QZ_DEVMODE_DEFINE_##kind(kind, name, f)
QZ_DEVMODE_OPERATIONS(QZ_DEVMODE_DEFINE)

namespace fields = devmode_fields;

// Public setters with rules: values outside the field's set are ignored,
// copies are clamped, duplex falls back to simplex.
void CDevMode::SetOrientation(int value) {
    if (value == DMORIENT_PORTRAIT || value == DMORIENT_LANDSCAPE) Write<fields::Orientation>(value);
}

void CDevMode::SetCopies(int value) {
    // The limits apply before the value is narrowed for storage: 70000 becomes 9999, while 0 and
    // -3 become 1.
    if (value > 9999) value = 9999;
    if (value < 1) value = 1;
    Write<fields::Copies>(value);
}

void CDevMode::SetColor(int value) {
    if (value == DMCOLOR_MONOCHROME || value == DMCOLOR_COLOR) Write<fields::Color>(value);
}

void CDevMode::SetDuplex(int value) {
    // Unlike the setters that ignore a bad value, this one still writes: 7 replaces a stored
    // DMDUP_VERTICAL with DMDUP_SIMPLEX.
    if (value != DMDUP_SIMPLEX && value != DMDUP_VERTICAL && value != DMDUP_HORIZONTAL) value = DMDUP_SIMPLEX;
    Write<fields::Duplex>(value);
}

void CDevMode::SetCollate(int value) {
    if (value == DMCOLLATE_FALSE || value == DMCOLLATE_TRUE) Write<fields::Collate>(value);
}

// These write only a change, judged by the virtual getter.
void CDevMode::SetItemChoice(int value) {
    if (GetItemChoice() != value) Write<fields::ItemChoice>(value);
}

void CDevMode::SetQualityCode(int value) {
    if (GetQualityCode() != value) Write<fields::QualityCode>(value);
}

void CDevMode::SetSessionFlags(DWORD value) {
    if (GetSessionFlags() != value) Write<fields::SessionFlags>(value);
}

void CDevMode::SetDuplexFlags(DWORD value) {
    // Compares with the stored field directly, so an overridden getter has no say here, unlike in
    // the three setters above.
    if (Read<fields::DuplexFlags>() != value) Write<fields::DuplexFlags>(value);
}

// A free paper size is never zero or negative.
void CDevMode::SetFreeWidth(int value) {
    if (value > 0) Write<fields::FreeWidth>(value);
}

void CDevMode::SetFreeLength(int value) {
    if (value > 0) Write<fields::FreeLength>(value);
}

void CDevMode::SetFreeSize(const int* pair) {
    // Both or neither: the pair 2100, 0 changes nothing, though SetFreeWidth alone would accept
    // 2100.
    if (pair[0] > 0 && pair[1] > 0) {
        Write<fields::FreeWidth>(pair[0]);
        Write<fields::FreeLength>(pair[1]);
    }
}

// Zero means "keep this direction's resolution".
void CDevMode::SetResolution(int horizontal, int vertical) {
    // With 600 and 0, only the horizontal value changes.
    if (horizontal != 0) Write<fields::ResolutionX>(horizontal);
    if (vertical != 0) Write<fields::ResolutionY>(vertical);
}

void CDevMode::ChangeJobOptions(dmflags::JobOptionWord bits, int on) {
    ChangeBits<fields::JobOptions>(bits, on != 0);
    // The marker must change together with the preview bit, because TestJobOptions answers for
    // preview from the marker. Writing the option word by another route leaves the marker as it
    // was.
    if (bits & dmflags::job::kPreview) Write<fields::PreviewMarker>(on != 0 ? kPreviewMarker : 1);
}

// The preview bit alone is not trusted: a record of another program, or a
// zeroed one, may have it set.
int CDevMode::TestJobOptions(dmflags::JobOptionWord bits) const {
    // A mask containing the preview bit is answered by the marker alone, and its other bits do not
    // count. Ask about those in a separate call.
    if (bits & dmflags::job::kPreview) return Read<fields::PreviewMarker>() == kPreviewMarker ? 1 : 0;
    return AnyBit<fields::JobOptions>(bits);
}

// Replaces both pointers without releasing an earlier record, so free that one first. On failure
// both become null and the result is 0.
int CDevMode::AllocDevMode() {
    DriverDevMode* record = static_cast<DriverDevMode*>(AllocLockedBlock(kDevModeSize));
    m_pWholeDevMode = record;
    m_pDevMode = record ? &record->pub : nullptr;
    return record ? 1 : 0;
}

int CDevMode::FreeDevMode() {
    // The pointers are cleared only once the block is released; after a failure the record stays
    // attached. A saved record from PushDevMode is not touched.
    if (!FreeLockedBlock(m_pWholeDevMode)) return 0;
    m_pWholeDevMode = nullptr;
    m_pDevMode = nullptr;
    return 1;
}

int CDevMode::PushDevMode(const void* record) {
    // Only one record can be saved at a time; a second push before PopDevMode returns 0 and
    // changes nothing.
    if (m_pSavedDevMode != nullptr) return 0;
    DriverDevMode* saved = static_cast<DriverDevMode*>(AllocLockedBlock(kDevModeSize));
    // Allocation comes before any overwriting, so a failure leaves the current record intact. Both
    // the attached record and the incoming one must span kDevModeSize bytes.
    if (saved == nullptr) return 0;
    std::memcpy(saved, m_pWholeDevMode, kDevModeSize);
    std::memmove(m_pWholeDevMode, record, kDevModeSize);
    m_pSavedDevMode = saved;
    // The incoming record brought its own model name; the one in use before the push is put back
    // over it.
    SetModelName(saved->priv.modelName);
    return 1;
}

int CDevMode::PopDevMode(void* out) {
    if (m_pSavedDevMode == nullptr) return 0;
    // The temporary record is handed out before the saved one overwrites it. A null out discards
    // its changes.
    if (out != nullptr) std::memmove(out, m_pWholeDevMode, kDevModeSize);
    std::memcpy(m_pWholeDevMode, m_pSavedDevMode, kDevModeSize);
    FreeLockedBlock(m_pSavedDevMode);
    m_pSavedDevMode = nullptr;
    return 1;
}

namespace {

// Pairs a getter with its setter so that a number can select a field at run time.
struct ColorAdjustAccess {
    int (CDevMode::*get)() const;
    void (CDevMode::*set)(int);
};

// Number to field: 0-5 at 372-382, 6-8 at 390-394, 9 and 10 at 386 and 388,
// 11 at 396.
constexpr ColorAdjustAccess kColorAdjust[] = {
    {&CDevMode::GetColorAdjust0, &CDevMode::SetColorAdjust0}, {&CDevMode::GetColorAdjust1, &CDevMode::SetColorAdjust1},
    {&CDevMode::GetColorAdjust2, &CDevMode::SetColorAdjust2}, {&CDevMode::GetColorAdjust3, &CDevMode::SetColorAdjust3},
    {&CDevMode::GetColorAdjust4, &CDevMode::SetColorAdjust4}, {&CDevMode::GetColorAdjust5, &CDevMode::SetColorAdjust5},
    {&CDevMode::GetColorAdjust6, &CDevMode::SetColorAdjust6}, {&CDevMode::GetColorAdjust7, &CDevMode::SetColorAdjust7},
    {&CDevMode::GetColorAdjust8, &CDevMode::SetColorAdjust8}, {&CDevMode::GetColorAdjust9, &CDevMode::SetColorAdjust9},
    {&CDevMode::GetColorAdjust10, &CDevMode::SetColorAdjust10}, {&CDevMode::GetColorAdjust11, &CDevMode::SetColorAdjust11},
};
// Taken from the table, whose row order is the numbering: number 9 picks ColorAdjust9 at offset
// 386, and 12 is out of range.
constexpr int kColorAdjustCount = static_cast<int>(sizeof kColorAdjust / sizeof kColorAdjust[0]);

bool ModelNamesEqual(const CDevMode& record, const wchar_t* name) {
    const WCHAR* field = record.GetModelNamePtr();
    // An unterminated field never equals a name: the driver always
    // terminates it.
    return std::wmemchr(field, 0, kModelNameChars) != nullptr && std::wcsncmp(field, name, kModelNameChars) == 0;
}

// These four values lie in the public part, so the check needs no private bytes. A plain record
// declaring no driver extra bytes fails it.
bool HasDriverHeader(const CDevMode& record) {
    return record.GetSpecVersion() == kDevModeSpecVersion && record.GetDriverVersion() == kDevModeDriverVersion &&
           record.GetSize() == kPublicDevModeSize && record.GetDriverExtra() == kPrivateDevModeSize;
}

}  // namespace

int ReadColorAdjustment(const CDevMode& record, int number) {
    // Out of range gives 0, which a caller cannot tell from a stored 0.
    if (number < 0 || number >= kColorAdjustCount) return 0;
    return (record.*kColorAdjust[number].get)();
}

void WriteColorAdjustment(CDevMode& record, int number, int value) {
    if (number < 0 || number >= kColorAdjustCount) return;
    (record.*kColorAdjust[number].set)(value);
}

// The header is read first: only a record that declares 220 + 796 bytes is
// read beyond its public part.
bool IsDriverOwnDevMode(const DEVMODEW* record, const wchar_t* driverName) {
    if (record == nullptr || driverName == nullptr) return false;
    // The cast only satisfies the constructor; the view is const and is used for reading alone.
    const CDevMode view(const_cast<DEVMODEW*>(record));
    return HasDriverHeader(view) && ModelNamesEqual(view, driverName);
}

bool IsSameDevModeKind(const DEVMODEW* first, const DEVMODEW* second) {
    if (first == nullptr || second == nullptr) return false;
    const CDevMode a(const_cast<DEVMODEW*>(first));
    const CDevMode b(const_cast<DEVMODEW*>(second));
    // Both headers must pass before names and versions are compared. The first name is known to
    // end within its field, so the comparison stops there even if the second has no terminator.
    return HasDriverHeader(a) && HasDriverHeader(b) && ModelNamesEqual(a, b.GetModelNamePtr()) &&
           a.GetPrivateVersion() == b.GetPrivateVersion() && a.GetEndVersion() == b.GetEndVersion();
}
