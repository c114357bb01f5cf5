// The settings handle of the rendering module: its creation from a job's
// request, the records it hands out by type, and their release.
#include <windows.h>
#include <icm.h>

#include <cstring>
#include <new>

#include "PrinterInterface.h"
#include "PrinterState.h"
#include "RenderBuilder.h"
#include "RenderRecords.h"
#include "base/FileUtils.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"

namespace {

// The smallest record that still has the fields every DEVMODE has.
constexpr WORD kMinDevModeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
// Leaves room for the terminator in a buffer of 260 characters.
constexpr size_t kMaxNameChars = 259;
constexpr DWORD kLutTag = 0x4C555449;   // "LUTI"
constexpr DWORD kDriverTag = 0x6472766E;  // "drvn"
constexpr DWORD kMediaTag = 0x6D646561;   // "mdea"

// The caller's record by its own size fields, at most the driver's 1016
// bytes, in a zero-filled block; null for a record that is not a DEVMODE.
BYTE* CopyRequestDevMode(const DEVMODEW* devMode) {
    if (devMode == nullptr || devMode->dmSize < kMinDevModeSize) return nullptr;
    // Added as size_t, so two WORD fields cannot wrap. Sizes 220 and 2000 make 2220 and are cut to
    // 1016; 220 and 500 copy 720 bytes and leave the rest zero.
    size_t bytes = static_cast<size_t>(devMode->dmSize) + devMode->dmDriverExtra;
    if (bytes > kDevModeSize) bytes = kDevModeSize;
    BYTE* copy = static_cast<BYTE*>(RenderBlockAlloc(kDevModeSize));
    if (copy != nullptr) std::memcpy(copy, devMode, bytes);
    return copy;
}

// Copies at most 259 characters and cuts longer names. The length excludes the terminator and is
// set only after a successful copy, so a null result goes with length 0.
wchar_t* CopyName(const wchar_t* name, DWORD* length) {
    *length = 0;
    if (name == nullptr) return nullptr;
    const size_t chars = wcsnlen(name, kMaxNameChars);
    // One character more than is copied: the block starts zeroed, and that last character becomes
    // the terminator.
    auto* copy = static_cast<wchar_t*>(RenderBlockAlloc((chars + 1) * sizeof(wchar_t)));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, name, chars * sizeof(wchar_t));
    *length = static_cast<DWORD>(chars);
    return copy;
}

// Copies the status text out of the stored reply, because the state object that owns it is deleted
// before returning. Pointer and length are set together; with no reply, an empty text or no memory
// the record keeps its initial zeros.
void CopyStatusField(CData* settings, DorlanRecord* record) {
    CPrinterState* state = NewPrinterState(settings);
    if (state == nullptr) return;
    // Has to come before fields() is read, since it loads the reply the fields are taken from.
    state->LoadStoredReply();
    const ReplyField<std::string>& field = state->fields().statusText;
    if (field.present && !field.value.empty()) {
        const size_t length = field.value.size();
        BYTE* copy = static_cast<BYTE*>(RenderBlockAlloc(length + 1));
        if (copy != nullptr) {
            std::memcpy(copy, field.value.data(), length);
            record->status = copy;
            record->statusLength = static_cast<DWORD>(length);
        }
    }
    delete state;
}

// Assigns the record's flags outright, so anything that adds flags must run after it. The settings
// must already be in their final state, because the duplex tests and the colour are read from them
// here.
void FillDorlanRecord(CData* settings, DorlanRecord* record, const DorlanRequest* request) {
    record->settings = settings;
    const DWORD options = request->options != nullptr ? request->options->flags : 0;
    DWORD flags = dorlan_flag::kOwnRecord;
    const bool duplex = settings->IsDuplexOn() != 0;
    const bool layout = settings->IsDuplexWithLayoutFlag() != 0;
    // Plain duplex gets exactly one of two flags, chosen by the request; the third is added on
    // top, also for layout duplex. With duplex on, no layout and both request bits set the result
    // is kDuplex2 and kDuplex8; layout duplex can get only kDuplex8.
    if (duplex && !layout) flags |= (options & dorlan_option::kDuplexFlag2) != 0 ? dorlan_flag::kDuplex2 : dorlan_flag::kDuplex4;
    if ((duplex || layout) && (options & dorlan_option::kDuplexFlag8) != 0) flags |= dorlan_flag::kDuplex8;
    if ((options & dorlan_option::kPass20) != 0) flags |= dorlan_flag::kOption20;
    // These four bits are carried over unchanged, so their values in dorlan_option and dorlan_flag
    // have to stay the same.
    flags |= options & (dorlan_option::kPass80 | dorlan_option::kPass100 | dorlan_option::kPass200 | dorlan_option::kPass400);
    record->flags = flags;
    CopyStatusField(settings, record);
    record->firstName = CopyName(request->firstName, &record->firstNameLength);
    record->secondName = CopyName(request->secondName, &record->secondNameLength);
    record->requestValue = request->callerValue;
    record->optionsValue = request->options != nullptr ? request->options->callerValue : 0;
    // The qualified name takes the CDevMode version even if CData declares a GetColor of its own.
    record->color = static_cast<DWORD>(static_cast<int>(settings->CDevMode::GetColor()));
    record->unknown96 = 0;
    record->unknown100 = 0;
}

