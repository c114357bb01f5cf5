/*
 * Sets up a complete simulated printer for tests of the status window and reads back what its
 * dialogs show. SetUp writes the model profile and setup data, records the printer, scripts its
 * replies and makes two resource libraries current; TearDown puts the earlier modules back. Status
 * objects come from m_info, which needs the profile path that SetUp gives it last. LayoutHost
 * opens a real dialog around a CDialogView, so a test can pump messages with PumpUntil and then
 * query items by id.
 */
#include "WindowTestSupport.h"

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "statuscore/BaseInfo.h"
#include "statusui/Pictures.h"

namespace {

// Each wide character is cut to one char, which keeps plain ASCII names such as the library names
// intact.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

bool Japanese() { return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_JAPANESE; }

const wchar_t* ByLanguage(const wchar_t* english, const wchar_t* japanese) { return Japanese() ? japanese : english; }

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

std::wstring ItemText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

// Reads the item's own style bit, where IsWindowVisible would also depend on the dialog, so an
// item counts as shown inside a hidden dialog.
bool Shown(HWND dialog, int id) { return (GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

POINT ItemAt(HWND dialog, int id) {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    // The rectangle is passed as two points, its corners, and the null source window stands for
    // screen coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top};
}

bool PumpUntil(const std::function<bool()>& condition, DWORD bound) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 it still
        // gives 32 ms.
        if (GetTickCount() - start > bound) return false;
        // The wait ends after 20 ms even without a message, so a condition that another thread
        // fulfils silently is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void StatusWindowTest::SetUp() {
    using namespace ConfigPrinter;
    VqApiTest::SetUp();
    wchar_t expected[8] = {};
    if (GetEnvironmentVariableW(L"QZ_EXPECT_LANGUAGE", expected, 8)) {
        ASSERT_EQ(Japanese(), wcscmp(expected, L"ja") == 0) << "the locale of the run took effect";
    }
    m_profile = ProfilePath();
    // The profile's language sections count only with their libraries
    // beside it.
    for (const wchar_t* library : {kStatusResources, kJapaneseResources})
        CopyFileW(ProgramFolderFile(library).c_str(), FileIn(library).c_str(), TRUE);
    Profile("", "");
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ProgramFolderFile(L""))),
                    Driver("Profile", Quoted(m_profile)), Driver("VQAPI32", Quoted(kVqLibrary))});
    ASSERT_GE(StatusProfile().printerInfo.SetPrinterInformation(kPrinter, kDriver, L"FILE:", kModel, m_profile.c_str(),
                                                                 nullptr, nullptr, &m_printer),
              0);
    Script("[printer QZ Status Config Printer]\ndeviceid MFG:VX;CMD:VXL,BDC;MDL:QZ-T;\n"
           "channel 0x00000004 0x0004\nchannel 0x10000005 0x0007\n");
    m_resources = LoadLibraryExW(ProgramFolderFile(Japanese() ? kJapaneseResources : kStatusResources).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_resources, nullptr);
    m_savedResources = CRefString::GetResourceModule();
    m_savedBitmaps = GetBitmapModule();
    CRefString::SetResourceModule(m_resources);
    // The bitmaps come from this library in either language, as the profile's BmpDll line says.
    m_bitmaps = LoadLibraryExW(ProgramFolderFile(kStatusResources).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    SetBitmapModule(m_bitmaps);
    m_info.SetProfilePath(m_profile.c_str());
}

void StatusWindowTest::TearDown() {
    // The earlier modules go back before the libraries are freed, so the shared settings don't
    // keep a freed handle.
    CRefString::SetResourceModule(m_savedResources);
    SetBitmapModule(m_savedBitmaps);
    if (m_resources) FreeLibrary(m_resources);
    if (m_bitmaps) FreeLibrary(m_bitmaps);
    VqApiTest::TearDown();
}

// Both arguments are pasted directly before the next section header, so unless empty they must end
// with a line break. The language lines go into both sections, so a test holds under either user
// language.
void StatusWindowTest::Profile(const std::string& modelLines, const std::string& languageLines) {
    const std::string english = Narrow(kStatusResources), japanese = Narrow(kJapaneseResources);
    ConfigPrinter::WriteProfile("[QZ-T]\r\nBmpDll=" + english + "\r\nINKCOLORNUM=4\r\n" + modelLines +
                                "[Language]\r\nENU=09,01\r\nJPN=11,01\r\n"
                                "[ENU]\r\nResDll=" + english + "\r\nTSS001=1\r\nTSS002=1\r\n" + languageLines +
                                "[JPN]\r\nResDll=" + japanese + "\r\nTSS001=1\r\nTSS002=1\r\n" + languageLines);
}

std::unique_ptr<CPrinterStatus> StatusWindowTest::Status(const std::string& fields) {
    const std::string reply = "@BDC ST\r\n" + fields + "\x0C";
    return std::unique_ptr<CPrinterStatus>(m_info.CreateStatusObject(
        0x10000005, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, 0, 0));
}

std::unique_ptr<CPrinterStatus> StatusWindowTest::StatusNumber(int number, DWORD channel) {
    return std::unique_ptr<CPrinterStatus>(m_info.CreateStatusObject(channel, nullptr, 0, number, 0, 0));
}

std::wstring StatusWindowTest::String(UINT id) const {
    CRefString text;
    text.LoadString(id, m_resources);
    return text.GetString();
}

// WM_INITDIALOG arrives while CreateDialogParamW is still running, so the layout and m_hModule
// must be set before that call.
LayoutHost::LayoutHost(HMODULE module) : CDialogBase(kStatusWindowTemplate), m_layout(new CDialogView) {
    m_hModule = module;
    CreateDialogParamW(module, MAKEINTRESOURCEW(kStatusWindowTemplate), nullptr, ModelessDialogProc,
                       reinterpret_cast<LPARAM>(this));
}

LayoutHost::~LayoutHost() {
    if (m_hWnd) {
        // The layout ends while its window and items still exist.
        m_layout->Terminate();
        DestroyWindow(m_hWnd);
    }
}

INT_PTR LayoutHost::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
            const LayoutExtra extra{info.profile, info.modelId, info};
            m_layout->Initialize(window, m_hModule, &extra);
            return TRUE;
        }
        case WM_DRAWITEM:
            m_layout->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CTLCOLORDLG:
        // A dialog procedure returns the brush for these messages directly, and a stock brush
        // needs no deleting.
        case WM_CTLCOLORSTATIC: return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        default: return FALSE;
    }
}

ProgressData JobRecord(DWORD jobId, const wchar_t* document, DWORD done, DWORD total) {
    ProgressData record{};
    record.dwJobId = jobId;
    record.dwParam = 1;
    // Names longer than 63 characters are cut.
    wcsncpy(record.szDocument, document, 63);
    record.progress[0] = done;
    record.progress[1] = total;
    return record;
}
