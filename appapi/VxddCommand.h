// The command objects of the VXDD_ data calls: the dispatcher that turns a
// data id into one command, the command base that binds the call's settings
// object (the session's or its own) and the helpers the commands share.
// A command lives for one data call on the caller's thread; nothing here
// takes a lock, and calls on one record must not overlap.
#pragma once
#include <windows.h>

#include <memory>

#include "VxddRecord.h"
#include "base/Owners.h"

class CCfgDat;
class CData;
class VxddListWriter;

// A search of the model's print items.
struct VxddItemQuery {
    BYTE flags;  // 1 collect all, 2 usable class (and kind fallback), 4 selector, 8 level
    SHORT first;
    WORD end;
    DWORD colorValue;  // 1, 2 or 256
    WORD mediaId;      // ignored with flag 1
    WORD selector;
    WORD level;
    WORD found;    // out: first match
    WORD matches;  // out: matches (flag 1)
    VxddListWriter* media;  // out: media ids of the matches (flag 1), or null
};

class CCommand {
public:
    virtual ~CCommand() = default;
    virtual int Set(INT_PTR data) = 0;
    virtual int Get(INT_PTR data) = 0;
    virtual int GetRange(INT_PTR data) = 0;
};

class CDevCommand : public CCommand {
public:
    // Locks the record's session when it has one; the record is usable
    // (VxddRecordUsable).
    explicit CDevCommand(void* record);
    ~CDevCommand() override;
    CDevCommand(const CDevCommand&) = delete;
    CDevCommand& operator=(const CDevCommand&) = delete;

    int Set(INT_PTR data) override;
    int Get(INT_PTR data) override;
    int GetRange(INT_PTR data) override;

    // Takes the session's settings object or builds one; false when none
    // could be built.
    bool EnsureSettings();
    // The user-interface resource library, loaded on first need into the
    // session or the command; null when it cannot be found or loaded.
    HMODULE GetResourceModule();

protected:
    virtual int DoSet(INT_PTR data) = 0;
    virtual int DoGet(INT_PTR data) = 0;
    virtual int DoGetRange(INT_PTR data) = 0;

    CData& Data() const { return *m_pSettings; }
    VxddSession* Session() const { return m_pSession; }

    // Tests of the current source record (index GetSourceTableIndex).
    int TestCurrentSourceFlagsA(DWORD bits);
    int TestCurrentSourceFlagsB(DWORD bits);
    // The current source's kind word masked with mask.
    int SourceKind(int mask);
    // A field of a model table record; 0 when it cannot be read.
    using CfgField = int (CCfgDat::*)(int, int*);
    int Field(CfgField get, int index);
    // The current paper (list index GetPaperIndex): its paper flag test and
    // the field at +46 of its record.
    int TestCurrentPaperFlags(DWORD bits);
    int CurrentPaperPrintOption();
    // A flag test of the current media record (media id GetMediaId).
    int TestCurrentMediaFlags(DWORD bits);
    // The item search and the steps that the source, quality and paper
    // commands share (VxddItemSearch.cpp).
    bool FindPrintItem(VxddItemQuery& query);
    // type 1 quality, 2 automatic correction, 3 print-mode selection, 4
    // user setting (item: its index in the user custom file).
    bool ApplyPrintItem(int type, int item, int selector);
    bool CheckItemKind(int type, int selector, int item);
    int MaxQualityLevel();
    int SetQuality(int manual, int level, int media, int colorValue);
    void ChooseFitMode();
    void ApplyMediaLayoutRule();
    // The media ids that the current source takes, in table order.
    void ListMediaOfSource(VxddListWriter& list);
    // The colour kind the search looks for; -1 when none can match.
    int WantedKind(int colorValue, bool fallback);
    // The colour kind of the settings (0, 1 or 2; anything else as stored).
    int ColorKind();
    void ResetCorrectionWords();
    // The command's own value list read whole: the elements into list
    // (count × element size bytes), the count and size into header. The
    // Part's codes: -2 when the range fails or is empty, -5 without memory.
    int LoadAllowedValues(VxddValueList& header, std::unique_ptr<BYTE[]>& list);
    // Whether value is among the 16-bit elements of the command's range.
    int CheckInRange(int value);

private:
    CData* BuildSettings();

    VxddSession* m_pSession = nullptr;
    CData* m_pSettings = nullptr;
    void* m_pRecord;
    CData* m_pSettingsCopy = nullptr;
    DEVMODEW* m_pDevMode;
    // Without a session, the command's own.
    ModuleOwner m_module;
    PrinterOwner m_printer;
    HGLOBAL m_hSession = nullptr;
};

// The record's printer and model names in UTF-16 (system code page), each
// null when it could not be converted.
struct VxddWideNames {
    wchar_t* printer = nullptr;
    wchar_t* model = nullptr;
    explicit VxddWideNames(const void* record);
    ~VxddWideNames();
    VxddWideNames(const VxddWideNames&) = delete;
    VxddWideNames& operator=(const VxddWideNames&) = delete;
};

// Colour kind 0, 1, 2 as blocks carry it (1, 2, 256); other kinds give
// fallback.
int VxddColorValueOfKind(int kind, int fallback);

// Data ids and their command levels; -1 for an id that has no command.
int VxddCommandLevel(int id);

class CVXDI {
public:
    CVXDI() = default;
    virtual ~CVXDI();
    CVXDI(const CVXDI&) = delete;
    CVXDI& operator=(const CVXDI&) = delete;

    // 1 when the id is in the table (the command is null when it could not
    // be allocated), 0 otherwise.
    int CreateCommand(void* record, int id);
    virtual int Set(INT_PTR data);
    virtual int Get(INT_PTR data);
    virtual int GetRange(INT_PTR data);

private:
    CCommand* m_pCommand = nullptr;
};

// The factories of each group of commands: null for an id that the group
// does not serve or when the allocation failed (known then says so).
CDevCommand* NewSettingCommand(void* record, int id, bool* known);
CDevCommand* NewOptionCommand(void* record, int id, bool* known);
CDevCommand* NewItemCommand(void* record, int id, bool* known);
CDevCommand* NewPaperCommand(void* record, int id, bool* known);
CDevCommand* NewInfoCommand(void* record, int id, bool* known);
CDevCommand* NewNameCommand(void* record, int id, bool* known);
CDevCommand* NewRenderCommand(void* record, int id, bool* known);

// Releases the rendering record of external kind 0, 1 or 2 that the locked
// session remembers: 0, -2 when record is not the session's record of that
// kind (or there is no session), -7 when the builder cannot free it.
int VxddReleaseRenderRecord(VxddSession* session, int kind, void* record);