// The printer profile the settings name, opened when colour management
// by profile is on; null otherwise.
HPROFILE OpenSettingsColorProfile(CData* settings) {
    if (!settings->TestColorManagementFlags(0x200)) return nullptr;
    wchar_t folder[MAX_PATH] = {};
    // In bytes, as GetColorDirectoryW expects, while the name lookup below counts characters.
    DWORD size = sizeof folder;
    if (!GetColorDirectoryW(nullptr, folder, &size)) return nullptr;
    wchar_t name[MAX_PATH] = {};
    settings->GetDestinationColorProfile(name, MAX_PATH);
    // The name comes from the caller's record or the shared profile table:
    // it names a file of the colour folder or nothing.
    if (!IsPlainFileName(name)) return nullptr;
    wchar_t path[MAX_PATH] = {};
    if (!SafeFormatW(path, MAX_PATH, L"%s\\%s", folder, name)) return nullptr;
    PROFILE profile{};
    // With this type the data is a file name rather than the profile itself, and its size is in
    // bytes with the terminator. The path buffer has to stay valid until the open call returns.
    profile.dwType = PROFILE_FILENAME;
    profile.pProfileData = path;
    profile.cbDataSize = static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t));
    return OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

bool HasTag(HPROFILE profile, DWORD tag) {
    BOOL present = FALSE;
    // The call can succeed and still report that the tag is absent, so both results are needed.
    return IsColorProfileTagPresent(profile, tag, &present) && present;
}

// Picks the profile id in a fixed order: a LUTI tag supplies its own number; otherwise a drvn tag
// without mdea gives the driver's id. The flag is set only together with an id, so a missing,
// invalid or untagged profile leaves kNoProfileId and no flag.
void CheckSettingsColorProfile(CData* settings, HPROFILE profile, DorlanRecord* record) {
    record->profileId = kNoProfileId;
    if (profile == nullptr) return;
    BOOL valid = FALSE;
    if (!IsColorProfileValid(profile, &valid) || !valid) return;
    int lut = 0;
    if (HasTag(profile, kLutTag)) {
        // A LUTI tag that cannot be read ends the search; the driver tag is not tried in its
        // place.
        if (!settings->ReadProfileLutTag(profile, &lut)) return;
        record->profileId = lut;
        record->flags |= dorlan_flag::kProfileId;
    } else if (HasTag(profile, kDriverTag) && !HasTag(profile, kMediaTag)) {
        record->profileId = kDriverProfileId;
        record->flags |= dorlan_flag::kProfileId;
    }
}

// Frees the record and its three copies but not the settings. DestroyDorlanInfo has to delete
// those first, because the pointer to them is lost with the record.
void ReleaseRecord(DorlanRecord* record) {
    if (record == nullptr) return;
    RenderBlockFree(record->status);
    RenderBlockFree(record->firstName);
    RenderBlockFree(record->secondName);
    RenderBlockFree(record);
}

LONGLONG ModelValues(CData* settings) {
    int high = 0, low = 0;
    settings->GetModelUnknown66(&high);
    settings->GetModelUnknown64(&low);
    // Each value keeps its low 16 bits: 1 and 2 give 0x00010002, or 65538. Going through LONG
    // makes the result negative once the high value reaches 0x8000; 0x8000 and 0 give -2147483648.
    const auto packed = static_cast<LONG>((static_cast<DWORD>(high & 0xFFFF) << 16) | static_cast<DWORD>(low & 0xFFFF));
    return static_cast<LONGLONG>(packed);
}

// The buffer belongs to the caller, who returns it through DestroyStruct with kStructModulePath. A
// failed lookup yields an empty string; null means only that there was no memory.
void* ModulePathBuffer(CData* settings) {
    auto* buffer = static_cast<wchar_t*>(RenderBlockAlloc(kRenderPathBytes));
    if (buffer == nullptr) return nullptr;
    const DriverFileId id = (settings->GetItemFlags() & 0x20) != 0 ? 12 : 11;
    // The capacity is passed in characters, hence the division of the byte size.
    if (!settings->Flnx().GetDriverFilePath(settings->GetPrinterHandle(), buffer, kRenderPathBytes / sizeof(wchar_t), id))
        buffer[0] = 0;
    return buffer;
}

}  // namespace

