// The two classes on a resource library loaded as a data file, as their
// callers register them, and the dialogs of that library that hold them.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestSupport.h"
#if defined(QZ_CONTROLS_DRIVER)
#include "standins/uires/ResourceIds.h"
#else
#include "standins/statusres/StatusResourceIds.h"
#endif

namespace {

#if defined(QZ_CONTROLS_DRIVER)
// Here one template holds both controls, so the table has a single row with both ids set.
const struct {
    int templateId;
    int meterId;
    int trackId;
} kBoards[] = {{IDD_DRIVER_CONTROLS, IDC_DRIVER_METER, IDC_DRIVER_TRACK}};
#else
// Here each template holds one control and both use IDC_BOARD_ITEM. A zero id marks the control a
// template lacks: the loops skip it, and the arrow-key test moves on to row 1 when row 0 has no
// track bar.
const struct {
    int templateId;
    int meterId;
    int trackId;
} kBoards[] = {{IDD_METER_BOARD, IDC_BOARD_ITEM, 0}, {IDD_TRACKBAR_BOARD, 0, IDC_BOARD_ITEM}};
#endif

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE for the
// rest leaves them to its default handling.
INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// CreateDialogParamW gives null when a control's class is not registered, so the result also tells
// whether the classes are there. The dialog is modeless: a caller that gets one must destroy it.
HWND BoardDialog(HMODULE module, int templateId) {
    return CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), nullptr, QuietProc, 0);
}

