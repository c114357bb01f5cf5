// The status library's dialog framework: a holder of one window handle,
// and dialogs that run a template of a resource module, modally or with a
// message loop of their own, routing the platform's messages to the
// object's virtual handlers.
#pragma once
#include <windows.h>

#include "statuscore/BaseObject.h"
#include "statuscore/RefString.h"

// The dialog item or window an object stands for; null while unbound.
class CWndItem : public CBaseObject {
public:
    CWndItem() = default;
    explicit CWndItem(HWND window) : m_hWnd(window) {}
    HWND m_hWnd = nullptr;
};

class CDialogBase : public CWndItem {
public:
    explicit CDialogBase(UINT templateId = 0) : m_nIDTemplate(templateId) {}
    ~CDialogBase() override = default;

    // The dialog's result, or -1 when there is no template id, no module
    // or the dialog cannot be made.
    virtual INT_PTR DoModal();
    // The dialog's handler: nonzero when it handled the message (or the
    // value the message asks for).
    virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Called first at WM_INITDIALOG; dialogs bind their item holders here.
    virtual void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_hModule = nullptr;  // of the template; null: the current resource module
    HWND m_hWndOwner = nullptr;
    UINT m_nIDTemplate = 0;         // low 16 bits: the template's resource id
    HFONT m_hFont = nullptr;        // the replacement font, from WM_INITDIALOG to WM_DESTROY

protected:
    // The module to run from, kept in the object; false when there is none.
    bool PrepareRun();
};

// A dialog with a message loop of its own. It ends its run by calling
// EndDialog and posting the quit message whose exit code is its result.
class CModelessDialog : public CDialogBase {
public:
    explicit CModelessDialog(UINT templateId = 0) : CDialogBase(templateId) {}
    // Disables an enabled owner for the run and enables it again after.
    INT_PTR DoModal() override;
    // Nonzero when the message of the run's loop was consumed; the loop
    // serves every window of the thread.
    virtual BOOL PreTranslateMessage(MSG* message);
};

INT_PTR CALLBACK ModalDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ModelessDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// On a double-byte system, a dialog in the old sans-serif faces gets the
// default GUI font at the template's size; the font made, or null.
HFONT FixDbcsFont(CDialogBase* dialog, HWND window);
BOOL CALLBACK SetFontEnumProc(HWND child, LPARAM font);

// The text of the item's window; empty when it cannot be read.
void GetWndText(const CWndItem& item, CRefString& text);
// Sets the item's text, shortened in front of "..." until it fits the
// item's client width.
void SetEllipsisText(const CWndItem& item, const wchar_t* text);
