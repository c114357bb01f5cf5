/*
 * Builds cartridge names and labels from two sources: a string resource gives the name, and the
 * InkInfo section of the printer's driver data file gives the type text. CPrnInkInfo reads and
 * joins the two for an ink kind, while CPrnInkInfoEx keeps one printer name and finds the kind by
 * slot in fixed tables. A failed read leaves the output buffer empty. A joined name stays in the
 * object, which frees it on the next successful join or on destruction.
 */
#include "PrnInkInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/StatusHelpers.h"
#include <cwchar>
#include <new>

namespace {

// The position is the kind number, so the order must stay: kind 2 reads the key CY in the data
// file.
const wchar_t* const kKindKeys[] = {L"BK", L"CL", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY",
                                    L"PK", L"LK", L"MK", L"RD", L"BL", L"LLK", L"CB", L"OR"};
constexpr int kKindCount = static_cast<int>(sizeof(kKindKeys) / sizeof(kKindKeys[0]));

// Room of a joined name, terminator included.
constexpr int kJoinedNameChars = 259;
// The characters of a type text that are read; the rest is dropped.
constexpr int kTypeTextLimit = 126;

struct InkNameRow {
    UINT nameId;
    int kind;
    WORD colourCode;
    int slot;  // -1 ends a table
};

// Slot 0 pairs name string 30665 with kind 2, thus key CY. Lookups stop at slot -1, so the table
// must end with such a row.
const InkNameRow kCartridgeNames[] = {
    {30665, 2, 3, 0}, {30666, 3, 4, 1}, {30667, 4, 5, 2}, {30668, 0, 1, 3}, {0, 0, 0, -1},
};
// The name ids of this table are not used: the label is the type text.
const InkNameRow kVerticalLabels[] = {
    {31400, 2, 3, 0}, {31401, 3, 4, 1}, {31402, 4, 5, 2}, {31403, 0, 1, 3}, {0, 0, 0, -1},
};

}  // namespace

CPrnInkInfo::~CPrnInkInfo() { delete[] m_lastText; }

const wchar_t* CPrnInkInfo::KindKey(int kind) { return kind >= 0 && kind < kKindCount ? kKindKeys[kind] : nullptr; }

HMODULE CPrnInkInfo::NameModule() const { return m_module ? m_module : CRefString::GetResourceModule(); }

bool CPrnInkInfo::GetVifInkInfo(const wchar_t* printerName, int kind, wchar_t* out, int size) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    const wchar_t* key = KindKey(kind);
    if (!key || !HasText(printerName)) return false;
    DriverFiles files;
    if (!GetDriverFilesByPrinter(printerName, files) || files.dataFile.IsEmpty()) return false;
    CFuncTrace trace(L"CPrnInkInfo::GetVifInkInfo");
    trace.Print(L"Vif Name = %s\n", files.dataFile.GetString());
    // A longer text is cut to its first kTypeTextLimit characters.
    wchar_t text[kTypeTextLimit + 1] = {};
    DWORD length = GetPrivateProfileStringW(L"InkInfo", key, L"", text, kTypeTextLimit + 1, files.dataFile);
    // A missing or empty key counts as failure, and so does a text without room for its
    // terminator: with size 10, nine characters pass and ten do not.
    if (length == 0 || length > kTypeTextLimit || static_cast<int>(length) >= size) return false;
    wmemcpy(out, text, length + 1);
    return true;
}

