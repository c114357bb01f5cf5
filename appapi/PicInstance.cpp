// The instance: construction, printer binding, printer and printing
// information, DEVMODE exchange, the two dialogs and disposal.
#include "PicInstance.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "PicInternal.h"
#include "settings/Data.h"

namespace {

constexpr size_t kDefaultPrinterChars = 260;
constexpr int kOpenAttempts = 3;
// The wait follows every failed attempt, the last one included, so a printer that can't be opened
// costs at least 600 ms.
constexpr DWORD kOpenRetryMs = 200;
// The record goes in, the dialog is shown and the edited record comes back, all in one call.
constexpr DWORD kPromptMode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT;  // 14

// Both dialogs call through this pointer. It is shared by all instances, and nothing here guards
// it against a change from another thread.
PicPropertiesCall g_propertiesCall = &DocumentPropertiesW;

HANDLE OpenPrinterWithRetry(const std::wstring& name) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        HANDLE printer = nullptr;
        // The cast is needed because OpenPrinterW takes a non-const name. Success counts only
        // together with a non-null handle.
        if (OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, nullptr) && printer != nullptr) return printer;
        Sleep(kOpenRetryMs);
    }
    return nullptr;
}

// Narrows the wrapper's codes: success and lack of memory pass, and the rest become
// kPicReadFailed. Code that needs the exact reason must look at the result before this call.
int WrapperCode(int result) { return result == kPicOk || result == kPicNoMemory ? result : kPicReadFailed; }

// A printer handle for a dialog: the instance's, or one opened for the call.
class DialogPrinter {
public:
    DialogPrinter(HANDLE own, const std::wstring& name) : m_handle(own) {
        // A handle from the instance is merely borrowed. m_opened stays empty then, so the end of
        // the dialog does not close the instance's printer.
        if (m_handle != nullptr) return;
        m_opened.reset(OpenPrinterWithRetry(name));
        // If the printer can't be opened, Get returns null and the dialog call receives that.
        m_handle = m_opened.get();
    }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
    PrinterOwner m_opened;
};

}  // namespace

// Returns the previous call so that the caller can put it back. Passing null restores
// DocumentPropertiesW.
PicPropertiesCall SetPicPropertiesCall(PicPropertiesCall call) {
    const PicPropertiesCall old = g_propertiesCall;
    g_propertiesCall = call != nullptr ? call : &DocumentPropertiesW;
    return old;
}

// The table index is the incoming code: 1 becomes 4, 5 becomes 1 and 7 becomes 2. Negative codes
// and codes from 11 up become kPicOtherFailure.
int MapUtilErrorCode(int code) {
    static const int kCodes[] = {0, 4, 5, 6, 7, 1, 3, 2, 9, 10, 11};
    return code >= 0 && code < static_cast<int>(std::size(kCodes)) ? kCodes[code] : kPicOtherFailure;
}

// Keeps the stored count within 0 and the list's capacity, so a loop over it stays inside the
// list: a count of 12 with capacity 10 gives 10, and -1 gives 0.
int PicInstance::ListRef::Count() const {
    if (header == nullptr) return 0;
    const int count = header->count < 0 ? 0 : header->count;
    return count < capacity ? count : capacity;
}

// ------------------------------------------------------------ life

PicInstance::PicInstance(int version)
    : m_version(static_cast<DWORD>(version) & ~((1u << 25) | (1u << 28) | (1u << 29))),
      m_level(static_cast<int>(m_version / 100)),
      m_characterSet(0),
      m_bindingMarker(nullptr),
      m_modelId(0),
      m_printerInfo{},
      m_record{},
      m_allowed{},
      m_formSelector(0),
      m_callbackCall(0),
      m_presetCall(0),
      m_item22Record{},
      m_clearOnRefresh(0),
      m_devModeBeingSet(0),
      m_dialogAccepted(0),
      m_storeToDriver(0),
      m_substitute4To8(0),
      m_substitute6To9(0),
      m_extendedWrapper(0),
      m_wideTable{},
      m_ansiTable{},
      m_item27Set(0) {
    // Both tables point back at this object, so a copied or moved instance would carry tables that
    // still lead to the old one.
    m_wideTable.instance = this;
    m_ansiTable.instance = this;
    InitCallbackTables();
}

