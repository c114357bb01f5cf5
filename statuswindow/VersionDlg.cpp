/*
 * Collects version texts for one printer and shows them line by line in a modeless dialog. All the
 * work happens in OnInitDialog, which reads the printer's profile file, the version resources of
 * program files and the registry, using the dialog's own m_printer. ReadProductVersion serves the
 * lines that come from files, while CommLibraryVersion decides whether the communication line
 * shows and what it says. A source that cannot be read leaves its line's text as the template has
 * it. The window is shown only after the lines are settled.
 */
#include "VersionDlg.h"

#include <cwchar>

#include "StatusWindowIds.h"
#include "base/Owners.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/WaitDlg.h"

namespace {

constexpr wchar_t kVersionPrefix[] = L"Ver. ";
constexpr wchar_t kNotAvailable[] = L"N/A";
constexpr wchar_t kDefaultLibrary[] = L"VQAPI.DLL";
constexpr int kSubBlockChars = 80;

bool Named(const wchar_t* name, const wchar_t* library) { return _wcsicmp(name, library) == 0; }

// The module holding this code: the status library itself.
HMODULE OwnModule() {
    HMODULE module = nullptr;
    // The address of a function in this code identifies its module, whatever file name it was
    // loaded under. The reference count is left alone, so the handle must not be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const wchar_t*>(&OwnModule), &module);
    return module;
}

// A driver value of the emulated machine-wide key.
CRefString DriverText(const wchar_t* driverName, const wchar_t* printerName, const wchar_t* value) {
    // A printer name selects that printer's own value; without one the value is looked up by
    // driver name. DriverNumber chooses the same way.
    CDatReader reader;
    const CRefString key = QtmDriverKey(driverName);
    return HasText(printerName) ? reader.GetPrivateRegString(printerName, key, value)
                                : reader.GetPrivateRegStringByDriver(driverName, key, value);
}

LONG DriverNumber(const wchar_t* driverName, const wchar_t* printerName, const wchar_t* value) {
    CDatReader reader;
    const CRefString key = QtmDriverKey(driverName);
    return HasText(printerName) ? reader.GetPrivateRegDword(printerName, key, value)
                                : reader.GetPrivateRegDwordByDriver(driverName, key, value);
}

// A text read at most MAX_PATH characters long.
CRefString Bounded(const CRefString& text) { return text.GetLength() < MAX_PATH ? text : CRefString(); }

}  // namespace

// Reads the version through the first language and code page pair that the file lists. The buffer
// is emptied first and 1 is returned only after a complete copy, so a failure at any step leaves
// an empty text and 0.
int ReadProductVersion(const wchar_t* file, wchar_t* out) {
    if (!out) return 0;
    out[0] = 0;
    if (!HasText(file)) return 0;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) return 0;
    HGLOBAL block = GlobalAlloc(GPTR, size);
    if (!block) return 0;
    int result = 0;
    void* data = reinterpret_cast<void*>(block);
    WORD* translation = nullptr;
    UINT length = 0;
    // For the translation table the length counts bytes, and one pair of WORDs is needed before
    // translation[0] and [1] may be read.
    if (GetFileVersionInfoW(file, 0, size, data) &&
        VerQueryValueW(data, L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
        translation && length >= 2 * sizeof(WORD)) {
        // One element longer than the print may fill, and zeroed, so the path is terminated even
        // when it fills up. The pair 0x0409, 0x04B0 gives the block name 040904B0.
        wchar_t path[kSubBlockChars + 1] = {};
        const int written = _snwprintf(path, kSubBlockChars, L"\\StringFileInfo\\%s%04X%04X\\ProductVersion", L"",
                                       translation[0], translation[1]);
        wchar_t* version = nullptr;
        UINT characters = 0;
        if (written > 0 && written < kSubBlockChars &&
            VerQueryValueW(data, path, reinterpret_cast<void**>(&version), &characters) && version) {
            // The reported length may include the terminating zero, so the text is measured within
            // it. A count of MAX_PATH or more would leave no room for the zero and is refused
            // rather than cut.
            const size_t count = wcsnlen(version, characters);
            if (count < MAX_PATH) {
                wmemcpy(out, version, count);
                out[count] = 0;
                result = 1;
            }
        }
    }
    // The version pointer points into this block, so it can be freed only after the copy.
    GlobalFree(block);
    return result;
}