BOOL CPrnInkInfo::GetCardridgeTypeName(UINT nameId, wchar_t* out) {
    CFuncTrace trace(L"CPrnInkInfo::GetCardridgeTypeName");
    if (!out) return FALSE;
    out[0] = 0;
    HMODULE module = NameModule();
    trace.Print(L"hInst = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(module)));
    return LoadStringW(module, nameId, out, kCartridgeNameChars) > 0;
}

// The returned text belongs to this object; a later successful call replaces it, so a caller that
// needs it longer must copy it.
const wchar_t* CPrnInkInfo::GetCardridgeTypeNum(const wchar_t* printerName, UINT nameId, int kind) {
    CFuncTrace trace(L"CPrnInkInfo::GetCardridgeTypeNum");
    trace.Print(L"PrinterName = %s, NameId = %u, Kind = %d\n", printerName ? printerName : L"", nameId, kind);
    if (!HasText(printerName)) return nullptr;
    wchar_t type[kCartridgeNameChars] = {};
    wchar_t name[kCartridgeNameChars] = {};
    GetVifInkInfo(printerName, kind, type, kCartridgeNameChars);
    GetCardridgeTypeName(nameId, name);
    trace.Print(L"acCardridgeName = %s\n", name);
    trace.Print(L"acCardridgeType = %s\n", type);
    // The results of the two reads are not checked: each leaves its buffer empty on failure, and a
    // joined name needs both parts.
    if (!name[0] || !type[0]) return nullptr;
    wchar_t* joined = new (std::nothrow) wchar_t[kJoinedNameChars];
    if (!joined) return nullptr;
    // Both parts hold at most 126 characters: they always fit together.
    _snwprintf(joined, kJoinedNameChars, L"%s%s", name, type);
    joined[kJoinedNameChars - 1] = 0;
    // The old text is freed only once the new one is ready, so a failed call leaves the earlier
    // pointer valid.
    delete[] m_lastText;
    m_lastText = joined;
    return m_lastText;
}

BOOL CPrnInkInfo::GetVifInkInfoVertical(const wchar_t* printerName, int kind, wchar_t* out) {
    CFuncTrace trace(L"CPrnInkInfo::GetVifInkInfoVertical");
    trace.Print(L"PrinterName = %s, Kind = %d\n", printerName ? printerName : L"", kind);
    if (!out) return FALSE;
    out[0] = 0;
    wchar_t type[kVerticalTypeChars] = {};
    if (!GetVifInkInfo(printerName, kind, type, kVerticalTypeChars)) return FALSE;
    // Each "/" becomes a carriage return and a line feed; the label must
    // still fit the caller's buffer.
    wchar_t label[kVerticalTypeChars];
    int length = 0;
    for (const wchar_t* c = type; *c; ++c) {
        int needed = *c == L'/' ? 2 : 1;
        // The comparison with >= keeps one place for the terminator. A/B needs four characters,
        // and because label is local, giving up here leaves out empty.
        if (length + needed >= kVerticalTypeChars) return FALSE;
        if (*c == L'/') {
            label[length++] = L'\r';
            label[length++] = L'\n';
        } else {
            label[length++] = *c;
        }
    }
    label[length] = 0;
    wmemcpy(out, label, static_cast<size_t>(length) + 1);
    trace.Print(L"lpCardridgeType = %s\n", out);
    return TRUE;
}

CPrnInkInfoEx::CPrnInkInfoEx(const wchar_t* printerName, HMODULE module)
    : CPrnInkInfo(module), m_printerName(printerName ? printerName : L"") {}

// True means the slot is in the table, even if no text was found; name is then empty.
bool CPrnInkInfoEx::GetCartridgeName(int slot, CRefString& name) {
    for (const InkNameRow* row = kCartridgeNames; row->slot != -1; ++row) {
        if (row->slot != slot) continue;
        const wchar_t* text = GetCardridgeTypeNum(m_printerName, row->nameId, row->kind);
        name = text ? text : L"";
        return true;
    }
    return false;
}

// Slot and colour code must both match one row: slot 0 with code 3 is found, slot 0 with code 4
// gives false.
bool CPrnInkInfoEx::GetVerticalInkName(WORD colourCode, int slot, CRefString& name) {
    for (const InkNameRow* row = kVerticalLabels; row->slot != -1; ++row) {
        if (row->slot != slot || row->colourCode != colourCode) continue;
        wchar_t label[kVerticalTypeChars];
        name = GetVifInkInfoVertical(m_printerName, row->kind, label) ? label : L"";
        return true;
    }
    return false;
}