// A destructor must not let an exception out, since that would end the process, so anything thrown
// by the release is swallowed.
PicInstance::~PicInstance() {
    try {
        ReleaseBinding();
    } catch (...) {
    }
}

// BindPrinter also calls this before the first binding, so each step has to cope with empty state.
void PicInstance::ReleaseBinding() {
    ReleaseCallbackState();
    m_values.clear();
    m_lists.clear();
    // The wrapper was attached with the printer handle and goes first; closing the printer before
    // it would leave the wrapper with a dead handle.
    m_wrapper.reset();
    m_printer.reset();
    m_bindingMarker = nullptr;
}

// ------------------------------------------------------------ binding

int PicInstance::BindPrinter(const wchar_t* name, PicPrinterInfoW* info) {
    if (info == nullptr) return kPicNotAllowed;
    // A null name is treated like an empty one, which means the default printer.
    const wchar_t* given = name != nullptr ? name : L"";
    if (!IsBound() || NeedsRebind(given)) {
        ReleaseBinding();
        // Set before the binding is opened. If opening fails, ReleaseBinding clears it again
        // together with whatever had been built so far.
        m_bindingMarker = this;
        const int result = PicGuarded([&] { return OpenBinding(given); });
        if (result != kPicOk) {
            ReleaseBinding();
            return result;
        }
    }
    // A binding that is still good is answered from the stored record, without opening anything.
    // On failure the caller's record is not touched.
    std::memcpy(info, &m_printerInfo, sizeof m_printerInfo);
    return kPicOk;
}

// Answers true whenever the old binding can't be shown to fit, and makes the cheap tests before
// the one that attaches a wrapper.
bool PicInstance::NeedsRebind(const wchar_t* name) {
    if (m_level & 32) return true;
    // An empty name stands for the default printer, which may have changed since the last call, so
    // such a binding is not reused.
    if (name[0] == 0 || m_requestedName.empty() || m_requestedName != name) return true;
    // A temporary wrapper on the open handle reads the settings id again. If it differs from the
    // one stored at binding time, the same printer name now leads to other settings.
    CDataWrapperForPic probe;
    if (probe.Attach(nullptr, nullptr, m_printer.get(), false) != kPicOk || probe.Settings() == nullptr) return true;
    int id = 0;
    return probe.GetSettingsId(&id) != kPicOk || id != m_modelId;
}

int PicInstance::OpenBinding(const wchar_t* name) {
    // Puts the binding's state back to its starting values, so that nothing from an earlier
    // printer shows through.
    m_printerInfo = {};
    m_allowed = {};
    m_record = {};
    for (auto& slot : m_record.slots) slot.value = -1;
    m_record.slots[10].value = 0;  // item 3
    m_record.slots[17].value = 0;  // the derived slot
    m_item22Record = {};
    m_clearOnRefresh = m_devModeBeingSet = m_dialogAccepted = m_storeToDriver = 0;
    m_substitute4To8 = m_substitute6To9 = m_extendedWrapper = m_item27Set = 0;
    m_presetCall = m_callbackCall = m_formSelector = 0;
    // The hundreds of the version form a set of bits: version 600 gives level 6, that is bits 2
    // and 4, which BuildPrinterInfo turns into features.
    m_level = static_cast<int>(m_version / 100);

    // The name as asked for is kept apart from the name that was opened. For the default printer
    // it stays empty, and NeedsRebind depends on that.
    m_requestedName = name;
    if (!m_requestedName.empty()) {
        m_boundName = m_requestedName;
    } else {
        wchar_t device[kDefaultPrinterChars] = {};
        // The entry holds the printer name followed by a comma and further fields, so the text
        // before the first comma is the name. If there is no entry, the default text leaves an
        // empty name.
        if (GetProfileStringW(L"windows", L"device", L",,,", device, kDefaultPrinterChars) == 0)
            return kPicReadFailed;
        device[kDefaultPrinterChars - 1] = 0;
        m_boundName = device;
        const size_t comma = m_boundName.find(L',');
        if (comma != std::wstring::npos) m_boundName.resize(comma);
    }
    // The printer has to be open before CreateWrapper, which attaches to this handle.
    m_printer.reset(OpenPrinterWithRetry(m_boundName));
    if (!m_printer) return kPicReadFailed;
    PIC_TRY(CreateWrapper());
    if (m_wrapper == nullptr) return kPicNoSettings;
    if (m_wrapper->Settings() == nullptr) return kPicReadFailed;
    m_modelId = 0;
    // This id is what NeedsRebind compares later, and GetPrintingInfo also prints it as the model
    // id.
    PIC_TRY(WrapperCode(m_wrapper->GetSettingsId(&m_modelId)));
    PIC_TRY(BuildPrinterInfo());
    PIC_TRY(InitItems());
    return RefreshItems();
}