TEST(ControlClasses, RegisterOnADataFileModuleAndMakeItsDialogs) {
    // No code of a module loaded as a data file runs, yet its handle has to serve both as the
    // classes' instance and as the source of the dialog templates.
    HMODULE module = LoadLibraryExW(ResourceLibraryName(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // This has to come before the registration: it shows that the dialogs made further down owe
    // their success to it.
    for (const auto& board : kBoards) EXPECT_EQ(BoardDialog(module, board.templateId), nullptr) << "no classes yet";

    EXPECT_EQ(RegisterInkMeterClasses(module), 1);
    EXPECT_EQ(RegisterInkMeterClasses(module), 1);  // a second time: already there
    for (const char* name : {kInkMeterClass, kTrackBarClass}) {
        SCOPED_TRACE(name);
        WNDCLASSEXA info{sizeof info};
        ASSERT_TRUE(GetClassInfoExA(module, name, &info));
        EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(info.cbWndExtra, 40);
        EXPECT_EQ(info.cbClsExtra, 0);
        EXPECT_EQ(info.hIcon, nullptr);
        EXPECT_NE(info.hCursor, nullptr);
#if defined(QZ_CONTROLS_DRIVER)
        // A class background may be a system colour index plus one instead of a brush handle; the
        // one added keeps index 0 apart from "no brush".
        EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
#else
        EXPECT_EQ(info.hbrBackground, nullptr);
#endif
        // The loop covers both classes, so the expected procedure is picked by name; std::string
        // makes that a comparison of text, not of pointers.
        EXPECT_EQ(info.lpfnWndProc, std::string(name) == kInkMeterClass ? WNDPROC(InkMeterWndProc)
                                                                         : WNDPROC(TrackBarWndProc));
    }

    for (const auto& board : kBoards) {
        SCOPED_TRACE(board.templateId);
        HWND dialog = BoardDialog(module, board.templateId);
        ASSERT_NE(dialog, nullptr);
        if (board.meterId) {
            HWND meter = GetDlgItem(dialog, board.meterId);
            EXPECT_EQ(ClassOf(meter), kInkMeterClass);
            ASSERT_NE(MeterState(meter), nullptr);
            InkMeterSetup setup{3, module};
            // The set-up hands over the data-file handle, and the next line checks that the state
            // keeps exactly that handle.
            Command(meter, kMeterSelectedSetup, &setup);
            EXPECT_EQ(MeterState(meter)->module, module);
        }
        if (board.trackId) {
            HWND bar = GetDlgItem(dialog, board.trackId);
            EXPECT_EQ(ClassOf(bar), kTrackBarClass);
            ASSERT_NE(TrackState(bar), nullptr);
            // The key filter is installed although the module is only data.
            EXPECT_NE(TrackState(bar)->hook, nullptr);
            // Low word 0 and high word 4 give the range, so position 3 lies inside it and must
            // read back unchanged.
            TrackCommand(bar, kTrackSetRange, MAKELPARAM(0, 4));
            TrackCommand(bar, kTrackSetPos, 3);
            EXPECT_EQ(TrackCommand(bar, kTrackGetPos), 3);
        }
        // The windows must be gone before the classes are unregistered, because Windows refuses to
        // remove a class that still has one.
        DestroyWindow(dialog);
    }

    UnregisterInkMeterClasses(module);
    WNDCLASSEXA info{sizeof info};
    EXPECT_FALSE(GetClassInfoExA(module, kInkMeterClass, &info));
    EXPECT_FALSE(GetClassInfoExA(module, kTrackBarClass, &info));
    // The same null as at the start, now because both classes have been taken away again.
    for (const auto& board : kBoards) EXPECT_EQ(BoardDialog(module, board.templateId), nullptr);
    FreeLibrary(module);
}

// Adds nothing to the default handling, so a window made with it gets no meter state. Its address
// is what the test looks for in the class.
LRESULT CALLBACK ForeignProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A class can outlive its unregistration while a window of it exists; the
// procedure it keeps may be another copy's, or gone with its library. The
// next registration on the module must put this copy's procedure there.
TEST(ControlClasses, AClassLeftWithAnotherProcedureIsReplaced) {
    HMODULE module = LoadLibraryExW(ResourceLibraryName(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // The zeroed record asks for no extra window bytes, so the 40 checked near the end can come
    // only from a new registration, not from this one.
    WNDCLASSA foreign{};
    foreign.lpfnWndProc = ForeignProc;
    foreign.hInstance = module;
    foreign.lpszClassName = kInkMeterClass;
    ASSERT_TRUE(RegisterClassA(&foreign));
    // This window pins the class: as long as it exists, UnregisterClass fails for it.
    HWND left = CreateWindowExA(0, kInkMeterClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, module, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(UnregisterInkMeterClasses(module)) << "a window of the class is still there";
    WNDCLASSEXA info{sizeof info};
    ASSERT_TRUE(GetClassInfoExA(module, kInkMeterClass, &info));
    EXPECT_FALSE(GetClassInfoExA(module, kTrackBarClass, &info));

    // While the window lives the class cannot change; once it is gone it can.
    EXPECT_EQ(RegisterInkMeterClasses(module), 1);
    ASSERT_TRUE(GetClassInfoExA(module, kInkMeterClass, &info));
    // The registration above returned 1 although ForeignProc is still in place, so its result
    // alone does not tell whose procedure the class holds.
    EXPECT_EQ(info.lpfnWndProc, WNDPROC(ForeignProc));
    DestroyWindow(left);
    // With the window destroyed, the same call can now remove the old class and register its own.
    EXPECT_EQ(RegisterInkMeterClasses(module), 1);
    for (const char* name : {kInkMeterClass, kTrackBarClass}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(GetClassInfoExA(module, name, &info));
        EXPECT_EQ(info.lpfnWndProc, std::string(name) == kInkMeterClass ? WNDPROC(InkMeterWndProc)
                                                                         : WNDPROC(TrackBarWndProc));
        EXPECT_EQ(info.cbWndExtra, 40);
    }
    HWND meter = CreateWindowExA(0, kInkMeterClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, module, nullptr);
    // ForeignProc stores no state, so a state here shows that the meter's own procedure handled
    // the creation.
    EXPECT_NE(MeterState(meter), nullptr);
    DestroyWindow(meter);

    EXPECT_TRUE(UnregisterInkMeterClasses(module));
    EXPECT_TRUE(UnregisterInkMeterClasses(module)) << "nothing left to unregister";
    EXPECT_FALSE(GetClassInfoExA(module, kInkMeterClass, &info));
    FreeLibrary(module);
}

// In a dialog's own loop an arrow key reaches the focused bar through the
// key filter, once, with one notification, and the dialog does not keep
// the focus it moved.
struct ArrowRun {
    HWND first = nullptr;
    HWND second = nullptr;
    // Both positions start at -1, outside the range 0-10, so a reading that did not take place
    // cannot pass for a real one.
    LRESULT firstPos = -1;
    LRESULT secondPos = -1;
    HWND focus = nullptr;
    std::string secondClass;
    int scrolls = 0;
};

// The ArrowRun arrives only with WM_INITDIALOG, so its address is kept in a static for the later
// messages. One such dialog can run at a time.
INT_PTR CALLBACK ArrowProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    static ArrowRun* run = nullptr;
    if (message == WM_INITDIALOG) {
        run = reinterpret_cast<ArrowRun*>(lParam);
        const int id = kBoards[0].trackId ? kBoards[0].trackId : kBoards[1].trackId;
        run->first = GetDlgItem(dialog, id);
        // The template gives the second bar the id after the first one's.
        run->second = GetDlgItem(dialog, id + 1);
        for (HWND bar : {run->first, run->second}) {
            // Both bars start at 5 of 0-10, with room on either side, so a step shows which bar
            // took it and in which direction.
            TrackCommand(bar, kTrackSetRange, MAKELPARAM(0, 10));
            TrackCommand(bar, kTrackSetPos, 5);
        }
        SetFocus(run->first);
        // The keys are posted, not sent, so that the dialog's own loop fetches them as it would
        // real ones. Posted messages keep their order, so WM_APP comes after both keys and finds
        // the step done.
        PostMessageW(run->first, WM_KEYDOWN, VK_RIGHT, 1);
        // Bits 30 and 31 mark a key that was down and is being released; the low word is a repeat
        // count of 1.
        PostMessageW(run->first, WM_KEYUP, VK_RIGHT, 0xC0000001);
        PostMessageW(dialog, WM_APP, 0, 0);
        // FALSE keeps the focus set above; TRUE would let the dialog manager choose its own.
        return FALSE;
    }
    if (message == WM_HSCROLL) {
        ++run->scrolls;
        return TRUE;
    }
    if (message == WM_APP) {
        run->firstPos = TrackCommand(run->first, kTrackGetPos);
        run->secondPos = TrackCommand(run->second, kTrackGetPos);
        run->focus = GetFocus();
        run->secondClass = ClassOf(run->second);
        // The result 1 differs from the 0 or -1 that DialogBoxParamW returns when it cannot make
        // the dialog.
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

TEST(ControlClasses, AnArrowKeyInADialogMovesTheFocusedBarOneStep) {
    HMODULE module = LoadLibraryExW(ResourceLibraryName(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    RegisterInkMeterClasses(module);
    const int templateId = kBoards[0].trackId ? kBoards[0].templateId : kBoards[1].templateId;
    ArrowRun run;
    EXPECT_EQ(DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), nullptr, ArrowProc, reinterpret_cast<LPARAM>(&run)),
              1);
    EXPECT_EQ(run.secondClass, kTrackBarClass);
    EXPECT_EQ(run.firstPos, 6);
    // Had the dialog used the arrow to move between controls, the first bar would still be at 5
    // and the focus would have left it.
    EXPECT_EQ(run.secondPos, 5);
    EXPECT_EQ(run.scrolls, 1);
    EXPECT_EQ(run.focus, run.first);
    UnregisterInkMeterClasses(module);
    FreeLibrary(module);
}

}  // namespace
