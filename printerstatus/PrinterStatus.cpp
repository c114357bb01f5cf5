/*
 * Keeps one printer status as a private copy and turns status data into text for display. The
 * constructor copies the record, the two table rows and the trouble-shooting choice, and the
 * accessors answer from those copies. GetSubMessage lets IsMarked pick the inks from the record's
 * warning and state bits, so these must be filled in before the record is handed over. The static
 * and free functions need no object: they work from their arguments, the spooler, the model's
 * profile and the string resources.
 */
#include "PrinterStatus.h"
#include "inknames/PrnInkInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/StatusValues.h"
#include <winspool.h>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

namespace {

// IsMarked takes four bits per slot, so four slots match the 16 bits of kAllInksCheck.
// GetInkStatusURL also spells out four initial levels and four text arguments, which have to
// change together with this value.
constexpr int kInkSlots = 4;
// What the ink-status address shows for an ink the record does not hold.
constexpr int kNoLevel = 252;

// The inks a sub-message names: by slot, the ink code the record must
// hold there, the name string and the cartridge kind.
struct InkNameRow {
    int slot;  // -1 ends the table
    WORD inkCode;
    UINT nameId;
    int cartridgeNo;
};
// A name is looked up only when the record's code in the slot equals the row's: slot 0 with code 3
// leads to string 4150 and cartridge kind 2, while slot 0 with code 4 matches no row and adds
// nothing.
const InkNameRow kInkNames[] = {{0, 3, 4150, 2}, {1, 4, 4151, 3}, {2, 5, 4152, 4}, {3, 1, 4153, 0}, {-1, 0, 0, 0}};

// Sub-messages that are templates of the list of inks concerned, and the
// bits that mark ink i.
enum class InkMark { EmptyOrUnknown, ReplaceUnknownOrCheck, WarningLow, WarningOther };
struct SubMessageTemplate {
    int id;
    InkMark mark;
};
const SubMessageTemplate kTemplates[] = {
    {3024, InkMark::EmptyOrUnknown}, {3029, InkMark::EmptyOrUnknown}, {3032, InkMark::EmptyOrUnknown},
    {3047, InkMark::EmptyOrUnknown}, {3026, InkMark::ReplaceUnknownOrCheck}, {3051, InkMark::WarningLow},
    {3052, InkMark::WarningOther},
};
// Every ink's "check" bit: all four inks are then concerned.
constexpr DWORD kAllInksCheck = 0x8888;

// Ink 0 owns the lowest four bits, and the shift brings an ink's own bits to the bottom. With
// inkStateBits 0x0200, ink 2 gives 2 and is marked for EmptyOrUnknown, while ink 1 gives 0x20,
// whose low three bits are clear.
bool IsMarked(InkMark mark, const StatusReplyRecord& record, int ink) {
    const DWORD states = record.inkStateBits >> (4 * ink);
    const DWORD warnings = record.warningBits >> (4 * ink);
    switch (mark) {
        case InkMark::EmptyOrUnknown:
            // The mask 0x7 leaves the check bit out, so that bit counts here only when all four
            // inks have it: 0x8888 marks every ink, 0x0888 marks none.
            return (record.inkStateBits & kAllInksCheck) == kAllInksCheck || (states & 0x7) != 0;
        case InkMark::ReplaceUnknownOrCheck: return (states & 0xE) != 0;
        case InkMark::WarningLow: return (warnings & 0x1) != 0;
        case InkMark::WarningOther: return (warnings & 0x2) != 0;
    }
    return false;
}

struct InkTankRow {
    WORD inkCode;
    int tankType;
};
const InkTankRow kInkTanks[] = {{3, 2}, {4, 3}, {5, 4}, {1, 1}};

enum PercentString {
    kPercentFullFirst = 30650,
    kPercentFirst = 30651,
    kPercentEmptyFirst = 30652,
    kPercentFullSecond = 30653,
    kPercentSecond = 30654,
    kPercentEmptySecond = 30655,
};
// Inclusive limit: a value of exactly 50 already counts as low in PercentMessage.
constexpr int kLowInkValue = 50;

}  // namespace