int PicInstance::CreateWrapper() {
    m_wrapper.reset();
    const bool extended = (m_level & 32) != 0;
    auto wrapper = std::make_unique<CDataWrapperForPic>();
    int result = wrapper->Attach(nullptr, nullptr, m_printer.get(), extended);
    if (result != kPicOk && extended) {
        // The plain attempt starts with a new object, so no state from the failed extended attach
        // is carried over.
        wrapper = std::make_unique<CDataWrapperForPic>();
        result = wrapper->Attach(nullptr, nullptr, m_printer.get(), false);
    } else if (result == kPicOk && extended) {
        // Set only if the extended attach itself succeeded, not after the fallback.
        // BuildPrinterInfo reports it as a feature.
        m_extendedWrapper = 1;
    }
    if (result != kPicOk) return WrapperCode(result);
    // The member is assigned after success alone, so a failed call leaves it null.
    m_wrapper = std::move(wrapper);
    return kPicOk;
}

int PicInstance::BuildPrinterInfo() {
    CData* d = m_wrapper->Settings();
    if (d == nullptr) return kPicReadFailed;
    PicPrinterInfoW& info = m_printerInfo;
    d->EnsureLoaded();
    int modelClass = 0, substitutions = 0, sources = 0;
    // Model classes other than 1 and 2 are refused, which makes the whole binding fail.
    if (!d->GetModelClass(&modelClass) || (modelClass != 1 && modelClass != 2)) return kPicReadFailed;
    info.recordVersion = 3;
    info.modelClass = static_cast<DWORD>(modelClass);
    info.infoKind = d->TestModelUnknown122(1) ? 2 : 1;
    d->GetSourceRecordCount(&sources);
    // The loop ends at the first flagged source. It relies on OpenBinding having cleared the
    // record beforehand.
    for (int i = 0; i < sources && info.hasFlaggedSource == 0; ++i)
        if (d->TestSourceFlagsB(i, 1024)) info.hasFlaggedSource = 1;
    info.year = 2005;
    info.one = 1;
    // The top bit of the 16-bit option is masked off before the comparison, so 0x8004 counts as 4
    // and gives roll kind 1.
    const int roll = d->GetItemOption() & 0x7FFF;
    info.rollKind = roll == 4 ? 1 : roll == 5 ? 2 : 0;
    info.substitutions = d->GetModelProfileSubstitution(&substitutions) && substitutions == 1 ? 1 : 0;

    info.features = 0;
    // Level bit 1 switches all optional features off, whatever other bits are set.
    if (m_level & 1) return kPicOk;
    int failure = kPicOk;
    if (m_level & 2) info.features |= kPicFeatureColorManagementEx;
    if (m_level & 4) {
        int value = -1, extra = 0;
        // A failure is kept until the end, so the remaining features are still set up, but it is
        // then returned and OpenBinding gives up the binding.
        failure = ReadItemValue(PIC_ITEM_COLORKIND, &value, &extra);
        if (failure == kPicOk) info.features |= kPicFeatureColorKind;
    }
    if (m_level & 8) {
        info.features |= kPicFeatureCallbackTable;
        // BindPrinter copies this pointer to its caller. It leads into the instance and is valid
        // no longer than the instance itself.
        info.callbackTable = &m_wideTable;
    }
    if (m_level & 16) {
        info.features |= kPicFeaturePaperEx;
        EnableUserPaperCallbacks();
    }
    if (m_extendedWrapper) info.features |= kPicFeatureExtendedWrapper;
    return failure;
}

// ------------------------------------------------------------ DEVMODE

int PicInstance::SetToDriver() {
    const int result = m_wrapper->RevalidateDevMode();
    if (result != kPicOk) return WrapperCode(result);
    // The flag is up just while RefreshItems runs, which is how that pass is told apart from an
    // ordinary refresh.
    m_storeToDriver = 1;
    const int refreshed = RefreshItems();
    m_storeToDriver = 0;
    return refreshed;
}

