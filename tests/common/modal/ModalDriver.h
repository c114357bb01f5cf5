// Drives the modal windows of the calling thread: property sheets, dialogs
// (DialogBoxParam), message boxes, menus and the common Open and Save boxes.
// A CBT hook of the thread notes each such window as it is made; a timer of
// the thread, which every modal loop dispatches, hands the newest one, once
// it shows, to the next step the test gave for its kind. A step acts by
// messages only. A window no step expects, or one that stays open longer
// than the bound after its last step, is a fault: the driver then closes
// every window of the thread as they come, so that the call under test
// returns instead of waiting for a person.
//
// One driver per thread at a time; everything runs on that thread.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

enum class ModalKind { kSheet, kDialog, kMessageBox, kMenu, kFileBox };
const wchar_t* ModalKindName(ModalKind kind);

// A popup menu that another process tracks (a program under test), found
// once it shows; null after the bound.
HWND WaitForProcessMenu(DWORD processId, DWORD boundMs);
// Chooses a menu's item by its position among those that can be chosen,
// by the keys a user presses; the menu may belong to any thread.
void ChooseMenuItem(HWND menu, int position);
// Inside a step: dispatches the messages of a window and its children (a
// dialog's timers among them; not the thread's own, which drive the steps)
// until done answers true; false when the bound passed first.
bool PumpWindowUntil(HWND window, const std::function<bool()>& done, DWORD boundMs);

class ModalDriver;

// A modal window as the driver found it once it showed, and what a step may
// do with it. Controls are looked for in the window and, for a sheet, in
// its current page.
class ModalWindow {
public:
    HWND window = nullptr;  // the dialog, sheet, box or menu window
    ModalKind kind = ModalKind::kDialog;
    std::wstring caption;
    std::wstring text;                // a message box's text
    UINT style = 0;                   // a message box's icon, buttons and default button (MB_...)
    std::vector<std::wstring> items;  // a menu's items, separators empty

    // A button's click (BM_CLICK): its parent gets BN_CLICKED, a check box
    // or radio button changes; a missing or disabled button is a fault.
    void Press(int controlId) const;
    // Selects an entry of a list or combo box, with the selection-change
    // notification a user's choice brings.
    void SelectItem(int controlId, int index) const;
    // Chooses an entry of a drop-down list the way a user picks it from the
    // opened list: the list is dropped down first (its owner may refill
    // it), then the entry is selected and the list closes with the choice
    // taken (CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP).
    void ChooseFromDropDown(int controlId, int index) const;
    // Replaces an edit's text (a file box's file name through the box).
    void Type(int controlId, const wchar_t* text) const;
    // A sheet's page by its index, the page it shows and its number of
    // pages.
    void ChoosePage(int index) const;
    HWND Page() const;
    int PageCount() const;
    // A menu's item by its position among those that can be chosen.
    void ChooseItem(int position) const;
    // Ends the window as Cancel (or Escape for a menu) would.
    void Close() const;
    HWND Control(int controlId) const;

private:
    friend class ModalDriver;
    ModalDriver* m_driver = nullptr;
};

class ModalDriver {
public:
    using Step = std::function<void(ModalWindow&)>;

    explicit ModalDriver(DWORD boundMs = 30000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The next step: it runs on the newest open window when that is of the
    // kind. Consecutive steps of one kind act on the same window while it
    // is open.
    ModalDriver& Expect(ModalKind kind, Step step);
    // Steps that do one thing.
    static Step Press(int controlId);
    static Step Close();

    // Every window seen, in the order they showed.
    const std::vector<ModalWindow>& seen() const { return m_seen; }
    // Every step ran and nothing went wrong.
    bool Done() const;
    // What went wrong and which steps did not run, one line each.
    std::string Report() const;
    void Fault(const std::wstring& what);

private:
    struct Open {
        HWND window;
        int seenIndex;     // -1 until it showed
        int steps;         // steps run on it
        DWORD lastAction;  // tick count of its last step (or of its showing)
        int closeTries;
    };
    struct Pending {
        ModalKind kind;
        Step step;
    };

    static LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void OnTick();
    Open* Newest();
    void CloseNewest();
    bool Expired(DWORD since) const;

    DWORD m_bound;
    DWORD m_thread;
    HHOOK m_hook = nullptr;
    UINT_PTR m_timer = 0;
    std::vector<Open> m_open;
    std::vector<Pending> m_steps;
    size_t m_next = 0;
    DWORD m_waitStart;
    bool m_closing = false;
    int m_depth = 0;
    std::vector<ModalWindow> m_seen;
    std::vector<std::wstring> m_faults;
};
