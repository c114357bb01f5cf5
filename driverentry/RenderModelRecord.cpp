// The model record (halftone, head, colour and pass values, the nozzle
// layout, calibration data) and the file list of the rendering side.
#include <cstdio>
#include <cstring>

#include "RenderBuilder.h"
#include "base/FileUtils.h"
#include "base/NamedLocalFile.h"
#include "base/Owners.h"
#include "settings/Data.h"

namespace {

// Highest record layout accepted. AllocModelRecord refuses versions outside 1 to 3, and
// FillModelRecord fills the high precision, calibration file and colour blocks only from version 3
// on.
constexpr WORD kMaxModelVersion = 3;
constexpr size_t kHeadIdBytes = 112;
constexpr int kNozzleCount = 32;

// Reads one configuration value through a getter chosen by the caller. A getter that reports
// failure yields 0, so a missing entry can't be told from a stored 0; in HalftoneCode such a 0
// ends up as code 10 through CodeOfValue.
int Field(CData* s, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    return (s->*get)(index, &value) ? value : 0;
}

// Maps a block correction value to the halftone code of the record. Several inputs share code 6
// (6, 8, 9 and 10), and values not listed, such as 3 and 7, fall to 4.
int CodeOfValue(int d) {
    switch (d) {
        case 0: return 10;
        case 1: return 0;
        case 2: return 2;
        case 4: return 5;
        case 5: return 11;
        case 6:
        case 8:
        case 9:
        case 10: return 6;
        case 11: return 7;
        default: return 4;
    }
}

// Picks the halftone code in three stages: a profile may decide it outright, otherwise the colour
// adjust method selects one of six correction values of the linked print mode, and CodeOfValue
// translates that value. Two paths skip the translation: a foreign profile id and the directly
// mapped correction methods under selector 0.
DWORD HalftoneCode(CData* s, DorlanRecord* record) {
    const int selector = s->GetColorAdjustMethod();
    bool driverProfile = false;
    // With flag 0x200 and selector 4, a record without a profile gives 4, and a profile other than
    // the driver's own is returned as the code itself. Only the driver's own profile goes on to
    // the table below.
    if (s->TestColorManagementFlags(0x200) && selector == 4) {
        if ((record->flags & dorlan_flag::kProfileId) == 0) return 4;
        if (record->profileId != kDriverProfileId) return static_cast<DWORD>(record->profileId);
        driverProfile = true;
    }
    LinkedKind kind = kLinkedMono;
    const int linked = LinkedPrintModeEntry(s, &kind);
    using Get = int (CCfgDat::*)(int, int*);
    // The row is indexed by kind, so the rows must stay in the order of the LinkedKind values. The
    // columns aren't in numeric order: v[0] to v[5] hold methods 0, 2, 1, 3, 6 and 7, which is why
    // selector 1 reads v[2] and selectors 2 and 5 read v[1].
    static const Get kValues[3][6] = {
        {&CCfgDat::GetPrintModeThirdBlockCorrectionForMethod0, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod2, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod1, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod3,
         &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod6, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod7},
        {&CCfgDat::GetPrintModeColorBlockCorrectionForMethod0, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod2, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod1, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod3,
         &CCfgDat::GetPrintModeColorBlockCorrectionForMethod6, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod7},
        {&CCfgDat::GetPrintModeMonoBlockCorrectionForMethod0, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod2, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod1, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod3,
         &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod6, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod7},
    };
    int v[6];
    for (int i = 0; i < 6; ++i) v[i] = Field(s, kValues[kind][i], linked);
    const int base = v[0];
    const bool noLengthMarginsWithBit100 = s->TestOptionWord(dmflags::option_word::kNoLengthMargins) && s->TestOptionWord(0x100);
    const bool flag100 = (record->flags & dorlan_flag::kOption100) != 0;
    int d = base;
    switch (selector) {
        case 0:
            // These cases return finished codes and don't pass through CodeOfValue. Method 3 gives
            // 4 and method 4 gives 5 at once; 7, or a value above 10, takes the method 0
            // correction and is translated like the others.
            switch (s->GetCorrectionMethod()) {
                case 0: return 10;
                case 1: return 0;
                case 2: return 2;
                case 3: return 4;
                case 4: return 5;
                case 5: return 11;
                case 6:
                case 8:
                case 9:
                case 10: return 6;
                default: d = base; break;
            }
            break;
        case 1: d = v[2]; break;
        // The method 2 correction applies only when neither the option word pair nor the record's
        // kOption100 flag is set; either one falls back to base. Selector 6 follows the same rule
        // with the method 6 correction.
        case 2: d = noLengthMarginsWithBit100 ? base : (flag100 ? base : v[1]); break;
        case 3: d = v[3]; break;
        // 3 isn't listed in CodeOfValue, so this comes out as code 4, unless the driver profile
        // replaces d after the switch.
        case 4: d = 3; break;
        case 5: d = v[1]; break;
        case 6: d = noLengthMarginsWithBit100 ? base : (flag100 ? base : v[4]); break;
        case 7: d = v[5]; break;
        default: d = base; break;
    }
    // Must come after the switch: the driver profile is only possible with selector 4, whose case
    // has just set d to 3. The method 1 correction takes its place.
    if (driverProfile) d = v[2];
    return static_cast<DWORD>(CodeOfValue(d));
}

// Sets the pass value and, for selector 0 only, the head and colour values. Fields that a branch
// doesn't reach keep what the record held on entry, while passValue is given a value on every
// path.
void FillHeadValues(CData* s, RenderModelRecord* model) {
    model->passValue = 180;
    const int selector = s->GetColorAdjustMethod();
    const int sub = s->GetCorrectionMethod();
    LinkedKind kind = kLinkedMono;
    // Only kind is wanted here; the entry number it returns isn't used.
    LinkedPrintModeEntry(s, &kind);
    const int colorEntry = s->GetCompanionPrintModeColor(s->GetPrintModeIndex());
    // When this holds, the user's adjustments are left out of the record even under selector 0,
    // and passValue stays at 180.
    const bool specialSource = kind != kLinkedSpecial && s->CDevMode::GetColor() == DMCOLOR_COLOR &&
                               s->TestPrintModeColorBlockRankFlags(colorEntry, cfgflags::block20::kRankBonus) && s->IsCorrectionMode6Or8Or9();
    if (selector == 3) {
        model->passValue = 220;
    } else if (selector == 0 && !specialSource && sub != 8 && sub != 9) {
        model->headX = static_cast<short>(s->GetColorAdjust0());
        model->headY = static_cast<short>(s->GetColorAdjust1());
        // The gamma is cut to 16 bits before the test, and a result of 0 means that none is set,
        // so the 180 from above remains. A gamma of 220 would give the same pass value as selector
        // 3.
        const int pass = static_cast<WORD>(s->GetGamma());
        if (pass != 0) model->passValue = static_cast<DWORD>(pass);
        if (s->CDevMode::GetColor() == DMCOLOR_COLOR && sub != 3) {
            model->color[0] = static_cast<short>(s->GetColorAdjust2());
            model->color[1] = static_cast<short>(s->GetColorAdjust3());
            model->color[2] = static_cast<short>(s->GetColorAdjust4());
            model->color[3] = static_cast<short>(s->GetColorAdjust5());
        }
    }
}

// The "CW:" records; false when the model has none or they do not fit.
bool BuildNozzleImage(CData* s, BYTE (&image)[kNozzleBlockBytes], RenderStructContext* context) {
    const int n = s->TestModelVariantWord(cfgflags::model_variant_word::kRenderOption100) ? s->GetVariantWordLowByte() : 0;
    if (n <= 0 || n > kNozzleCount) return false;
    const int groups = s->TestModelFeatures(cfgflags::model_features::kTwoGroups) ? 2 : 1;
    // The model configuration must keep the records inside the block;
    // one that does not fails the record instead of running past it.
    if (groups * (n + 5) + 1 > static_cast<int>(kNozzleBlockBytes)) {
        context->error = kRenderBadArgument;
        return false;
    }
    BYTE kindByte = 1;
    switch (s->GetVariantBitCount()) {
        case 4: kindByte = 2; break;
        case 6: kindByte = 3; break;
        case 7: kindByte = 4; break;
        default: break;
    }
    BYTE headId[kHeadIdBytes] = {};
    DWORD size = sizeof headId;
    // The stored head data counts only when it was read at its full 112 bytes and its first DWORD
    // is 1. In any other case every nozzle gets the default 0x32.
    const bool read = s->RegReadPortValue(kRegVqHeadId, headId, &size, kViewDefault) == ERROR_SUCCESS &&
                      size == sizeof headId;
    DWORD first = 0;
    std::memcpy(&first, headId, sizeof first);
    const bool useItem = read && first == 1;
    // Makes the first group read from the second table too; the second group reads from there in
    // any case.
    const bool secondForFirst = s->TestModelVariantWord(cfgflags::model_variant_word::kVariantInfoTwo) && s->TestPrintModeFlags(s->GetPrintModeIndex(), 0x400000);
    // The caller copies the whole block and not just the bytes written, so the rest behind 0xFF
    // must be cleared.
    std::memset(image, 0, sizeof image);
    size_t at = 0;
    for (int g = 0; g < groups; ++g) {
        image[at++] = 'C';
        image[at++] = 'W';
        image[at++] = ':';
        image[at++] = kindByte;
        const bool second = g == 1 || secondForFirst;
        for (int i = 0; i < n; ++i) {
            BYTE value = 0x32;
            if (useItem) {
                // The tables start at bytes 8 and 72 with one DWORD per nozzle, of which only the
                // low byte is used. In the second table i = 9 reads bytes 108 to 111, the last
                // that fit; i = 10 would start at 112, so layout stays 0 and the value written is
                // 0, not 0x32.
                const size_t offset = (second ? 72 : 8) + 4 * static_cast<size_t>(i);
                DWORD layout = 0;
                if (offset + sizeof layout <= sizeof headId) std::memcpy(&layout, headId + offset, sizeof layout);
                value = static_cast<BYTE>(layout);
            }
            image[at++] = value;
        }
        image[at++] = 0xFE;
    }
    image[at] = 0xFF;
    return true;
}

bool HasFlag1Or2(int value) { return (value & 0x3) != 0; }

// Looks up a flag and then a path under the same key, each first through the application file and
// then, on a failure other than ERROR_ACCESS_DENIED, through the fallback call. On false, out
// isn't written and the caller frees the buffer.
bool FillCalibrationBase(CData* s, char* out) {
    wchar_t key[MAX_PATH] = {};
    s->FlnxGetKeyValue(key, MAX_PATH);
    int flags = 0;
    // A CCM.DAT found but not taken (a link on its way, an owner any user
    // could be) may stand where a user put it: it names no calibration
    // base, nor does the registry's flag beside it. Its flag and its path
    // are two look-ups, and the file may be swapped between them: each
    // refusal counts on its own.
    const int fromFile = s->RegReadAppFileValue(key, &flags);
    if (fromFile == ERROR_ACCESS_DENIED) return false;
    if (fromFile != ERROR_SUCCESS) {
        DWORD value = 0, size = sizeof value;
        if (s->SetQuillmereValue(key, &value, &size, 2) != ERROR_SUCCESS) return false;
        flags = static_cast<int>(value);
    }
    // Either of the two low bits is enough: 1, 2 and 3 pass, 0 and 4 don't.
    if (!HasFlag1Or2(flags)) return false;
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const int found = s->RegAppFileOp2(key, path, &size);
    if (found == ERROR_ACCESS_DENIED) return false;
    if (found != ERROR_SUCCESS) s->GetQuillmereKey(path, MAX_PATH, key);
    // Ends the string whichever of the two calls filled it, before ToNarrow reads it.
    path[MAX_PATH - 1] = 0;
    ToNarrow(path, out, kRenderPathBytes);
    return true;
}

// Writes a count byte and n value bytes to block. The caller must have checked that n is above 0
// and that n + 1 bytes fit in kRenderSmallBlock, since the copy at the end relies on it.
void FillItem146(CData* s, BYTE* block) {
    int n = 0;
    s->GetModelIwfCount(&n);
    BYTE item[kRenderSmallBlock] = {};
    DWORD size = sizeof item;
    // Stored data whose count byte differs from the model's count belongs to another layout and is
    // replaced as a whole. For n = 4 the block then holds 4 followed by four '2' characters.
    if (s->RegReadPortValue(kRegIwfInfo, item, &size, kViewDefault) != ERROR_SUCCESS || size < 1 || item[0] != n) {
        std::memset(item, '2', sizeof item);
        item[0] = static_cast<BYTE>(n);
    }
    std::memcpy(block, item, static_cast<size_t>(n) + 1);
}

// Returns a block that the model record owns and FreeModelRecord releases, or null when the model
// lacks the capability, neither low flag bit is set or a read fails. The caller treats null as a
// missing optional item, not as an error.
BYTE* ReadItem157(CData* s, RenderStructContext* context) {
    if (!s->TestModelCapabilities(cfgflags::model_capabilities::kHpiInfo)) return nullptr;
    DWORD hpi = 0, size = sizeof hpi;
    if (s->RegReadPortValue(kRegHpiInfo, &hpi, &size, kViewDefault) != ERROR_SUCCESS || !HasFlag1Or2(static_cast<int>(hpi)))
        return nullptr;
    size = 0;
    // The first call passes no buffer and only asks for the length, so ERROR_MORE_DATA is as good
    // an answer as success here.
    const int asked = s->RegReadPortValue(kRegHighPrecisionId, nullptr, &size, kViewDefault);
    if ((asked != ERROR_SUCCESS && asked != ERROR_MORE_DATA) || size == 0) return nullptr;
    BYTE* data = static_cast<BYTE*>(RenderAlloc(context, size));
    if (data == nullptr) return nullptr;
    // Starts as the size of the block, which bounds the second read. The length that this read
    // reports, not the one asked for earlier, goes to HoldClaimedLength.
    DWORD read = size;
    if (s->RegReadPortValue(kRegHighPrecisionId, data, &read, kViewDefault) != ERROR_SUCCESS) {
        RenderFree(context, data);
        return nullptr;
    }
    return HoldClaimedLength(context, data, read);
}

// Finds the calibration file for this device and colour mode and returns its narrow path, or null
// as soon as one condition isn't met. The serial number and render number form the key; the flag
// and the file name are each looked up in the application file first and in the user's registry
// values second.
char* ReadCalibrationFile(CData* s, DorlanRecord* record, RenderStructContext* context) {
    LinkedKind kind = kLinkedMono;
    LinkedPrintModeEntry(s, &kind);
    if ((record->flags & dorlan_flag::kOwnRecord) == 0 || !s->TestModelCapabilities(0x20000) || kind == kLinkedSpecial ||
        s->CDevMode::GetColor() != DMCOLOR_COLOR)
        return nullptr;
    DWORD cri = 0, size = sizeof cri;
    if (s->RegReadPortValue(kRegCriInfo, &cri, &size, kViewDefault) != ERROR_SUCCESS || !HasFlag1Or2(static_cast<int>(cri)))
        return nullptr;
    wchar_t serial[MAX_PATH] = {};
    size = 0;
    s->RegReadPortValue(kRegSerialNo, nullptr, &size, kViewDefault);
    // A value that would fill the buffer is refused, so zeroed space stays behind the text to end
    // it.
    if (size == 0 || size >= sizeof serial) return nullptr;
    if (s->RegReadPortValue(kRegSerialNo, serial, &size, kViewDefault) != ERROR_SUCCESS) return nullptr;
    const int number = Field(s, &CCfgDat::GetPrintModeColorBlockRenderNumber, s->GetCompanionPrintModeColor(s->GetPrintModeIndex()));
    if (number == 0) return nullptr;
    wchar_t numberText[16] = {};
    // Pads the number to six digits: 42 becomes "000042", and the key path is then the serial
    // number, a backslash, "000042" and a closing backslash. The limit of one less than the buffer
    // keeps the final zero in place.
    _snwprintf(numberText, 15, L"%06d", number);
    wchar_t keyPath[MAX_PATH] = {};
    _snwprintf(keyPath, MAX_PATH - 1, L"%s\\%s\\", serial, numberText);
    int flag = 0;
    if (s->RegAppFileOp6(serial, numberText, &flag) != ERROR_SUCCESS) {
        DWORD value = 0;
        size = sizeof value;
        if (s->RegReadUserValue(keyPath, L"Flag", kRegCalibrationFlag, &value, &size, 2) != ERROR_SUCCESS) return nullptr;
        flag = static_cast<int>(value);
    }
    // Stricter than the flag tests above: only exactly 1 counts, so 3 is refused here although
    // HasFlag1Or2 would accept it.
    if (flag != 1) return nullptr;
    wchar_t file[MAX_PATH] = {};
    size = sizeof file;
    if (s->RegAppFileOp7(serial, numberText, file, &size) != ERROR_SUCCESS) {
        size = 0;
        s->RegReadUserValue(keyPath, L"CalFN", kRegCalFn, nullptr, &size, 2);
        if (size == 0 || size >= sizeof file) return nullptr;
        if (s->RegReadUserValue(keyPath, L"CalFN", kRegCalFn, file, &size, 2) != ERROR_SUCCESS) return nullptr;
    }
    file[MAX_PATH - 1] = 0;
    // Any user may set the name, and this runs in the spooler too: never a
    // share the process would connect to, a name looked for in the current
    // folder, a device or a link to one of those.
    if (!IsLocalFilePath(file)) return nullptr;
    // The file only has to open, as itself, through no link in any folder
    // of its path. The rendering module opens it again by name, which this
    // cannot guard: it only narrows that window.
    if (!OpenNamedLocalFile(file, GENERIC_READ)) return nullptr;
    // Allocated only after the last check, so none of the refusals above has a block to release.
    // The model record owns the result.
    char* path = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
    if (path != nullptr) ToNarrow(file, path, kRenderPathBytes);
    return path;
}

// Fills the version 1 layout, which FillModelRecord requests only when the context asks for colour
// block version 1. The order of the values is fixed by the layout and doesn't follow the
// adjustment numbers; gamma is the one unsigned value among signed ones.
void FillColorBlock(CData* s, RenderColorBlock* block) {
    block->version = 1;
    block->values[0] = static_cast<short>(s->GetColorAdjust9());
    block->values[1] = static_cast<short>(s->GetColorAdjust10());
    block->values[2] = static_cast<WORD>(s->GetGamma());
    block->values[3] = static_cast<short>(s->GetColorAdjust0());
    block->values[4] = static_cast<short>(s->GetColorAdjust1());
    block->values[5] = static_cast<short>(s->GetColorAdjust6());
    block->values[6] = static_cast<short>(s->GetColorAdjust7());
    block->values[7] = static_cast<short>(s->GetColorAdjust8());
    block->colorAdjust11On = static_cast<short>(s->GetColorAdjust11()) != 0 ? 1 : 0;
}

// Splits a path into drive and folder, name and extension.
void SplitPath(const wchar_t* path, wchar_t* folder, wchar_t* name, wchar_t* extension) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    const wchar_t* base = slash != nullptr ? slash + 1 : path;
    const size_t folderChars = static_cast<size_t>(base - path);
    wcsncpy(folder, path, folderChars);
    folder[folderChars] = 0;
    // Searching from base keeps a dot in a folder name from being taken for the extension.
    const wchar_t* dot = wcsrchr(base, L'.');
    const size_t nameChars = dot != nullptr ? static_cast<size_t>(dot - base) : wcslen(base);
    wcsncpy(name, base, nameChars);
    name[nameChars] = 0;
    wcscpy(extension, dot != nullptr ? dot : L"");
}

}  // namespace

