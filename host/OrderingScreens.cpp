/*
 * Shows the ink-order dialog and the package pop-up in a fixed list of scenes and hands each
 * window to the camera. Every scene fills a dialog's members by hand, registers steps with a
 * ModalDriver and then calls DoModal, which blocks while the steps take the picture and end the
 * dialog. The steps must therefore be in place before DoModal. The resource library has to stay
 * loaded for as long as a dialog made from it exists. The package scenes share a scratch registry
 * key, removed after the last one.
 */
#include "OrderingScreens.h"

#include <windows.h>

#include <cstdio>

#include "consumables/InkOrderDialog.h"
#include "consumables/PackagePopUp.h"
#include "controls/ControlLibrary.h"
#include "statuscore/RegKey.h"
#include "tests/common/modal/ModalDriver.h"

using packagepopup::CMainFrameBase;
using packagepopup::CMainFrame;
using packagepopup::CMainFrame2;

namespace {

#if defined(_WIN64)
// Joined to the base names below, as in QZSRES64.DLL, because a process can load just the
// libraries of its own bitness.
#define QZ_SR_SUFFIX L"64.DLL"
#else
#define QZ_SR_SUFFIX L"32.DLL"
#endif

// The ink-order dialog's libraries: one per form of the dialog.
const struct {
    const wchar_t* library;
    const wchar_t* form;
} kForms[] = {
    {L"QZSRES" QZ_SR_SUFFIX, L"tanks"},
    {L"QZSRGR" QZ_SR_SUFFIX, L"sector-graph"},
    {L"QZSRLB" QZ_SR_SUFFIX, L"level-bar"},
    {L"QZSRMT" QZ_SR_SUFFIX, L"ink-meters"},
};

// A scratch monitoring key of the package pop-up's ink, removed after.
const wchar_t kScratchKey[] = L"Software\\QZScreens\\Ordering";

std::wstring ProgramFile(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

// Holds a library from the program's folder for a scope. When loading fails get() is null and
// nothing is freed.
class Library {
public:
    explicit Library(const wchar_t* name) : m_module(LoadLibraryW(ProgramFile(name).c_str())) {}
    ~Library() {
        if (m_module) FreeLibrary(m_module);
    }
    HMODULE get() const { return m_module; }

private:
    HMODULE m_module;
};

// Ends a window's own loop without any of its buttons, which would write
// the user's choices.
void EndRun(HWND window) { EndRunOfWindow(window, IDCANCEL); }

struct OrderScene {
    int form;  // index of kForms
    int mode;
    const wchar_t* inkLeft;  // "" : no ink data
    int variant;             // the message's variant, as the model's profile sets it
    const wchar_t* name;
};

void ShowOrderDialog(const OrderingCamera& shoot, const OrderScene& scene) {
    Library module(kForms[scene.form].library);
    if (!module.get()) {
        fwprintf(stderr, L"screens: %ls is missing\n", kForms[scene.form].library);
        // The camera is still called, with a null window, so that it learns of the scene that has
        // no picture.
        shoot(nullptr, scene.name, nullptr);
        return;
    }
    // The window classes must exist before the dialog creates controls of them. The inner block
    // destroys the dialog before they are unregistered, and the library goes last, when module
    // leaves its scope.
    RegisterInkMeterClasses(module.get());
    {
        // A scene with empty inkLeft gets empty texts for the two lists after the library name as
        // well, so the dialog sees either all the ink data or none.
        const InkOrderExpInfo info{L"VEXOR QZ-100 Demo", L"VEXOR QZ-100 Demo", L"USB001", L"QZ-100", scene.mode,
                                   scene.inkLeft, L"", L"QZ10", *scene.inkLeft ? L"02030401" : L"",
                                   *scene.inkLeft ? L"03040501" : L""};
        CInkOrderDialog dialog(module.get());
        dialog.m_info.ReBuildOrderInfo(module.get(), &info);
        // Set after the rebuild, so that the scene's variant is the one the dialog starts with.
        dialog.m_info.m_messageVariant = scene.variant;
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            shoot(window.window, scene.name, nullptr);
            EndRun(window.window);
        });
        dialog.DoModal();
        if (!driver.Done()) fwprintf(stderr, L"screens: %ls: %hs\n", scene.name, driver.Report().c_str());
    }
    UnregisterInkMeterClasses(module.get());
}