namespace {

template <class Record, class Get>
int CopyDevMode(Record* buffer, int* size, Get get) {
    // The size goes both ways: in, the room the caller has; out, the bytes needed. A null buffer
    // asks for the size alone.
    if (size == nullptr) return kPicNotAllowed;
    DWORD needed = 0;
    int result = get(nullptr, &needed);
    if (result != kPicOk) return WrapperCode(result);
    // The needed size is known before anything is written. With room for 200 bytes and 1000
    // needed, the caller gets 1000 and kPicNotAllowed, can enlarge the buffer and call again.
    if (buffer != nullptr) {
        // The caller's buffer is never written past what it said it holds.
        if (*size < 0 || static_cast<DWORD>(*size) < needed) {
            *size = static_cast<int>(needed);
            return kPicNotAllowed;
        }
        result = get(buffer, &needed);
        if (result != kPicOk) return WrapperCode(result);
    }
    *size = static_cast<int>(needed);
    return kPicOk;
}

}  // namespace

int PicInstance::GetDevModeW(DEVMODEW* buffer, int* size) {
    return CopyDevMode(buffer, size, [&](DEVMODEW* b, DWORD* n) { return m_wrapper->GetDevModeW(b, n); });
}

int PicInstance::GetDevModeA(DEVMODEA* buffer, int* size) {
    return CopyDevMode(buffer, size, [&](DEVMODEA* b, DWORD* n) { return m_wrapper->GetDevModeA(b, n); });
}

int PicInstance::SetDevModeW(const DEVMODEW* record, bool refresh, bool wrapperFlag, bool sync) {
    // The wrapper takes the record first, and its result decides whether AfterDevModeSet goes on.
    return AfterDevModeSet(m_wrapper->SetDevModeW(record, wrapperFlag), refresh, sync);
}

int PicInstance::SetDevModeA(const DEVMODEA* record, bool refresh, bool wrapperFlag, bool sync) {
    return AfterDevModeSet(m_wrapper->SetDevModeA(record, wrapperFlag), refresh, sync);
}

int PicInstance::AfterDevModeSet(int taken, bool refresh, bool sync) {
    // A refused record stops here, before the paper size list or the items are touched.
    if (taken != kPicOk) return WrapperCode(taken);
    // The sync request counts only without a refresh; when both are asked for, the list call gets
    // false and the refresh follows.
    PIC_TRY(SyncPaperSizeList(sync && !refresh));
    if (!refresh) return kPicOk;
    // Marks the refresh as caused by a new DEVMODE for as long as it runs.
    ScopedValue<int> beingSet(m_devModeBeingSet, 1);
    return RefreshItems();
}

// ------------------------------------------------------------ printing information