// Returns a handle that owns the printer, the settings, the copied DEVMODE and the record, to be
// released with DestroyDorlanInfo. On failure it returns null and keeps nothing.
extern "C" DorlanInfo* WINAPI CreateDorlanInfo(const DorlanRequest* request) {
    if (request == nullptr || request->printerName == nullptr) return nullptr;
    PrinterOwner printer;
    if (!OpenPrinterW(const_cast<wchar_t*>(request->printerName), printer.put(), nullptr)) return nullptr;
    // The settings are built on this copy, so it must live as long as they do. No separate pointer
    // is stored; DestroyDorlanInfo gets it back from the settings.
    BYTE* copy = CopyRequestDevMode(request->devMode);
    CData* settings = nullptr;
    if (copy != nullptr)
        settings = NewPrinterDataForCallerRecord(reinterpret_cast<DEVMODEW*>(copy), printer.get(), request->printerName);
    auto* context = new (std::nothrow) RenderStructContext{};
    auto* info = static_cast<DorlanInfo*>(RenderBlockAlloc(sizeof(DorlanInfo)));
    auto* record = static_cast<DorlanRecord*>(RenderBlockAlloc(sizeof(DorlanRecord)));
    // All parts are requested before this one test, so a single cleanup covers each mix of
    // successes and failures. The printer handle is closed by its owner.
    if (settings == nullptr || context == nullptr || info == nullptr || record == nullptr) {
        DeletePrinterData(settings);
        delete context;
        RenderBlockFree(info);
        RenderBlockFree(record);
        RenderBlockFree(copy);
        return nullptr;
    }
    const DWORD options = request->options != nullptr ? request->options->flags : 0;
    // Done before the record is filled and the profile is looked up, since both read the settings
    // and must see the monochrome choice.
    if ((options & dorlan_option::kMonochrome) != 0) {
        settings->SetColorCorrection(0);
        settings->SetCmModeFive();
        settings->SetColorMode(0);
    }
    info->context = context;
    info->record = record;
    FillDorlanRecord(settings, record, request);
    HPROFILE profile = OpenSettingsColorProfile(settings);
    // Runs after FillDorlanRecord, which would otherwise overwrite the profile flag added here.
    CheckSettingsColorProfile(settings, profile, record);
    if (profile != nullptr) CloseColorProfile(profile);
    // The record's until it is destroyed.
    info->printer = printer.release();
    info->unknown24 = 0;
    info->unknown32 = 0;
    return info;
}

// Takes the handle apart in the reverse direction of CreateDorlanInfo and returns 1 even for null.
// After the call neither info nor the settings it gave access to may be used.
extern "C" int WINAPI DestroyDorlanInfo(DorlanInfo* info) {
    if (info == nullptr) return 1;
    // Declared first, so it is destroyed last: the printer handle stays open while the settings
    // made with it are deleted, and it is held here because info is freed before the function
    // ends.
    const PrinterOwner printer(info->printer);
    DorlanRecord* record = info->record;
    if (record != nullptr && record->settings != nullptr) {
        // The address has to be fetched before the settings are deleted, and the block is freed
        // only once they no longer use it.
        DEVMODEW* copy = record->settings->GetDevMode();
        DeletePrinterData(record->settings);
        RenderBlockFree(copy);
    }
    delete info->context;
    ReleaseRecord(record);
    RenderBlockFree(info);
    return 1;
}

// Returns either an address or a plain number in the same 64-bit result. For kStructModelValues it
// is the number itself, so 0 can be a real value and there is nothing to release; for the other
// types 0 means failure.
extern "C" LONGLONG WINAPI CreateStruct(int type, DorlanInfo* info, void*, LONGLONG) {
    if (info == nullptr || info->context == nullptr || info->record == nullptr || info->record->settings == nullptr)
        return 0;
    CData* settings = info->record->settings;
    if (type == kStructModelValues) return ModelValues(settings);
    if (type == kStructModulePath) return static_cast<LONGLONG>(reinterpret_cast<LONG_PTR>(ModulePathBuffer(settings)));
    const int kind = RenderKindOfType(type);
    if (kind < 0) return 0;
    void* block = AllocRenderStruct(info->context, kind, info->record);
    if (block == nullptr) return 0;
    // A block that could not be filled is released here, so the caller receives a complete
    // structure or 0.
    if (!FillRenderStruct(info->context, kind, block, info->record)) {
        FreeRenderStruct(info->context, kind, block);
        return 0;
    }
    return static_cast<LONGLONG>(reinterpret_cast<LONG_PTR>(block));
}

// The type must be the one the block was created with, since it selects how the block is freed.
// Returns 1 on success for a module path; for the other types the result comes from
// FreeRenderStruct.
extern "C" int WINAPI DestroyStruct(int type, void* record, DorlanInfo* info) {
    if (type == kStructModulePath) {
        if (record == nullptr) return 0;
        // Turns the result round: zero from RenderBlockFree becomes 1 for the caller.
        return RenderBlockFree(record) ? 0 : 1;
    }
    const int kind = RenderKindOfType(type);
    if (kind < 0) return 0;
    RenderStructContext* context = info != nullptr ? info->context : nullptr;
    if (record == nullptr) {
        if (context != nullptr) context->error = kRenderBadArgument;
        return 0;
    }
    // Stands in when there is no info, so the block can still be freed; an error noted in it is
    // lost on return.
    RenderStructContext scratch{};
    return FreeRenderStruct(context != nullptr ? context : &scratch, kind, record);
}