// Allocates the record with the three buffers that FillModelRecord later fills or gives back. The
// buffers aren't tested one by one: a failure shows in context->error, so that must be
// kRenderNoError on entry, or the new record is released again.
RenderModelRecord* AllocModelRecord(RenderStructContext* context) {
    if (context->modelVersion < 1 || context->modelVersion > kMaxModelVersion) {
        context->error = kRenderBadArgument;
        return nullptr;
    }
    auto* model = static_cast<RenderModelRecord*>(RenderAlloc(context, sizeof(RenderModelRecord)));
    if (model == nullptr) return nullptr;
    model->nozzles = static_cast<BYTE*>(RenderAlloc(context, kNozzleBlockBytes));
    model->calibrationBase = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
    model->iwfInfo = static_cast<BYTE*>(RenderAlloc(context, kRenderSmallBlock));
    if (context->error != kRenderNoError) {
        FreeModelRecord(context, model);
        return nullptr;
    }
    return model;
}

// Fills a record fresh from AllocModelRecord. The optional blocks are signalled by their pointers:
// one that doesn't apply is freed and set to null. Only a new error from the nozzle layout returns
// 0; the record then still belongs to the caller, with the later fields not filled.
int FillModelRecord(RenderStructContext* context, RenderModelRecord* model, DorlanRecord* record) {
    CData* s = record->settings;
    model->version = context->modelVersion;
    model->halftone = HalftoneCode(s, record);
    switch (s->GetPrintModeOption()) {
        case 0: model->printModeOption = 0; break;
        case 1: model->printModeOption = 2; break;
        case 2: model->printModeOption = 3; break;
        default: model->printModeOption = 1; break;
    }
    FillHeadValues(s, model);

    BYTE image[kNozzleBlockBytes];
    // Kept so that an error already present in the context isn't mistaken for one raised by
    // BuildNozzleImage.
    const DWORD errorBefore = context->error;
    if (model->nozzles != nullptr && BuildNozzleImage(s, image, context)) {
        std::memcpy(model->nozzles, image, sizeof image);
    } else {
        RenderFree(context, model->nozzles);
        // Needed after the free, since FreeModelRecord will pass this pointer to RenderFree again.
        model->nozzles = nullptr;
        if (context->error != errorBefore) return 0;
    }
    if (model->calibrationBase != nullptr && !FillCalibrationBase(s, model->calibrationBase)) {
        RenderFree(context, model->calibrationBase);
        model->calibrationBase = nullptr;
    }
    int n = 0;
    s->GetModelIwfCount(&n);
    // This guards the copy in FillItem146: one count byte plus n values must fit in the block.
    if (model->iwfInfo != nullptr && s->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kIwfInfo) && n > 0 && n + 1 <= static_cast<int>(kRenderSmallBlock)) {
        FillItem146(s, model->iwfInfo);
    } else {
        RenderFree(context, model->iwfInfo);
        model->iwfInfo = nullptr;
    }
    if (model->version >= 3) {
        model->highPrecisionId = ReadItem157(s, context);
        model->calibrationFile = ReadCalibrationFile(s, record, context);
        if (context->colorBlockVersion == 1 && s->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) && s->GetColorModeWord() == 2) {
            model->colorBlock = static_cast<RenderColorBlock*>(RenderAlloc(context, sizeof(RenderColorBlock)));
            if (model->colorBlock != nullptr) FillColorBlock(s, model->colorBlock);
        }
    }
    return 1;
}

