/*
 * Reads a driver's ordering settings and starts its order program with the current ink levels. The
 * constructor finds the program, enables ordering when the driver has an "InkTankType" value and
 * loads the thresholds. InitOrderLevels seeds the printer's registry values from those thresholds,
 * and CallInkOrder turns the threshold it is given into a mode, writes the argument file and
 * starts the program. CheckPopupState tells by a mutex whether the program's pop-up is already
 * there.
 */
#include "InkOrder.h"

#include "ArgumentNames.h"
#include "base/Owners.h"
#include "printerstatus/PrinterStatus.h"
#include "statuscore/ArgFile.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"

namespace {

// The longest path that still fits MAX_PATH together with its terminator.
constexpr int kPathChars = MAX_PATH - 1;
constexpr int kOrderInks = 4;
// "BorderLine" is read into 260 bytes.
constexpr DWORD kBorderLineBytes = 260;
const wchar_t* const kLevelValues[kThresholdCount] = {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3",
                                                      L"InkOrderLevel_4"};

}  // namespace

// Text without a backslash comes back whole, and text that ends in one gives an empty string.
CRefString LastPathPart(const wchar_t* path) {
    CRefString text(path ? path : L"");
    const int slash = text.ReverseFind(L'\\');
    return slash >= 0 ? text.Mid(slash + 1) : text;
}

// "Printer1" and "order.exe" give "/P Printer1/M order.exe". CheckPopupState passes only last path
// parts, which keeps backslashes out of the mutex name.
CRefString OrderPopupMutexName(const wchar_t* keyPart, const wchar_t* programName) {
    CRefString name;
    name.Format(L"/P %s/M %s", keyPart ? keyPart : L"", programName ? programName : L"");
    return name;
}

CInkOrder::CInkOrder(const PrinterInfoSnapshot& printer) : m_printer(printer) {
    const PrinterInfoSnapshot& info = m_printer;
    CDatReader reader;
    m_orderProgram = reader.GetPrivateRegString(info.printerName, QtmDriverKey(info.driverName), L"DepExe");
    // The tank type alone enables ordering; a missing program does not prevent it, and
    // CallInkOrder deals with that case separately.
    if (GetInkOrderValue(L"InkTankType", info.driverName, m_inkTankType)) m_orderEnabled = TRUE;
    GetBorderLine(info.driverName);
}

CRefString ReadInkOrderValue(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* valueName) {
    const CRefString path = QtmDriverKey(driverName) + L"\\InkOrder";
    // A path that is too long gives the same empty result as a missing value, so callers cannot
    // tell the two apart.
    if (path.GetLength() > kPathChars) return CRefString();
    CDatReader reader;
    return reader.GetPrivateRegString(printerName, path, valueName);
}

// The text is overwritten in either case and is empty after FALSE.
BOOL CInkOrder::GetInkOrderValue(const wchar_t* valueName, const wchar_t* driverName, CRefString& text) {
    text = ReadInkOrderValue(m_printer.printerName, driverName, valueName);
    return !text.IsEmpty();
}

void CInkOrder::GetBorderLine(const wchar_t* driverName) {
    COrderingKey key(driverName);
    // When the key does not open, the thresholds keep the values they had.
    if (!key.IsOpen()) return;
    ParseBorderLine(key.Text(L"BorderLine", kBorderLineBytes), m_thresholds);
}

BOOL CInkOrder::InitOrderLevels(const wchar_t* keyPath) {
    // Reads the thresholds again, so the values seeded below follow the driver's settings as they
    // are now and not as they were at construction.
    GetBorderLine(m_printer.driverName);
    RegKeyWrapper key(HKEY_CURRENT_USER, keyPath, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return FALSE;
    // Only missing values are written, each with the first threshold; levels already stored for
    // the printer stay as they are.
    for (const wchar_t* name : kLevelValues)
        if (key.QueryDwordOrNone(name) == static_cast<DWORD>(-1))
            key.SetDword(name, static_cast<DWORD>(m_thresholds[0]));
    return TRUE;
}

// Writes 0 to "InkOrderDisable", whatever the method's name suggests, and touches the registry
// only while ordering is enabled.
void CInkOrder::SetDisableState(const wchar_t* keyPath) {
    CFuncTrace trace(L"CInkOrder::SetDisableState");
    if (!m_orderEnabled) return;
    RegKeyWrapper key(HKEY_CURRENT_USER, keyPath, FALSE, KEY_ALL_ACCESS);
    trace.Print(L"Key = %s\n", keyPath ? keyPath : L"");
    if (key.IsOpen()) key.SetDword(L"InkOrderDisable", 0);
}

BOOL CInkOrder::CheckPopupState(const wchar_t* keyPath) {
    CFuncTrace trace(L"CInkOrder::CheckPopupState");
    if (m_orderProgram.IsEmpty()) return FALSE;
    const CRefString keyPart = LastPathPart(keyPath);
    const CRefString programName = LastPathPart(m_orderProgram);
    if (keyPart.GetLength() > kPathChars || programName.GetLength() > kPathChars ||
        m_orderProgram.GetLength() > kPathChars)
        return FALSE;
    const CRefString name = OrderPopupMutexName(keyPart, programName);
    trace.Print(L"Key = %s, Mutex = %s\n", keyPath ? keyPath : L"", name.GetString());
    // Only the existence of the mutex matters; the handle is not kept.
    return HandleOwner(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name)) ? TRUE : FALSE;
}

