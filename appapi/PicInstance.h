// PicInstance: the object behind one handle of the application settings
// interface. It binds a printer through a settings wrapper and keeps the
// printer's settings as numbered items in two forms: the fixed record and
// range block handed to callers, and maps by item number without
// capacities. Every change goes through the wrapper, after which the lists
// and current values are refreshed.
//
// Results are the interface's codes (PicTypes.h). One instance is used by
// one thread at a time; it takes no lock.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DataWrapperForPic.h"
#include "base/Owners.h"
#include "PicApi.h"
#include "PicTypes.h"

// The properties call of the print dialog and the settings page: the
// printing-preferences sheet through the print system.
using PicPropertiesCall = LONG(WINAPI*)(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD);
// Replaces the call; null restores the print system's. Returns the old one.
PicPropertiesCall SetPicPropertiesCall(PicPropertiesCall call);

// The profile-file layer's utility codes as interface codes.
int MapUtilErrorCode(int code);

// Feature bits of the printer information.
constexpr DWORD kPicFeatureColorManagementEx = 2;
constexpr DWORD kPicFeatureColorKind = 4;
constexpr DWORD kPicFeatureCallbackTable = 8;
constexpr DWORD kPicFeaturePaperEx = 16;
constexpr DWORD kPicFeatureExtendedWrapper = 32;

class PicPresetState;

class PicInstance {
public:
    explicit PicInstance(int version);
    ~PicInstance();
    PicInstance(const PicInstance&) = delete;
    PicInstance& operator=(const PicInstance&) = delete;

    // ---- state the export workers check
    DWORD Version() const { return m_version; }
    bool IsBound() const { return m_bindingMarker != nullptr && m_wrapper != nullptr; }
    void SetCharacterSet(DWORD set) { m_characterSet = set; }
    DWORD Features() const { return m_printerInfo.features; }
    const PicCallbackTable& AnsiCallbackTable() const { return m_ansiTable; }
    CDataWrapperForPic* Wrapper() const { return m_wrapper.get(); }
    void ReleaseBinding();

    // ---- binding and the DEVMODE
    int BindPrinter(const wchar_t* name, PicPrinterInfoW* info);
    int SetToDriver();
    int GetDevModeW(DEVMODEW* buffer, int* size);
    int GetDevModeA(DEVMODEA* buffer, int* size);
    int SetDevModeW(const DEVMODEW* record, bool refresh, bool wrapperFlag, bool sync);
    int SetDevModeA(const DEVMODEA* record, bool refresh, bool wrapperFlag, bool sync);
    int GetPrintingInfo(PicPrintingInfoA* info);
    int GetPrintingInfoW(PicPrintingInfoW* info);
    int PrintDialog(int* accepted);
    int ShowSettingsPage(PicSettingsPageRequest* request);
    // The export's dialog road: the dialog, then on OK the held values again.
    int RunPrintDialog(int* accepted);

    // ---- item reads
    int GetData(PicItemRecordW* out);
    int GetRange(PicAllowedValuesW* out);
    int GetItemValue(int item, PicItemValueW* out);
    int GetItemList(int item, PicListHeaderW* header, PicListEntryW* entries);
    int GetItemString(int type, int value, std::wstring& text);
    int GetItemStringA(int type, int value, std::string& text);
    int GetMessageText(std::wstring& text);
    int GetMessageTextA(std::string& text);

    // ---- item changes
    int SetData(const PicItemRecordW& request);
    int SetItem(int item, const PicItemValueW& slot);
    int SetItemDirect(int item, const PicItemValueW& slot, int selector);
    int ReapplyHeldValues(bool direct);
    int RefreshItems();

    // ---- presets: the state a preset binding made, or null
    PicPresetState* PresetState() const { return m_presetState.get(); }
    void DropPresetState() { m_presetState.reset(); }
    int CreatePresetState();

    // ---- extended commands (PIC_ExtendedCommand's worker)
    int RunExtendedCommand(int command, int size, void* block);