CVersionDlg::CVersionDlg(const PrinterInfoSnapshot& printer, HWND owner)
    : CModelessDialog(kVersionTemplate), m_printer(printer) {
    m_hWndOwner = owner;
}

// The nine ids run without a gap from kVersionProfile, and ShowVersion relies on it: kVersionComm,
// 292, is m_items[3]. A new item has to continue the run.
void CVersionDlg::PreInitDialog(HWND window, WPARAM, LPARAM) {
    for (int i = 0; i < kVersionItems; ++i) m_items[i].m_hWnd = GetDlgItem(window, kVersionProfile + i);
}

INT_PTR CVersionDlg::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_CLOSE: EndRun(IDCANCEL); return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) EndRun(IDOK);
            return FALSE;
        default: return FALSE;
    }
}

void CVersionDlg::ShowVersion(int item, const wchar_t* version) const {
    SetWindowTextW(m_items[item - kVersionProfile].m_hWnd, (CRefString(kVersionPrefix) + version));
}

// Level 3 hides the line, levels 1 and 2 show it, and level 4 or above depends on the agent type.
// At level 0 the library name decides instead. The returned shown flag is the final answer:
// m_showCommVersion can be TRUE while shown is false, for instance when the registry key does not
// open.
CVersionDlg::CommVersion CVersionDlg::CommLibraryVersion(const wchar_t* driverName, const wchar_t* printerName,
                                                         const wchar_t* libraryName) {
    CFuncTrace trace(L"CVersionDlg::CommLibraryVersion");
    const DWORD level = GetVqApiVersion(driverName, printerName);
    const bool fourth = level >= 4 || (level == 0 && Named(libraryName, L"VQAPI4.DLL"));
    // Bounded turns a text of MAX_PATH characters or more into an empty one, so an overlong name
    // counts as not set.
    const bool addNetwork = !Bounded(DriverText(driverName, printerName, L"ADDNETWORK_NAME")).IsEmpty();
    m_showCommVersion = FALSE;
    bool goOn;
    if (level == 3) {
        goOn = false;
    } else if (level == 1 || level == 2) {
        goOn = true;
        m_showCommVersion = TRUE;
    } else if (fourth) {
        const LONG agentType = DriverNumber(driverName, printerName, L"SAgentType");
        // With an agent type other than 0 and -1 the line depends on ADDNETWORK_NAME.
        // m_showCommVersion stays FALSE then, so a missing base version hides the line further
        // down.
        if (agentType != 0 && agentType != -1) {
            goOn = addNetwork;
        } else {
            goOn = true;
            m_showCommVersion = TRUE;
        }
    } else {
        // Level 0: the third generation has no version line.
        goOn = !Named(libraryName, L"VQAPI3.DLL");
        m_showCommVersion = goOn;
    }
    CommVersion result{false, CRefString()};
    if (!goOn) return result;
    QzkapaRegKeyWrapper info(kVqApiInfoKey);
    if (!info.IsOpen()) return result;
    CRefString base = Bounded(info.QueryString(L"VQAPIVersion"));
    if (base.IsEmpty()) base = Bounded(info.QueryString(L"Version"));
    // When m_showCommVersion is TRUE the line goes on even without a base version, and may end up
    // shown with an empty text.
    if (base.IsEmpty() && !m_showCommVersion) return result;
    // Levels without a value of their own, such as 1, use the base version alone.
    const wchar_t* further = fourth                                                            ? L"VQAPI4Version"
                             : (level == 2 || (level == 0 && Named(libraryName, L"VQAPI2.DLL"))) ? L"VQAPI2Version"
                                                                                                : nullptr;
    if (!further) {
        result.text = base;
    } else {
        // With "4.1" here and a base of "2.0", the text is "4.1 / 2.0" if an added network name is
        // set and "4.1" if not. When this value is missing, the base stands in only if that name
        // is set.
        const CRefString x = Bounded(info.QueryString(further));
        if (!x.IsEmpty())
            result.text = addNetwork && !base.IsEmpty() ? x + L" / " + base : x;
        else
            result.text = addNetwork ? base : x;
    }
    trace.Print(L"level %d, version \"%s\"", static_cast<int>(level), result.text.GetString());
    result.shown = true;
    return result;
}

