/*
 * Carries out a data call on a caller's record by turning its data id into a command object.
 * CVXDI::CreateCommand asks the factory groups in turn and owns the result; its Set, Get and
 * GetRange pass the data on to that command. The command base binds a settings object through
 * EnsureSettings before it lets the derived class's DoSet, DoGet or DoGetRange run. When the
 * record carries a session, the printer handle, settings and resource module are kept there for
 * later commands; otherwise they belong to the command and end with it.
 */
#include "VxddCommand.h"

#include <winspool.h>

#include <cstring>
#include <new>

#include "base/TextBuffers.h"
#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"

// ---- the caller's record

namespace {

const BYTE* Bytes(const void* record) { return static_cast<const BYTE*>(record); }

template <size_t N>
void ReadField(const void* record, size_t offset, char (&text)[N]) {
    // Copies one byte less than the array holds and ends it by hand, so a field that fills its
    // whole width without a terminator still gives a proper string.
    std::memcpy(text, Bytes(record) + offset, N - 1);
    text[N - 1] = '\0';
}

}  // namespace

int VxddRecordSize(const void* record) {
    // Copied out so that the record need not be aligned. The field is signed: 0xFFFF reads as -1.
    // There is no null test here, so callers test first.
    SHORT size;
    std::memcpy(&size, Bytes(record) + kVxddSizeOffset, sizeof(size));
    return size;
}

bool VxddRecordUsable(const void* record) {
    return record != nullptr && VxddRecordSize(record) >= kVxddMinimumRecordSize;
}

bool VxddRecordHasSessionField(const void* record) {
    return record != nullptr && VxddRecordSize(record) >= kVxddSessionThreshold;
}

HGLOBAL VxddRecordSession(const void* record) {
    // Records below the threshold count as having no session, and the field's bytes are not read
    // from them.
    if (!VxddRecordHasSessionField(record)) return nullptr;
    HGLOBAL session;
    std::memcpy(&session, Bytes(record) + kVxddSessionOffset, sizeof(session));
    return session;
}

void VxddRecordModelName(const void* record, char (&text)[kVxddModelNameBytes + 1]) {
    ReadField(record, kVxddModelNameOffset, text);
}

void VxddRecordPrinterName(const void* record, char (&text)[kVxddPrinterNameBytes + 1]) {
    ReadField(record, kVxddPrinterNameOffset, text);
}

VxddWideNames::VxddWideNames(const void* record) {
    char printerName[kVxddPrinterNameBytes + 1];
    char modelName[kVxddModelNameBytes + 1];
    VxddRecordPrinterName(record, printerName);
    VxddRecordModelName(record, modelName);
    printer = AnsiToWideAlloc(printerName);
    model = AnsiToWideAlloc(modelName);
}

VxddWideNames::~VxddWideNames() {
    if (printer != nullptr) GlobalFree(printer);
    if (model != nullptr) GlobalFree(model);
}

int VxddColorValueOfKind(int kind, int fallback) {
    switch (kind) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 256;
        default: return fallback;
    }
}

// ---- the command base

CDevCommand::CDevCommand(void* record)
    : m_pRecord(record),
      m_pDevMode(reinterpret_cast<DEVMODEW*>(static_cast<BYTE*>(record) + VxddRecordSize(record))) {
    m_hSession = VxddRecordSession(record);
    if (m_hSession != nullptr) m_pSession = static_cast<VxddSession*>(GlobalLock(m_hSession));
    // A handle that cannot be locked is dropped, so the command goes on as if without a session
    // and the destructor does not unlock what was never locked.
    if (m_pSession == nullptr) m_hSession = nullptr;
}

// The command's own printer and module end after the settings made with
// them; a session's stay with the session.
CDevCommand::~CDevCommand() {
    if (m_pSession == nullptr && m_pSettings != nullptr) DeletePrinterData(m_pSettings);
    if (m_hSession != nullptr) GlobalUnlock(m_hSession);
}

