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

// A dialog with a message loop of its own. It ends its run with EndRun;
// the thread's quit message is never a dialog's end: a loop that retrieves
// it posts it again with the same code, for the loops around it and the
// caller's, as the platform's modal loops do. Runs of one thread nest:
// when a run ends, the runs nested in it end too, innermost first.
//
// Threads: a run, and everything that ends it, stays on its thread.
class CModelessDialog : public CDialogBase {
public:
    explicit CModelessDialog(UINT templateId = 0) : CDialogBase(templateId) {}
    // Disables an enabled owner for the run and enables it again after.
    // The result given to EndRun.
    INT_PTR DoModal() override;
    // Nonzero when the message of the run's loop was consumed; the loop
    // serves every window of the thread.
    virtual BOOL PreTranslateMessage(MSG* message);

    // The dialog's own end: its loop ends with `result` once the handler
    // that called this returns. The first end's result stays.
    void EndRun(INT_PTR result);

protected:
    // Ends the run when the thread's quit, or the end of a run that this
    // one is nested in, cuts it short; EndRun(IDCANCEL) unless a dialog
    // says otherwise. What a dialog hands back at its end belongs here too.
    virtual void OnRunCut();

private:
    friend class RunNesting;
    void CutRun();
    bool OuterRunEnded() const;

    bool m_runEnded = false;
    INT_PTR m_runResult = 0;
    // The run of the thread that this one runs inside of, while it runs.
    CModelessDialog* m_outerRun = nullptr;
};

// Ends the run of a dialog of this thread by its window, as the dialog's
// own EndRun would (for a caller that holds only the window); false when
// no run of the thread has that window.
bool EndRunOfWindow(HWND window, INT_PTR result);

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