struct PackageScene {
    bool second;  // the version with the shop's address
    const wchar_t* colour;
    const wchar_t* status;
    bool confirm;  // the confirmation over it
    const wchar_t* name;
};

void ShowPackagePopUp(const OrderingCamera& shoot, const PackageScene& scene, HMODULE resources) {
    {
        // The subkey's number has to agree with m_inkNumber below, "01" in both, for the colour to
        // belong to the pop-up's ink. The block closes the key before the pop-up runs.
        RegKeyWrapper ink(HKEY_CURRENT_USER, (std::wstring(kScratchKey) + L"\\IC_JP\\PopupInk01").c_str(), TRUE,
                          KEY_ALL_ACCESS);
        ink.SetString(L"Color", scene.colour);
    }
    CMainFrame first(resources);
    CMainFrame2 second(resources);
    // Both versions are constructed but one is run; the base reference lets the rest of the
    // function treat them alike.
    CMainFrameBase& popUp = scene.second ? static_cast<CMainFrameBase&>(second) : first;
    popUp.m_printerName = L"VEXOR QZ-100 Demo";
    popUp.m_inkNumber = L"01";
    popUp.m_inkLevel = InkLevelText(scene.status, scene.second ? 2 : 1);
    popUp.m_modelId = L"QZ-100";
    popUp.m_monitoringKey = kScratchKey;
    ModalDriver driver;
    // Three steps, in the order the dialogs come: Print brings up the confirmation, which is
    // photographed over its owner and answered No, and the last step ends the dialog that remains.
    if (scene.confirm) {
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(kItemPrint))
            .Expect(ModalKind::kDialog,
                    [&](ModalWindow& confirm) {
                        shoot(confirm.window, scene.name, GetWindow(confirm.window, GW_OWNER));
                        confirm.Press(kItemConfirmNo);
                    })
            .Expect(ModalKind::kDialog, [](ModalWindow& window) { EndRun(window.window); });
    } else {
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            shoot(window.window, scene.name, nullptr);
            EndRun(window.window);
        });
    }
    popUp.DoModal();
    if (!driver.Done()) fwprintf(stderr, L"screens: %ls: %hs\n", scene.name, driver.Report().c_str());
}

}  // namespace

void ShowOrderingScreens(const OrderingCamera& shoot) {
    // Levels cyan 15, magenta 60, yellow 0, black 100 (hexadecimal pairs).
    const OrderScene orders[] = {
        {0, 3, L"", 0, L"ink-order-tanks-menu"},
        {0, 4, L"0F3C0064", 0, L"ink-order-tanks-20"},
        {0, 5, L"0F3C0064", 1, L"ink-order-tanks-10"},
        {0, 6, L"0F3C0064", 0, L"ink-order-tanks-05"},
        {0, 7, L"0F3C0064", 0, L"ink-order-tanks-00"},
        {1, 4, L"0F3C0064", 0, L"ink-order-sector-graph-20"},
        {2, 4, L"0F3C0064", 1, L"ink-order-level-bar-20"},
        {3, 4, L"0F3C0064", 0, L"ink-order-ink-meters-20"},
        {3, 7, L"0F3C0064", 0, L"ink-order-ink-meters-00"},
    };
    for (const OrderScene& scene : orders) ShowOrderDialog(shoot, scene);

    // Loaded once for all package scenes, whereas each ink-order scene loads the library of its
    // own form.
    Library resources(kForms[0].library);
    const PackageScene packages[] = {
        {false, L"C", L"L", false, L"package-popup-low"},
        {false, L"BK", L"E", false, L"package-popup-ended"},
        {true, L"M", L"LH", false, L"package-popup-shop-address"},
        {false, L"Y", L"L", true, L"package-popup-confirm-print"},
    };
    for (const PackageScene& scene : packages) ShowPackagePopUp(shoot, scene, resources.get());
    // Removes the parent of kScratchKey, so the ink subkeys written by the package scenes go with
    // it.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QZScreens");
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QZScreens");
}