    // The ANSI record forms.
    static void ExpandRecord(const PicItemRecordA& from, PicItemRecordW* to);
    static void ShortenRecord(const PicItemRecordW& from, PicItemRecordA* to);
    static void ShortenRange(const PicAllowedValuesW& from, PicAllowedValuesA* to);

private:
    // ---- extended commands and callback tables
    template <class Block, class DevMode>
    int TakeDevModeBlock(int size, void* block, bool* refresh);
    template <class Block, class DevMode>
    int SetDevModeBlock(int size, void* block);
    template <class Block, class DevMode>
    int SetDevModeBlockClearStart(int size, void* block);
    int SetStartPage(int size, void* block);
    // The refresh after a DEVMODE came from outside: held values, items
    // (clearing what is not held), held values again.
    int RefreshWithHeldValues();
    void InitCallbackTables();
    void EnableUserPaperCallbacks();
    void ReleaseCallbackState();
    template <class Char>
    int CallbackGetText(PicCallbackText** out, int kind, int value);
    template <class Char>
    int CallbackAddUserPaper(const Char* name, const int* size, int* paperId, int flag);
    int CallbackDeleteUserPaper(int paperId);
    int CallbackSetItem(int request, const PicItemValueA* value);
    int CallbackSetValue(int id, const PicItemValueA* value);
    int CallbackGetValue(int id, PicItemValueW* out);
    template <class Header, class Entry>
    int CallbackGetRange(int id, Header* header, Entry** entries);
    int CallbackQuery(int kind, int id, int reserved, INT_PTR reserved2, int size, int* answer);
    friend struct PicCallbackEntries;
    friend class PicPresetState;

    // A handed-out text: the record and the text it points to.
    struct HandedText {
        std::unique_ptr<PicCallbackText> record;
        std::unique_ptr<BYTE[]> text;
    };
    static constexpr int kTextSlots = 6;

    // A list in either form: the record form's fixed array or a map entry.
    struct MapList {
        PicListHeaderW header{};
        std::vector<PicListEntryW> entries;
    };
    struct ListRef {
        PicListHeaderW* header = nullptr;
        PicListEntryW* entries = nullptr;
        int capacity = 0;                             // entries the array holds
        std::vector<PicListEntryW>* grow = nullptr;  // the map form's array
        explicit operator bool() const { return header != nullptr; }
        int Count() const;
    };
    struct Snapshot {
        PicItemRecordW record;
        PicAllowedValuesW allowed;
        std::map<int, PicItemValueW> values;
        std::map<int, MapList> lists;
        std::vector<BYTE> devMode;
        bool withDevMode = false;
    };

    // ---- binding steps
    bool NeedsRebind(const wchar_t* name);
    int OpenBinding(const wchar_t* name);
    int CreateWrapper();
    int BuildPrinterInfo();
    // The items after the wrapper took a DEVMODE (its result).
    int AfterDevModeSet(int taken, bool refresh, bool sync);

    // ---- locating items
    static bool HasRecordList(int item);
    bool HasMap(int item) const;
    bool UsesMap(int item) const;
    bool Skipped(int item) const;  // the unused one of items 11 and 12
    bool Present(int item) const;  // items 22-27 only with their map form
    PicItemValueW* SlotIn(int item, bool map);
    PicItemValueW* Slot(int item) { return SlotIn(item, UsesMap(item)); }
    ListRef ListIn(int item, bool map);
    ListRef List(int item) { return ListIn(item, UsesMap(item)); }
    static PicItemValueW* RecordSlot(PicItemRecordW& record, int item);
    static ListRef RecordList(PicAllowedValuesW& block, int item);
    int PositionOf(int item, int value, int* position);
    int ValueAtPosition(int item, int position, int* value);
    bool F(DWORD feature) const { return (m_printerInfo.features & feature) != 0; }