// The caller may drop its record and rows afterwards, since nothing here points back to them.
// Without a record the copy is zeroed, so Record() and GetStatusJobID() read zeros rather than
// indeterminate memory.
CPrinterStatus::CPrinterStatus(const StatusReplyRecord* record, const StatusClassInfo& row, const StatusViewRow& view,
                               const TroubleDialogInfo& trouble, int callerValue)
    : m_valid(record ? 1 : 0),
      m_row(row),
      m_view(view),
      m_troubleType(trouble.type),
      m_troubleText(trouble.text),
      m_troubleResource(trouble.resource),
      m_utilityParam(trouble.utilityParam),
      m_callerValue(callerValue) {
    CFuncTrace trace(L"CPrinterStatus::CPrinterStatus()");
    if (record)
        m_record = *record;
    else
        memset(&m_record, 0, sizeof m_record);
    trace.Print(L"pStatusClassInfo->pStatusBuff = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(record)));
}

int CPrinterStatus::GetStatusData(StatusReplyRecord* out) const {
    // On 0 the caller's buffer is left as it was.
    if (!m_valid || !out) return 0;
    *out = m_record;
    return 1;
}

DWORD CPrinterStatus::GetStatusJobID() const {
    CFuncTrace trace(L"CPrinterStatus::GetStatusJobID");
    trace.Print(L"Status Reply Job ID = 0x%x\n", static_cast<unsigned>(m_record.jobId));
    return m_record.jobId;
}

DWORD CPrinterStatus::GetTroubleDialogInfo(TroubleDialogInfo* out) const {
    if (out) {
        out->type = m_troubleType;
        out->text = m_troubleText;
        out->resource = m_troubleResource;
        out->utilityParam = m_utilityParam;
    }
    return m_troubleType;
}

int CPrinterStatus::GetSubMessage(CRefString& text, const wchar_t* printerName) const {
    CFuncTrace trace(L"CPrinterStatus::GetSubMessage");
    const SubMessageTemplate* found = nullptr;
    for (const SubMessageTemplate& t : kTemplates)
        if (t.id == m_row.subMessageId) found = &t;
    CRefString loaded;
    // A failed load returns before `text` is touched, so the caller's old text stays in it.
    if (!loaded.LoadString(static_cast<UINT>(m_row.subMessageId))) return 0;
    if (!found) {
        text = loaded;
        return text.GetLength();
    }
    CPrnInkInfoEx names(printerName, nullptr);
    CRefString list;
    for (int ink = 0; ink < kInkSlots; ++ink) {
        if (!IsMarked(found->mark, m_record, ink)) continue;
        for (const InkNameRow* row = kInkNames; row->slot != -1; ++row) {
            if (row->slot != ink || row->inkCode != m_record.inkCodes[ink]) continue;
            const wchar_t* name = names.GetCardridgeTypeNum(printerName, row->nameId, row->cartridgeNo);
            if (name && *name) {
                list += name;
                list += L"\r\n";
            }
            break;
        }
    }
    // The loaded string is the format and takes the whole list as one argument. With no ink marked
    // or named the list is empty, and the message is still built.
    text.Format(loaded, list.GetString());
    trace.Print(L"csSubMsg = %s\n", text.GetString());
    return text.GetLength();
}

int CPrinterStatus::IsEMFSpool(DWORD jobId, const wchar_t* printerName, const wchar_t* portName) {
    CFuncTrace trace(L"CPrinterStatus::IsEMFSpool");
    trace.Print(L"JobID : %d, PrinterName : %s, PortName : %s\n", static_cast<int>(jobId),
                printerName ? printerName : L"", portName ? portName : L"");
    int emf = 0;
    const PrinterOwner printer = OpenPrinterOwned(printerName ? printerName : portName);
    if (printer) {
        BYTE one = 0;
        DWORD needed = 0;
        // A one-byte buffer cannot hold the job, so this call only delivers the needed size, and
        // the second call fills a block of that size. If the size stays 0 or the job has gone by
        // then, the result is 0.
        GetJobW(printer.get(), jobId, 1, &one, 1, &needed);
        std::unique_ptr<BYTE[]> block(needed ? new (std::nothrow) BYTE[needed]() : nullptr);
        if (block && GetJobW(printer.get(), jobId, 1, block.get(), needed, &needed)) {
            const auto* job = reinterpret_cast<const JOB_INFO_1W*>(block.get());
            // pDatatype points into `block`, which must therefore outlive the search below.
            const wchar_t* dataType = job->pDatatype ? job->pDatatype : L"";
            trace.Print(L"DataType : %s\n", dataType);
            emf = wcsstr(dataType, L"EMF") ? 1 : 0;
        }
    }
    trace.Print(L"bEMFSpool : %d\n", emf);
    return emf;
}

void CPrinterStatus::GetInkStatusURL(CRefString& text, const StatusReplyRecord* record, int header) {
    // One snapshot serves the whole address, so header and address come from the same printer even
    // if the shared information changes meanwhile.
    GetInkStatusURL(text, record, header, StatusProfile().printerInfo.Snapshot());
}

void CPrinterStatus::GetInkStatusURL(CRefString& text, const StatusReplyRecord* record, int header,
                                     const PrinterInfoSnapshot& info) {
    CFuncTrace trace(L"CPrinterStatus::GetInkStatusURL");
    text.Empty();
    if (!record) return;
    // Limits the loop to the slots of `levels`; slots the record does not fill keep kNoLevel.
    const int count = record->inkLevelCount < kInkSlots ? record->inkLevelCount : kInkSlots;
    trace.Print(L"iLoop = %d\n", count);
    int levels[kInkSlots] = {kNoLevel, kNoLevel, kNoLevel, kNoLevel};
    for (int i = 0; i < count; ++i) {
        levels[i] = record->inkLevels[i];
        trace.Print(L"pStatus->Ink[%d] = %d\n", i, levels[i]);
    }
    CRefString address;
    if (!GetStatusUrlString(0, info, address)) {
        trace.Print(L"IDS_INKSTATUSURL not found\n");
        return;
    }
    // The header and the address are each formatted once and then joined:
    // a "%" of the model's profile in the header is text, never a
    // conversion of the address's format.
    CRefString formattedHeader;
    CRefString headerTemplate;
    if (header == 1 && GetStatusUrlString(1, info, headerTemplate)) {
        wchar_t modelKey[MAX_PATH] = {};
        GetPrivateProfileStringW(info.modelId, L"IOURLMDL", L"", modelKey, MAX_PATH, info.profile);
        int nation = StatusProfile().isNT ? GetNationCode() : 0;
        // -1 from GetNationCode is replaced, so the header gets 0 as its nation, the same as when
        // isNT is not set.
        if (nation == -1) nation = 0;
        formattedHeader.Format(headerTemplate, modelKey, nation);
        trace.Print(L"InkStatusURL(header) = %s\n", (formattedHeader + address).GetString());
    }
    wchar_t levelText[kInkSlots][16];
    for (int i = 0; i < kInkSlots; ++i) {
        // Levels from 252 up read as not available. A record with two levels, 80 and 255, gives
        // "80", "NA", "NA", "NA".
        if (levels[i] >= kNoLevel)
            wcscpy(levelText[i], L"NA");
        else
            swprintf(levelText[i], 16, L"%d", levels[i]);
    }
    CRefString formattedAddress;
    // The first argument is the fixed slot count 4, not the record's own count, followed by the
    // four levels and two constant "NA". The profile's format must take them in this order and
    // with these types.
    formattedAddress.Format(address, kInkSlots, levelText[0], levelText[1], levelText[2], levelText[3], L"NA", L"NA");
    text = formattedHeader + formattedAddress;
    trace.Print(L"InkStatusURL = %s\n", text.GetString());
}

int MapInkTankType(WORD inkCode) {
    for (const InkTankRow& row : kInkTanks)
        if (row.inkCode == inkCode) return row.tankType;
    return 0;
}

// The smaller percentage decides, the first one on a tie, and also selects its own group of
// strings. With one ink value at 50 or below, 30 and 70 give string 30651 with 30, 80 and 0 give
// 30655, and 100 twice gives 30650. The text stays empty when no ink is low or either percentage
// is -1.
CRefString PercentMessage(const PercentMessageView& view, int first, int second) {
    bool low = false;
    for (int i = 0; i < view.inkCount && view.inkValues; ++i) low = low || view.inkValues[i] <= kLowInkValue;
    CRefString text;
    if (!low || first == -1 || second == -1) return text;
    const bool byFirst = first <= second;
    const int value = byFirst ? first : second;
    if (value >= 100)
        text.LoadString(byFirst ? kPercentFullFirst : kPercentFullSecond);
    else if (value >= 1)
        text.FormatResource(byFirst ? kPercentFirst : kPercentSecond, value);
    else
        text.LoadString(byFirst ? kPercentEmptyFirst : kPercentEmptySecond);
    return text;
}

void SetPercentMessage(const PercentMessageView& view, int first, int second) {
    CRefString text = PercentMessage(view, first, second);
    // An empty text is set as well, which clears a message shown earlier.
    if (view.messageWindow) SetWindowTextW(view.messageWindow, text);
}
