/*
 * Starts an outside program for one printer and ink, handing it the arguments in a temporary file.
 * InkMonitorExec passes a series of gates, namely the pop-up's mutex, the ink's registry values
 * through PopupCheck, a full program path and a complete set of arguments. Only a successful start
 * writes the "Popup" value, which PopupCheck reads on the next call, so the memory of what was
 * shown outlives this object.
 */
#include "InkMonitor.h"

#include <cwchar>

#include "ArgumentNames.h"
#include "base/Owners.h"
#include "statuscore/ArgFile.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"

namespace {

// The order of the two values matters to PopupCheck. After a start for "L" the value is 1, which
// refuses another "L" but lets "E" through; after "E" it is 2 and refuses both.
constexpr DWORD kShownLow = 1;
constexpr DWORD kShownEnd = 2;

// A mutex that exists but denies the requested access also counts as not open.
bool IsMutexOpen(const wchar_t* name) { return static_cast<bool>(HandleOwner(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name))); }

// One line of the argument file: a required value ends the text when
// empty, and so does one with a quotation mark, which the program would
// take as the value's end.
bool AddLine(CRefString& text, const wchar_t* format, const CRefString& value, CFuncTrace& trace,
             const wchar_t* missing) {
    if (value.IsEmpty()) {
        trace.Print(L"%s\n", missing);
        return false;
    }
    if (RefusedForQuote({value}, trace)) return false;
    CRefString line;
    line.Format(format, value.GetString());
    text += line;
    return true;
}

}  // namespace

// Needed because Windows gives a backslash in a mutex name a meaning of its own, as the end of a
// namespace prefix. A name such as \\srv\ink becomes //srv/ink.
CRefString ReplaceBackslashes(const wchar_t* text) {
    CRefString copy(text ? text : L"");
    const int length = copy.GetLength();
    if (length == 0) return copy;
    wchar_t* chars = copy.GetBuffer(length);
    if (!chars) return copy;
    for (int i = 0; i < length; ++i)
        if (chars[i] == L'\\') chars[i] = L'/';
    copy.ReleaseBuffer();
    return copy;
}

CRefString InkMutexName(const wchar_t* printerName, const wchar_t* inkText) {
    return ReplaceBackslashes(printerName) + (inkText ? inkText : L"");
}

CRefString PopupInkKeyPath(const wchar_t* monitoringKey, const wchar_t* inkText) {
    CRefString path;
    path.Format(L"%s\\IC_JP\\PopupInk%s", monitoringKey ? monitoringKey : L"", inkText ? inkText : L"");
    return path;
}

// Pads to two digits: 3 gives "03", 12 gives "12". The mutex name, the registry key and the
// argument file all use this text.
CRefString InkIndexText(DWORD inkIndex) {
    CRefString text;
    text.Format(L"%.2u", static_cast<unsigned>(inkIndex));
    return text;
}

BOOL CInkMonitor::PopupCheck(const CRefString& printerName, const CRefString& kind, DWORD inkIndex) {
    if (printerName.IsEmpty()) return FALSE;
    const CRefString keyPath = PopupInkKeyPath(m_monitoringKey, InkIndexText(inkIndex));
    RegKeyWrapper key(HKEY_CURRENT_USER, keyPath, FALSE, KEY_READ);
    // The key is not created here: an ink without one gets no pop-up.
    if (!key.IsOpen()) return FALSE;
    if (key.QueryDword(L"IsPopup", 0) != 0) return FALSE;
    // An empty kind passes this check, but InkMonitorExec still refuses it when it builds the
    // argument lines.
    if (kind.IsEmpty()) return TRUE;
    const DWORD shown = key.QueryDword(L"Popup", 0);
    if (wcscmp(kind, L"L") == 0 && shown != 0) return FALSE;
    if (wcscmp(kind, L"E") == 0 && shown > kShownLow) return FALSE;
    return TRUE;
}

BOOL CInkMonitor::InkMonitorExec(const CRefString& printerName, const CRefString& driverName,
                                 const CRefString& portName, const CRefString& modelId, const CRefString& kind,
                                 DWORD inkIndex) {
    CFuncTrace trace(L"CInkMonitor::InkMonitorExec");
    // Set before the checks, so it names the ink of a refused call too.
    m_inkIndex = inkIndex;
    const CRefString index = InkIndexText(inkIndex);
    if (IsMutexOpen(InkMutexName(printerName, index))) {
        trace.Print(L"Mutex Find\n");
        return FALSE;
    }
    if (!PopupCheck(printerName, kind, inkIndex)) {
        trace.Print(L"PopupCheck FALSE\n");
        return FALSE;
    }
    CDatReader reader;
    const CRefString program = reader.GetPrivateRegString(printerName, QtmDriverKey(driverName), L"INKMONITOR_NAME");
    trace.Print(L"INKMONITOR_NAME = %s\n", program.GetString());
    // A bare name would be looked for in the current folder and the path.
    if (!IsFullPath(program)) {
        trace.Print(L"INKMONITOR_NAME is no full path\n");
        return FALSE;
    }

    CRefString text(L"/PPOP\n");
    // The chain stops at the first value that is missing or refused, before any file has been
    // written.
    if (!AddLine(text, L" /p\"%s\"\n", printerName, trace, L"Printer Name don't find") ||
        !AddLine(text, L" /d\"%s\"\n", driverName, trace, L"Driver Name don't find") ||
        !AddLine(text, L" /o\"%s\"\n", portName, trace, L"Port Name don't find") ||
        !AddLine(text, L" /m\"%s\"\n", modelId, trace, L"ModelID Name don't find") ||
        !AddLine(text, L" /PS \"%s\"\n", kind, trace, L"Kind don't find"))
        return FALSE;
    // The index is made of digits only, so it needs neither the empty check nor the quotation mark
    // check of AddLine.
    CRefString indexLine;
    indexLine.Format(L" /X \"%s\"\n", index.GetString());
    text += indexLine;

    TempParamFile file;
    DWORD written = 0;
    // The terminator is written too: six characters give (6 + 1) * 2 = 14 bytes.
    const DWORD bytes = static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t));
    if (!file.Write(text.GetString(), bytes, &written)) return FALSE;
    CRefString arguments;
    arguments.Format(L"/FU \"%s\"", file.GetFileName());
    trace.Print(L"CmdLine = %s %s\n", program.GetString(), arguments.GetString());
    if (!RunProgram(program, arguments)) {
        // No program took the file over, so it has to be removed here.
        file.Delete();
        return FALSE;
    }
    const CRefString keyPath = PopupInkKeyPath(m_monitoringKey, index);
    RegKeyWrapper key(HKEY_CURRENT_USER, keyPath, FALSE, KEY_ALL_ACCESS);
    // Recorded only after the start, so a failed start can be tried again on the next call. A key
    // that does not open does not turn the result into a failure.
    if (key.IsOpen()) key.SetDword(L"Popup", wcscmp(kind, L"L") == 0 ? kShownLow : kShownEnd);
    // The started program reads the file and disposes of it.
    return TRUE;
}