    // ---- readers and checks
    int ReadItemValue(int item, int* value, int* extra);
    int ReadItemDefault(int item, int* value);
    int ReadItemValueIndexed(int item, int* value, int* extra);
    bool IsValueAllowed(int item, int value, bool byValue);
    bool IsPaperSizeAllowed(int value, int length, int width);
    int EnumerateAllowed(int item, bool positions, PicValueList& out);
    int IsRollSource(int source, bool* roll);
    int SourceFlags(int source, int* flags);
    int PaperSize(int paper, int* length, int* width);
    int RollRange(PicValueList& range);
    int FilterList(int item, PicValueList& values);
    void Substitute(int item, PicValueList& values, bool adding);
    int MapRead(int item, int value);

    // ---- lists and refresh
    int BuildItemList(int item, bool map);
    int InitItems();
    int RefreshAllowed(int item);
    int RefreshAllowedIn(int item, bool map);
    int RefreshCurrentValue(int item);
    int RefreshItemsBody();
    int SyncPaperSizeList(bool reselect);

    // ---- apply
    int ApplyItem(int item, const PicItemValueW& request);
    int CommitItem(int item, const PicItemValueW& request);
    int StoreItemValue(int item, const PicItemValueW& request);
    int WriteItemValue(int item, int value, int extra, bool valueGiven = false);
    int WritePaperSize(int value, int length, int width, int rollLength);
    int ApplySourceRule(int value);
    int ApplyDependencies(const PicItemRecordW* request);
    int ReconcileItem(int item, bool reconcile, const PicItemValueW* request);
    bool VerifyItem(int item, const PicItemValueW& request);
    int SaveMonoSnapshot();
    int TakeSnapshot(Snapshot& snapshot, bool withDevMode);
    // Puts the instance back as the snapshot holds it, DEVMODE included;
    // the snapshot is spent.
    void Restore(Snapshot& snapshot) noexcept;
    // An operation's snapshot, restored when the operation leaves by any
    // road, an exception included, without having been committed.
    class Rollback {
    public:
        explicit Rollback(PicInstance& instance);
        ~Rollback();
        Rollback(const Rollback&) = delete;
        Rollback& operator=(const Rollback&) = delete;
        int Take(bool withDevMode);
        void Commit() { m_committed = true; }

    private:
        PicInstance& m_instance;
        std::unique_ptr<Snapshot> m_snapshot;
        bool m_taken = false;
        bool m_committed = false;
    };
    int FoldDefaults(bool map);

    // ---- fields
    DWORD m_version;
    int m_level;
    DWORD m_characterSet;
    void* m_bindingMarker;
    std::unique_ptr<CDataWrapperForPic> m_wrapper;
    PrinterOwner m_printer;
    int m_modelId;
    std::wstring m_requestedName;
    std::wstring m_boundName;
    PicPrinterInfoW m_printerInfo;
    PicItemRecordW m_record;
    PicAllowedValuesW m_allowed;
    std::map<int, PicItemValueW> m_values;
    std::map<int, MapList> m_lists;
    int m_formSelector;
    int m_callbackCall;
    int m_presetCall;
    PicAdvancedMonoSnapshot m_item22Record;
    int m_clearOnRefresh;
    int m_devModeBeingSet;
    int m_dialogAccepted;
    int m_storeToDriver;
    int m_substitute4To8;
    int m_substitute6To9;
    int m_extendedWrapper;
    PicCallbackTable m_wideTable;
    PicCallbackTable m_ansiTable;
    // What the tables handed out, [0] ANSI and [1] wide: texts by kind slot,
    // list arrays by item id.
    HandedText m_texts[2][kTextSlots];
    std::map<int, std::unique_ptr<BYTE[]>> m_ranges[2];
    int m_item27Set;
    struct PresetStateDeleter {
        void operator()(PicPresetState* state) const;
    };
    std::unique_ptr<PicPresetState, PresetStateDeleter> m_presetState;
};