// Releases the blocks before the record that points to them. It also serves as the cleanup for a
// partly allocated record. Returns 0 only for a null record.
int FreeModelRecord(RenderStructContext* context, RenderModelRecord* model) {
    if (model == nullptr) return 0;
    RenderFree(context, model->nozzles);
    RenderFree(context, model->calibrationBase);
    RenderFree(context, model->iwfInfo);
    RenderFree(context, model->highPrecisionId);
    RenderFree(context, model->calibrationFile);
    RenderFree(context, model->colorBlock);
    RenderFree(context, model);
    return 1;
}

// Works like AllocModelRecord: both path buffers are requested first, then context->error decides
// whether the record is kept. The path list itself is allocated later, when its length is known.
RenderFileListRecord* AllocFileListRecord(RenderStructContext* context) {
    auto* list = static_cast<RenderFileListRecord*>(RenderAlloc(context, sizeof(RenderFileListRecord)));
    if (list == nullptr) return nullptr;
    list->halftoneModule = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
    list->rzModule = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
    if (context->error != kRenderNoError) {
        FreeFileListRecord(context, list);
        return nullptr;
    }
    return list;
}

// Fills the module paths, the list of model files and two values copied from the record. It
// returns 1 even when a path isn't found or the list can't be allocated; in those cases the fields
// concerned keep their earlier contents.
int FillFileListRecord(RenderStructContext* context, RenderFileListRecord* list, DorlanRecord* record) {
    CData* s = record->settings;
    wchar_t path[MAX_PATH] = {};
    if (s->GetHalftoneModulePath(path, MAX_PATH)) ToNarrow(path, list->halftoneModule, kRenderPathBytes);
    path[0] = 0;
    if (s->GetWeaveModulePath(path, MAX_PATH)) ToNarrow(path, list->rzModule, kRenderPathBytes);
    int count = 0;
    if (!s->GetFileId15Number(&count)) count = 0;
    // The count is text of the driver data file: a count beyond 16 bits is
    // taken for none rather than for a block of that many paths.
    if (count > 0 && count <= 0xFFFF) {
        wchar_t first[MAX_PATH] = {};
        s->GetModelVariantFile(first, MAX_PATH);
        // One block holds the pointer table followed by the strings, each kRenderPathBytes long.
        // With count = 3, the third pointer is strings + 2 * kRenderPathBytes. A single RenderFree
        // on list->list therefore releases everything.
        auto* block = static_cast<BYTE*>(RenderAlloc(context, kFileListEntryBytes * static_cast<SIZE_T>(count)));
        if (block != nullptr) {
            char** pointers = reinterpret_cast<char**>(block);
            char* strings = reinterpret_cast<char*>(block + sizeof(char*) * static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) pointers[i] = strings + kRenderPathBytes * static_cast<size_t>(i);
            ToNarrow(first, pointers[0], kRenderPathBytes - 1);
            if (count > 1) {
                wchar_t folder[MAX_PATH], name[MAX_PATH], extension[MAX_PATH];
                SplitPath(first, folder, name, extension);
                for (int i = 1; i < count; ++i) {
                    // The sixth character of the name goes up by one for each further file, and
                    // name keeps the change between passes: "abcde1" is followed by "abcde2" and
                    // "abcde3". A name of five characters or fewer stays as it is, so all entries
                    // repeat the first path.
                    if (wcslen(name) > 5) ++name[5];
                    wchar_t entry[MAX_PATH * 3];
                    _snwprintf(entry, MAX_PATH * 3 - 1, L"%s%s%s", folder, name, extension);
                    entry[MAX_PATH * 3 - 1] = 0;
                    ToNarrow(entry, pointers[i], kRenderPathBytes - 1);
                }
            }
            // Set together and only once the block is filled, so the count never covers entries
            // without a path.
            list->list = pointers;
            list->count = static_cast<DWORD>(count);
        }
    }
    list->requestValue = record->requestValue;
    list->optionsValue = record->optionsValue;
    return 1;
}

// Freeing list->list covers the path strings too, because they lie in the same block as the
// pointers. They must not be freed one by one.
int FreeFileListRecord(RenderStructContext* context, RenderFileListRecord* list) {
    if (list == nullptr) return 0;
    RenderFree(context, list->halftoneModule);
    RenderFree(context, list->rzModule);
    RenderFree(context, list->list);
    RenderFree(context, list);
    return 1;
}