int PicInstance::GetPrintingInfo(PicPrintingInfoA* info) {
    if (m_wrapper == nullptr) return kPicNoSettings;
    if (info == nullptr) return kPicNotAllowed;
    std::memset(info, 0, sizeof *info);
    int value = -1, extra = 0;
    PIC_TRY(ReadItemValue(PIC_ITEM_ORIENTATION, &value, &extra));
    info->orientation = value;
    // Tests the setting in force. An item value of 1 defers to the item's default: with a default
    // of 3 the first test gives 1 and the second 0.
    auto isDefault = [&](int wanted, DWORD* out) {
        int v = -1, e = 0;
        PIC_TRY(ReadItemValue(PIC_ITEM_COLORMANAGEMENTEX, &v, &e));
        if (v == 1) PIC_TRY(ReadItemDefault(PIC_ITEM_COLORMANAGEMENTEX, &v));
        *out = v == wanted ? 1 : 0;
        return kPicOk;
    };
    PIC_TRY(isDefault(3, &info->colorManagement3));
    PIC_TRY(isDefault(7, &info->colorManagement7));
    int source = -1;
    PIC_TRY(ReadItemValue(PIC_ITEM_SOURCE, &source, &extra));
    bool roll = false;
    // A source of -1 means that none is set. It can't be looked up, so the roll field stays 0.
    if (source != -1) PIC_TRY(IsRollSource(source, &roll));
    info->rollSource = roll ? 1 : 0;
    PIC_TRY(ReadItemValue(PIC_ITEM_MEDIA, &value, &extra));
    info->media = value;
    if (F(kPicFeatureColorKind)) {
        PIC_TRY(ReadItemValue(PIC_ITEM_COLORKIND, &value, &extra));
        // An unset colour kind is reported as 0, the same as when the feature is off.
        info->colorKind = value == -1 ? 0 : value;
    }
    PicPrintingInfo area{};
    PIC_TRY(WrapperCode(m_wrapper->GetPrintingInfo(&area)));
    for (int i = 0; i < 2; ++i) {
        info->paperExtent[i] = area.paperExtent[i];
        info->printableExtent[i] = area.printableExtent[i];
        info->resolution[i] = area.resolution[i];
        info->offset[i] = area.offset[i];
        info->devicePage[i] = area.devicePage[i];
        info->rollExtent[i] = area.rollExtent[i];
    }
    // The scale pair is turned round here, unlike the pairs above, which keep their order: (720,
    // 360) arrives as (360, 720), in 16-bit fields.
    info->scale[0] = static_cast<short>(area.scale[1]);
    info->scale[1] = static_cast<short>(area.scale[0]);
    info->cutLength = static_cast<short>(area.cutLength);
    info->cutMargin = static_cast<short>(area.cutMargin);
    std::string model;
    PIC_TRY(WrapperCode(m_wrapper->GetModelNameA(model)));
    // A model name longer than the field is cut and still terminated.
    std::snprintf(info->modelName, sizeof info->modelName, "%s", model.c_str());
    std::snprintf(info->modelId, sizeof info->modelId, "0x%08x", static_cast<unsigned>(m_modelId));
    // Ends as -1 without a source or for one that is not borderless, as 1 for borderless, and as 2
    // for a borderless roll with the cut entry or its option.
    info->borderlessKind = -1;
    if (source != -1) {
        int flags = 0;
        PIC_TRY(SourceFlags(source, &flags));
        if (flags & (kPicSourceBorderless | kPicSourceBorderlessAlt)) {
            info->borderlessKind = 1;
            if (flags & kPicSourceRoll) {
                int option = -1;
                // The source's own entry flags decide first. The option item is read only if
                // neither is set, so an entry with the sheet flag alone stays at 1.
                const bool neither = (flags & (kPicSourceEntryCut | kPicSourceEntrySheet)) == 0;
                if (neither) PIC_TRY(ReadItemValue(PIC_ITEM_OPTIONBIT256, &option, &extra));
                if ((flags & kPicSourceEntryCut) || (neither && option == 1)) info->borderlessKind = 2;
            }
        }
    }
    return kPicOk;
}

int PicInstance::GetPrintingInfoW(PicPrintingInfoW* info) {
    if (info == nullptr) return kPicNotAllowed;
    PicPrintingInfoA ansi;
    PIC_TRY(GetPrintingInfo(&ansi));
    std::memset(info, 0, sizeof *info);
    // Both records must keep the same layout up to modelName for this block copy to hold. The wide
    // names then shift what follows, so the later fields are copied one by one below.
    std::memcpy(info, &ansi, offsetof(PicPrintingInfoA, modelName));
    std::wstring model;
    if (m_wrapper->GetModelNameW(model) == kPicOk) {
        std::swprintf(info->modelName, std::size(info->modelName), L"%ls", model.c_str());
    } else if (MultiByteToWideChar(CP_ACP, 0, ansi.modelName, -1, info->modelName,
                                   static_cast<int>(std::size(info->modelName))) == 0) {
        return kPicOtherFailure;
    }
    std::swprintf(info->modelId, std::size(info->modelId), L"0x%08x", static_cast<unsigned>(m_modelId));
    info->media = ansi.media;
    info->rollExtent[0] = ansi.rollExtent[0];
    info->rollExtent[1] = ansi.rollExtent[1];
    info->colorKind = ansi.colorKind;
    info->colorManagement7 = ansi.colorManagement7;
    info->borderlessKind = ansi.borderlessKind;
    return kPicOk;
}

// ------------------------------------------------------------ dialogs

