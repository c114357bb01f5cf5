// DrvDeviceCapabilities: what the printer can do, asked of a settings object
// made for the call (with the caller's record merged into it).
#include <algorithm>
#include <climits>

#include "base/GlobalBlock.h"
#include "PrinterInterface.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"
#include "settings/Units.h"

namespace {

// All bits set, which a caller reading the result as a signed int sees as -1. Zero can't mark
// failure, since it is a real answer for DC_STAPLE and others.
constexpr DWORD kNotAnswered = static_cast<DWORD>(-1);
constexpr wchar_t kPersonality[] = L"TRQLL2";
constexpr size_t kPersonalitySlot = 32;
constexpr DWORD kDuplexField = 0x1000;
constexpr DWORD kCollateField = 0x8000;
// The largest value a signed 16-bit half can hold, so a capped extent still reads as positive when
// its word is taken as a short.
constexpr int kMaxExtent = 0x7FFF;

// An extent pair of the current source record: x in the low word, y in the
// high word.
DWORD SourceExtent(CData& data, int (CCfgDat::*pair)(int, void*, int), int limit) {
    // Zeroed beforehand because the getter's result is not looked at: a value it leaves unwritten
    // counts as 0.
    int values[2] = {};
    (data.*pair)(data.GetSourceTableIndex(), values, sizeof values);
    const int x = std::min(values[0], limit), y = std::min(values[1], limit);
    // For example, x 1000 and y 2000 pack to 2000 * 65536 + 1000 = 131073000. With the kMaxExtent
    // limit, an x of 40000 goes in as 32767.
    return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
}

// For the list capabilities a null output asks only for the number of entries. The output's size
// is never passed in, so the caller must have made room for that many entries before asking again
// with a buffer.
DWORD Answer(CData& data, WORD capability, void* output) {
    const DEVMODEW* record = data.GetPublicDevMode();
    switch (capability) {
        case DC_FIELDS: return record->dmFields;
        case DC_PAPERS: return static_cast<DWORD>(data.GetPaperIdList(static_cast<WORD*>(output)));
        case DC_PAPERSIZE:
            // The count skips the table check below, so a count may be given where the filling
            // call then answers kNotAnswered.
            if (output == nullptr) return static_cast<DWORD>(data.GetPaperIdList(nullptr));
            if (!CheckPaperSizeTable(data)) return kNotAnswered;
            return static_cast<DWORD>(data.GetPaperDimensionList(static_cast<int*>(output)));
        case DC_MINEXTENT: return SourceExtent(data, &CCfgDat::GetSourceMinCustomSize, INT_MAX);
        case DC_MAXEXTENT: return SourceExtent(data, &CCfgDat::GetSourceMaxCustomSize, kMaxExtent);
        case DC_BINS: return static_cast<DWORD>(data.GetSourceList(static_cast<WORD*>(output)));
        // Read from the flags of the settings object's record, after any merge of the caller's
        // record, as is the collate answer.
        case DC_DUPLEX: return (record->dmFields & kDuplexField) ? 1 : 0;
        case DC_SIZE: return record->dmSize;
        case DC_EXTRA: return record->dmDriverExtra;
        case DC_VERSION: return record->dmSpecVersion;
        case DC_DRIVER: return record->dmDriverVersion;
        case DC_BINNAMES:
            if (output == nullptr) return static_cast<DWORD>(data.GetSourceList(nullptr));
            return static_cast<DWORD>(data.LoadStringListA(static_cast<wchar_t*>(output), nullptr));
        case DC_FILEDEPENDENCIES:
            // There are no dependent files, but a buffer still gets its terminator, so a caller
            // that reads it finds an empty string.
            if (output != nullptr) static_cast<wchar_t*>(output)[0] = 0;
            return 0;
        case DC_TRUETYPE: return 0;
        case DC_PAPERNAMES:
            if (output == nullptr) return static_cast<DWORD>(data.GetPaperIdList(nullptr));
            return static_cast<DWORD>(data.LoadStringListC(static_cast<wchar_t*>(output), nullptr));
        case DC_ORIENTATION: return 270;
        case DC_COPIES: return 9999;
        case DC_BINADJUST: return 2;
        case DC_EMF_COMPLIANT: return 1;
        case DC_COLLATE: return (record->dmFields & kCollateField) ? 1 : 0;
        case DC_PERSONALITY:
            if (output != nullptr) WritePersonality(static_cast<wchar_t*>(output));
            // One entry, with or without a buffer; the buffer must hold kPersonalitySlot wide
            // characters.
            return 1;
        case DC_MEDIAREADY:
            if (output != nullptr) data.LoadItemStringEx(static_cast<wchar_t*>(output), nullptr);
            return 1;
        case DC_STAPLE: return 0;
        case DC_COLORDEVICE: return 1;
        case DC_MEDIATYPENAMES:
            if (output == nullptr) return static_cast<DWORD>(data.GetMediaIdList(nullptr));
            return static_cast<DWORD>(data.LoadItemString(static_cast<wchar_t*>(output), nullptr));
        case DC_MEDIATYPES: return static_cast<DWORD>(data.GetMediaIdList(static_cast<DWORD*>(output)));
        default: return kNotAnswered;
    }
}

}  // namespace

void WritePersonality(wchar_t* slot) { SafeCopyW(slot, kPersonalitySlot, kPersonality); }

// Only whether the whole table can be read matters: the sizes themselves
// come from the paper list.
bool CheckPaperSizeTable(CData& data) {
    int count = 0;
    // An empty table fails like an unreadable one, and Answer then gives kNotAnswered instead of a
    // list.
    if (!data.GetPaperRecordCount(&count) || count <= 0) return false;
    // Three words a record: 40 records take 40 * 3 * 2 = 240 bytes.
    ScopedLockedBlock scratch(static_cast<SIZE_T>(count) * 3 * sizeof(WORD));
    WORD* entry = reinterpret_cast<WORD*>(scratch.get());
    if (entry == nullptr) return false;
    for (int i = 0; i < count; ++i, entry += 3) {
        // Set afresh on each pass, so no record inherits the id or size of the one before.
        int id = 0, size[2] = {};
        data.GetPaperRecordId(i, &id);
        data.GetPaperRecordSize(i, size, sizeof size);
        entry[0] = static_cast<WORD>(id);
        entry[1] = static_cast<WORD>(MmFrom360(size[0]));
        entry[2] = static_cast<WORD>(MmFrom360(size[1]));
    }
    return true;
}

extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR, WORD capability, PVOID output,
                                              PDEVMODEW devMode) {
    CData* data = NewPrinterData(nullptr, printer, nullptr, nullptr);
    if (data == nullptr) return kNotAnswered;
    // Stays the result when the caller's record can't be merged. Without a record the merge is
    // skipped and the object answers from its own settings.
    DWORD answer = kNotAnswered;
    if (devMode == nullptr || data->MergeDevMode(devMode, printer)) answer = Answer(*data, capability, output);
    // Deleted only once the answer is worked out, as Answer reads through the object's record;
    // what it returns is a plain number that outlives the object.
    DeletePrinterData(data);
    return answer;
}