CData* CDevCommand::BuildSettings() {
    try {
        VxddWideNames names(m_pRecord);
        HANDLE printer = nullptr;
        if (m_pSession != nullptr && m_pSession->printer != nullptr) {
            printer = m_pSession->printer;
        } else if (names.printer != nullptr && OpenPrinterW(names.printer, &printer, nullptr)) {
            // A handle opened here stays in the session for later commands; without a session,
            // m_printer keeps it for this command's life.
            if (m_pSession != nullptr) m_pSession->printer = printer;
            else m_printer.reset(printer);
        } else {
            // A printer that cannot be opened is no failure: the settings are still asked for,
            // with a null handle.
            printer = nullptr;
        }
        // The printer's own driver names the settings, not the record.
        return NewPrinterDataForCallerRecord(m_pDevMode, printer, names.printer);
    } catch (...) {
        return nullptr;
    }
}

bool CDevCommand::EnsureSettings() {
    if (m_pSettings == nullptr) {
        // Settings found in the session are used as they stand, without another look at the
        // record. A failed build stores null, so the next call tries again.
        if (m_pSession != nullptr && m_pSession->settings != nullptr) {
            m_pSettings = m_pSession->settings;
        } else {
            m_pSettings = BuildSettings();
            if (m_pSession != nullptr) m_pSession->settings = m_pSettings;
        }
    }
    m_pSettingsCopy = m_pSettings;
    return m_pSettings != nullptr;
}

HMODULE CDevCommand::GetResourceModule() {
    HMODULE module = m_pSession != nullptr ? m_pSession->resourceModule : m_module.get();
    if (module == nullptr && m_pSettings != nullptr) {
        wchar_t path[MAX_PATH] = {};
        // Mapped as a data file: its resources can be read but none of its code runs. A failed
        // load leaves null, so the next call tries again.
        if (m_pSettings->FlnxGetPath(path, MAX_PATH) && path[0] != L'\0')
            module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH);
        if (m_pSession != nullptr) m_pSession->resourceModule = module;
        else m_module.reset(module);
    }
    return module;
}

int CDevCommand::Set(INT_PTR data) { return EnsureSettings() ? DoSet(data) : kVxddNoSettings; }
int CDevCommand::Get(INT_PTR data) { return EnsureSettings() ? DoGet(data) : kVxddNoSettings; }
int CDevCommand::GetRange(INT_PTR data) { return EnsureSettings() ? DoGetRange(data) : kVxddNoSettings; }

int CDevCommand::TestCurrentSourceFlagsA(DWORD bits) { return Data().TestSourceFlagsA(Data().GetSourceTableIndex(), bits); }
int CDevCommand::TestCurrentSourceFlagsB(DWORD bits) { return Data().TestSourceFlagsB(Data().GetSourceTableIndex(), bits); }

int CDevCommand::SourceKind(int mask) {
    int kind = 0;
    Data().GetSourceFlagsA(Data().GetSourceTableIndex(), &kind);
    return kind & mask;
}

int CDevCommand::Field(CfgField get, int index) {
    int value = 0;
    (static_cast<CCfgDat&>(Data()).*get)(index, &value);
    return value;
}

int CDevCommand::TestCurrentPaperFlags(DWORD bits) { return Data().TestPaperRecordFlags(Data().GetPaperIndex(), bits); }
int CDevCommand::CurrentPaperPrintOption() { return Field(&CCfgDat::GetPaperPrintOption, Data().GetPaperIndex()); }
int CDevCommand::TestCurrentMediaFlags(DWORD bits) {
    return Data().TestMediaRecordFlags(Data().FindMediaTypeIndexById(Data().GetMediaId()), bits);
}

int CDevCommand::ColorKind() { return Data().GetColorModeWord(); }

void CDevCommand::ResetCorrectionWords() {
    Data().SetColorCorrection(0);
    Data().SetCmModeFive();
}