int PicInstance::PrintDialog(int* accepted) {
    if (accepted == nullptr) return kPicNotAllowed;
    *accepted = 0;
    DWORD size = 0;
    PIC_TRY(WrapperCode(m_wrapper->GetDevModeW(nullptr, &size)));
    // Rejects a size of zero and one too large for an int before the buffer is allocated.
    if (static_cast<int>(size) <= 0) return kPicReadFailed;
    std::vector<BYTE> copy(size);
    auto* record = reinterpret_cast<DEVMODEW*>(copy.data());
    PIC_TRY(WrapperCode(m_wrapper->GetDevModeW(record, &size)));
    DialogPrinter printer(m_printer.get(), m_boundName);
    // The same buffer is passed as input and output, so the edits land in this private copy and
    // reach the wrapper through SetDevModeW below.
    const LONG answer = g_propertiesCall(GetForegroundWindow(), printer.Get(), const_cast<wchar_t*>(m_boundName.c_str()),
                                         record, record, kPromptMode);
    if (answer != IDOK && answer != IDCANCEL) return kPicReadFailed;
    // The record is set after a cancel too, then with the paper list sync. No refresh is asked for
    // here; RunPrintDialog does its own after an accepted dialog.
    PIC_TRY(SetDevModeW(record, false, false, answer == IDCANCEL));
    *accepted = answer == IDOK ? 1 : 0;
    return kPicOk;
}

int PicInstance::RunPrintDialog(int* accepted) {
    if (accepted == nullptr) return kPicNotAllowed;
    *accepted = 2;
    int local = 0;
    const int result = PrintDialog(&local);
    // local is still 0 after a cancel and after an error. Both return here with *accepted at 2,
    // and the result tells them apart.
    if (local == 0) return result;
    PIC_TRY(RefreshWithHeldValues());
    *accepted = 1;
    return result == kPicCut ? kPicCut : kPicOk;
}

int PicInstance::ShowSettingsPage(PicSettingsPageRequest* request) {
    if (request == nullptr) return kPicNotAllowed;
    // Preset to 2, so that every early return reports a dialog that was not accepted. It becomes 1
    // only after the final refresh succeeds.
    request->result = 2;
    if (m_wrapper == nullptr) return kPicNoSettings;
    if (request->owner == nullptr) return kPicNotAllowed;
    int color = -1, extra = 0;
    // The colour item is needed for page 4 alone, which is allowed only while that item is 4. It
    // must be read before the test below.
    if (request->page == 4) PIC_TRY(ReadItemValue(PIC_ITEM_COLOR, &color, &extra));
    if (request->page < 1 || request->page > 4 || (request->page == 4 && color != 4)) return kPicNotAllowed;
    DWORD size = 0;
    PIC_TRY(WrapperCode(m_wrapper->GetDevModeW(nullptr, &size)));
    if (static_cast<int>(size) <= 0) return kPicReadFailed;
    std::vector<BYTE> saved(size), edited(size);
    // This copy is taken before SetStartPage and the edited one after it, so putting it back on a
    // cancel also undoes the start page.
    PIC_TRY(WrapperCode(m_wrapper->GetDevModeW(reinterpret_cast<DEVMODEW*>(saved.data()), &size)));
    PIC_TRY(WrapperCode(m_wrapper->SetStartPage(request->page)));
    PIC_TRY(WrapperCode(m_wrapper->GetDevModeW(reinterpret_cast<DEVMODEW*>(edited.data()), &size)));
    auto* record = reinterpret_cast<DEVMODEW*>(edited.data());
    DialogPrinter printer(m_printer.get(), m_boundName);
    const LONG answer = g_propertiesCall(request->owner, printer.Get(), const_cast<wchar_t*>(m_boundName.c_str()),
                                         record, record, kPromptMode);
    int result = answer == IDOK || answer == IDCANCEL ? kPicOk : kPicReadFailed;
    if (result == kPicOk) {
        result = answer == IDOK ? SetDevModeW(record, false, false, false)
                                : SetDevModeW(reinterpret_cast<DEVMODEW*>(saved.data()), false, false, true);
    }
    CData* d = m_wrapper->Settings();
    if (d == nullptr || d->GetWholeDevMode() == nullptr) return kPicReadFailed;
    // The start marker is cleared after OK, cancel and failure alike, before the result is looked
    // at, so that the page chosen for this call does not stay in the settings.
    d->GetWholeDevMode()->priv.startMarker = 0;
    // A cancel returns kPicOk here with request->result still at 2, and the items are not
    // refreshed.
    if (result != kPicOk || answer != IDOK) return result;
    {
        // Tells RefreshItems that the new values come from an accepted dialog, and ends with this
        // block.
        ScopedValue<int> accepted(m_dialogAccepted, 1);
        result = RefreshItems();
    }
    if (result == kPicOk) request->result = 1;
    return result;
}