// Builds the text of the argument file. The names go between quotation marks unchecked, so the
// caller must have refused names that contain one.
CRefString CInkOrder::OrderArguments(const wchar_t* mode, const wchar_t* printerName, const wchar_t* driverName,
                                     const wchar_t* modelId, const wchar_t* portName,
                                     const StatusReplyRecord& record) {
    // A null pointer must not reach "%s", so it becomes an empty text.
    auto safe = [](const wchar_t* text) { return text ? text : L""; };
    CRefString levels, colours, codes;
    // The three lists stay in step, one entry per ink and at most four. Levels are written in
    // hexadecimal and codes in decimal: levels of 100 and 10 give "640A".
    for (int i = 0; i < record.inkLevelCount && i < kOrderInks; ++i) {
        CRefString part;
        part.Format(L"%02X", record.inkLevels[i]);
        levels += part;
        part.Format(L"%02d", MapInkTankType(record.inkCodes[i]));
        colours += part;
        part.Format(L"%02d", record.inkCodes[i]);
        codes += part;
    }
    CRefString text;
    text.Format(L" /A\n /T \"%s\"\n /P \"%s\"\n /D \"%s\"\n /M \"%s\"\n /O \"%s\"\n/L \"%s\"\n/N \"%s\"\n/IC \"%s\"\n",
                safe(mode), safe(printerName), safe(driverName), safe(modelId), safe(portName), levels.GetString(),
                colours.GetString(), codes.GetString());
    return text;
}

BOOL CInkOrder::CallInkOrder(const StatusReplyRecord& record, int threshold) {
    CFuncTrace trace(L"CInkOrder::CallInkOrder");
    if (!m_orderEnabled) return FALSE;
    // Without a program there is nothing to start, and that counts as success, unlike ordering
    // being disabled.
    if (m_orderProgram.IsEmpty()) return TRUE;
    const wchar_t* mode = L"";
    // The loop does not stop at a match, so the last of several equal thresholds decides: with 30,
    // 20, 20 and 5, a threshold of 20 takes the mode of index 2. Without a match the mode stays
    // empty.
    for (int i = 0; i < kThresholdCount; ++i)
        if (m_thresholds[i] == threshold) mode = AutoModeName(i);
    // A bare name would be looked for in the current folder and the path.
    if (!IsFullPath(m_orderProgram)) {
        trace.Print(L"DepExe is no full path : %s\n", m_orderProgram.GetString());
        return FALSE;
    }
    const PrinterInfoSnapshot& info = m_printer;
    // The program reads each name up to the next quotation mark: one in a
    // name would end it early and make its rest switches.
    if (RefusedForQuote({info.printerName, info.driverName, info.modelId, info.portName}, trace)) return FALSE;
    const CRefString text =
        OrderArguments(mode, info.printerName, info.driverName, info.modelId, info.portName, record);
    TempParamFile file;
    DWORD written = 0;
    // The size counts the terminator as well, so the file ends with a null character.
    if (!file.Write(text.GetString(), static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t)), &written))
        return FALSE;
    CRefString arguments;
    arguments.Format(L"/FU \"%s\"", file.GetFileName());
    trace.Print(L"CmdLine = %s %s\n", m_orderProgram.GetString(), arguments.GetString());
    if (!RunProgram(m_orderProgram, arguments)) {
        // The file is removed only when the start failed; after a successful start it has to stay,
        // because the program is given its name.
        file.Delete();
        return FALSE;
    }
    return TRUE;
}

CRefString GetCustomBtnWhereToBuy(const wchar_t* driverName) {
    COrderingKey key(driverName);
    // A missing key gives an empty text rather than an error.
    return key.IsOpen() ? key.Text(L"Custom_BtnWhereToBuy") : CRefString();
}