int CDevCommand::LoadAllowedValues(VxddValueList& header, std::unique_ptr<BYTE[]>& list) {
    header = {};
    // The first pass has no buffer and is used only for the count and element size; the second
    // fills a buffer of that size, such as 3 × 2 = 6 bytes. DoGetRange is called directly, so the
    // settings must already be bound.
    if (DoGetRange(reinterpret_cast<INT_PTR>(&header)) != kVxddOk) return kVxddBadArgument;
    if (header.count <= 0 || header.elementSize <= 0) return kVxddBadArgument;
    const size_t bytes = static_cast<size_t>(header.count) * static_cast<size_t>(header.elementSize);
    list.reset(new (std::nothrow) BYTE[bytes]);
    if (!list) return kVxddNoMemory;
    VxddValueList filled = {};
    filled.elements = list.get();
    if (DoGetRange(reinterpret_cast<INT_PTR>(&filled)) != kVxddOk) return kVxddBadArgument;
    // The range is read twice from the same settings; a second answer of
    // another shape would misread the buffer.
    if (filled.count != header.count || filled.elementSize != header.elementSize) return kVxddBadArgument;
    return kVxddOk;
}

int CDevCommand::CheckInRange(int value) {
    VxddValueList header;
    std::unique_ptr<BYTE[]> list;
    const int result = LoadAllowedValues(header, list);
    if (result != kVxddOk) return result;
    for (int i = 0; i < header.count; ++i) {
        int element = 0;
        // Two-byte elements are sign-extended: 0xFFFF compares as -1, so a caller passing 65535
        // finds no match.
        if (header.elementSize == 2) {
            SHORT v;
            std::memcpy(&v, list.get() + i * 2, 2);
            element = v;
        } else if (header.elementSize == 4) {
            std::memcpy(&element, list.get() + i * 4, 4);
        }
        if (element == value) return kVxddOk;
    }
    return kVxddBadArgument;
}

// ---- the table of data ids

namespace {

struct CommandRow {
    int id;
    int level;
};

// CreateCommand refuses an id without a row here before it asks a factory, so a new command needs
// a row as well as its factory case.
constexpr CommandRow kCommands[] = {
    {10, 2},  {20, 1},  {30, 2},  {40, 2},  {50, 2},  {60, 2},  {70, 2},  {80, 3},  {200, 3},
    {201, 3}, {203, 2}, {204, 2}, {205, 3}, {210, 2}, {212, 2}, {213, 2}, {214, 3}, {216, 3},
    {217, 3}, {218, 3}, {219, 3}, {220, 3}, {221, 3}, {222, 3}, {223, 3}, {224, 3}, {225, 3},
    {228, 3}, {229, 3}, {230, 3}, {231, 3}, {232, 4}, {233, 3}, {234, 3}, {236, 3}, {1024, 3},
};

}  // namespace

int VxddCommandLevel(int id) {
    for (const CommandRow& row : kCommands)
        if (row.id == id) return row.level;
    return -1;
}

// ---- the dispatcher

CVXDI::~CVXDI() { delete m_pCommand; }

int CVXDI::CreateCommand(void* record, int id) {
    // The old command goes first, which also releases its session lock. The pointer is cleared
    // because the table test may return early, and the destructor would then delete it a second
    // time.
    delete m_pCommand;
    m_pCommand = nullptr;
    if (VxddCommandLevel(id) < 0) return 0;
    bool known = false;
    m_pCommand = NewSettingCommand(record, id, &known);
    // A factory that does not serve the id returns null, so overwriting m_pCommand loses nothing;
    // the first that knows it ends the chain.
    if (!known) m_pCommand = NewOptionCommand(record, id, &known);
    if (!known) m_pCommand = NewItemCommand(record, id, &known);
    if (!known) m_pCommand = NewPaperCommand(record, id, &known);
    if (!known) m_pCommand = NewInfoCommand(record, id, &known);
    if (!known) m_pCommand = NewNameCommand(record, id, &known);
    if (!known) m_pCommand = NewRenderCommand(record, id, &known);
    // The result tells whether a group knows the id. If its allocation failed, this is still 1 and
    // the calls below answer kVxddUnsupported.
    return known ? 1 : 0;
}

int CVXDI::Set(INT_PTR data) { return m_pCommand != nullptr ? m_pCommand->Set(data) : kVxddUnsupported; }
int CVXDI::Get(INT_PTR data) { return m_pCommand != nullptr ? m_pCommand->Get(data) : kVxddUnsupported; }
int CVXDI::GetRange(INT_PTR data) {
    return m_pCommand != nullptr ? m_pCommand->GetRange(data) : kVxddUnsupported;
}