BOOL CVersionDlg::OnInitDialog() {
    CFuncTrace trace(L"CVersionDlg::OnInitDialog");
    const PrinterInfoSnapshot& info = m_printer;
    wchar_t text[MAX_PATH] = {};

    wchar_t profile[MAX_PATH] = {};
    if (GetProfileFileName(profile, MAX_PATH, info.driverName, info.modelId, info.printerName) &&
        FileExists(profile)) {
        // The model id is the section name. The default doubles as the mark for a missing entry,
        // so that "N/A" is not shown as a version.
        GetPrivateProfileStringW(info.modelId, L"VXWVER", kNotAvailable, text, MAX_PATH, profile);
        if (wcscmp(text, kNotAvailable) != 0) ShowVersion(kVersionProfile, text);
    }

    wchar_t program[MAX_PATH] = {};
    if (GetDriverFilePath(program, MAX_PATH, L"QZ_SENV", L"QZSRUN01.EXE", info.driverName, info.modelId,
                          info.printerName) &&
        ReadProductVersion(program, text))
        ShowVersion(kVersionStatusProgram, text);

    wchar_t library[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(OwnModule(), library, MAX_PATH);
    // A length of MAX_PATH means the path was cut, and a cut path would name another file or none.
    if (length > 0 && length < MAX_PATH && ReadProductVersion(library, text)) ShowVersion(kVersionStatusLibrary, text);

    CRefString name = Bounded(DriverText(info.driverName, info.printerName, L"VQAPI32"));
    if (name.IsEmpty()) name = kDefaultLibrary;

    const CommVersion comm = CommLibraryVersion(info.driverName, info.printerName, name);
    // A line can be shown with no text; it then keeps what the template put there.
    if (!comm.text.IsEmpty()) ShowVersion(kVersionComm, comm.text);
    for (int id : {kVersionComm, kVersionCommLabel}) ShowWindow(GetDlgItem(m_hWnd, id), comm.shown ? SW_SHOW : SW_HIDE);

    if (Named(name, L"VQAPI3.DLL")) {
        for (int id : {kVersionFurther, kVersionFurtherLabel}) ShowWindow(GetDlgItem(m_hWnd, id), SW_HIDE);
    } else {
        wchar_t further[MAX_PATH] = {};
        if (GetDriverFilePath(further, MAX_PATH, L"QZ_SRCV", L"", info.driverName, info.modelId, info.printerName) &&
            ReadProductVersion(further, text))
            ShowVersion(kVersionFurther, text);
    }

    bool notice = false;
    if (Named(name, kDefaultLibrary)) {
        const ModuleOwner vqapi(LoadPackageLibrary(kDefaultLibrary));
        // The notice appears only if the default library loads and lacks this export. If it cannot
        // be loaded at all, the notice stays hidden.
        if (vqapi) notice = GetProcAddress(vqapi.get(), "VQGetEnvInfo") == nullptr;
    }
    for (int id : {kVersionNotice1, kVersionNotice2}) ShowWindow(GetDlgItem(m_hWnd, id), notice ? SW_SHOW : SW_HIDE);
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}
