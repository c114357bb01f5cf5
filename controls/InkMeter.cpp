// The ink meter's window procedure and commands.
#include "InkMeter.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/GlobalBlock.h"

namespace QZ_CONTROLS_NS {

namespace {

// A field of the caller's request, read alone: a caller's record may be
// only as long as the fields its command uses.
template <class T>
T RequestField(LPARAM request, size_t offset) {
    // memcpy needs no alignment of the caller's address and touches just the bytes of this one
    // field. Null is not tested here: ApplyMeterCommand turns it away through ReadsRequest before
    // any field is read.
    T value{};
    memcpy(&value, reinterpret_cast<const BYTE*>(request) + offset, sizeof value);
    return value;
}

// The slot is clamped first, so the offset stays within the twelve levels the meter uses: slot 1
// is read at byte 4, slot 5 at byte 20, and slot 40 like slot 12, at byte 48.
INT32 RequestLevel(LPARAM request, int slot) {
    return RequestField<INT32>(request, offsetof(InkMeterRequest, levels) + (LevelSlot(slot) - 1) * sizeof(INT32));
}

// Keep this list in step with ApplyMeterCommand: a command whose case reads the request but is
// missing here would read near address zero when lParam is null.
bool ReadsRequest(int command) {
    switch (command) {
        case kMeterSingleSetup: case kMeterSingleLevel:
        case kMeterCartridgeSetup: case kMeterCartridgeLevel: case kMeterCartridgeWarning:
        case kMeterSelectedSetup: case kMeterSelectedLevel: case kMeterSelectedWarning:
        case kMeterScaledSetup: case kMeterScaledLevel: case kMeterScaledWarning:
        case kMeterScaledSpecial: case kMeterSingleSpecial: case kMeterCartridgeSpecial:
#if !defined(QZ_CONTROLS_DRIVER)
        case kMeterTankSetup: case kMeterTankLevel: case kMeterTankWarning: case kMeterTankSpecial:
        case kMeterOpaque:
#endif
            return true;
        default:
            return false;
    }
}

// The cartridge's slots that its level commands set: 2-6, or 2-7 for kind 7.
int LastCartridgeSlot(const InkMeterState& state) { return state.kind == 7 ? 7 : 6; }

// With fromRequest set, value is ignored; without it the request is not touched, which lets the
// error command pass null. Kinds other than 7 leave slot 7 as it is.
void SetCartridgeSlots(InkMeterState& state, LPARAM request, INT32 value, bool fromRequest) {
    for (int slot = 2; slot <= LastCartridgeSlot(state); ++slot)
        Level(state, slot) = fromRequest ? RequestLevel(request, slot) : value;
}

void SetSpecial(InkMeterState& state, LPARAM request) {
    state.specialShown = RequestField<INT32>(request, offsetof(InkMeterRequest, flagA));
    state.specialVariant = RequestField<INT32>(request, offsetof(InkMeterRequest, flagB));
}

// The level shown comes from slot, while the bar's colour follows kind, so the two may differ. The
// slot is stored clamped, and later commands of the group then reach the same slot that is cleared
// here.
void SetUpScaled(InkMeterState& state, LPARAM request) {
    state.kind = RequestField<INT32>(request, offsetof(InkMeterRequest, kind));
    state.slot = LevelSlot(RequestField<INT32>(request, offsetof(InkMeterRequest, slot)));
    Level(state, state.slot) = 0;
    state.module = RequestField<HMODULE>(request, offsetof(InkMeterRequest, module));
    // BarGeometry multiplies the body height by this percentage; the clamp keeps the used height
    // between nothing and the full body.
    state.scale = std::clamp(RequestField<INT32>(request, offsetof(InkMeterRequest, scale)), 0, 100);
    state.bottomAligned = RequestField<INT32>(request, offsetof(InkMeterRequest, flagA));
    state.clickCommand = RequestField<INT32>(request, offsetof(InkMeterRequest, flagB));
}

// The scaled bar and the tank share their set-up, level, warning and
// special commands: both show the slot of their set-up.
void ApplyScaledCommand(InkMeterState& state, int command, LPARAM request) {
    if (command == kMeterScaledSetup || command == kMeterTankSetup) {
        SetUpScaled(state, request);
        return;
    }
    Level(state, state.slot) = RequestLevel(request, state.slot);
    if (command == kMeterScaledWarning || command == kMeterTankWarning)
        state.showPercent = RequestField<INT32>(request, offsetof(InkMeterRequest, flagA));
    if (command == kMeterScaledSpecial || command == kMeterTankSpecial) SetSpecial(state, request);
}

// In the set-up form module lies at byte 4 or 8, not at 256 as in the level form, so the offsets
// must come from InkMeterSetup.
void SetUp(InkMeterState& state, LPARAM request) {
    state.kind = RequestField<INT32>(request, offsetof(InkMeterSetup, kind));
    state.module = RequestField<HMODULE>(request, offsetof(InkMeterSetup, module));
}

void Repaint(HWND window, InkMeterState& state) {
#if defined(QZ_CONTROLS_DRIVER)
    HDC dc = GetDC(window);
    if (dc) {
        PaintMeter(window, state, dc);
        ReleaseDC(window, dc);
    }
#else
    // A transparent picture lands on the parent's background.
    if (state.opaque) InvalidateRect(window, nullptr, TRUE);
    else InvalidateInParent(window);
#endif
}

bool CreateState(HWND window) {
    auto* state = static_cast<InkMeterState*>(AllocLockedBlock(sizeof(InkMeterState)));
    if (!state) return false;
    // BarGeometry works from this rectangle, so a later change of the window's size does not alter
    // the bar's proportions.
    GetClientRect(window, &state->creationRect);
    state->showPercent = 1;
    // -1 stands for no command, and a click is then not reported; 0 is a number that a set-up may
    // give.
    state->clickCommand = -1;
#if !defined(QZ_CONTROLS_DRIVER)
    state->backColour = kTransparentKey;
#endif
    // A grey ramp for the gradients on palette displays.
    struct {
        // LOGPALETTE declares a single entry, so this struct repeats its layout with room for 64.
        // The count must match the array, because CreatePalette reads that many entries.
        WORD version;
        WORD count;
        PALETTEENTRY entries[64];
    } grey{0x300, 64, {}};
    for (int i = 0; i < 64; ++i) {
        // MulDiv rounds to nearest: entry 0 is 0, entry 32 is 128 and entry 63 is 251, so the ramp
        // stops short of white.
        BYTE value = static_cast<BYTE>(MulDiv(i, 255, 64));
        grey.entries[i] = {value, value, value, 0};
    }
    state->palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&grey));
    // Stored last: until here MeterState gives null, and the message cases skip a window without a
    // state.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    return true;
}

void DestroyState(HWND window) {
    InkMeterState* state = MeterState(window);
    if (!state) return;
    // Cleared before the block is freed, so that a message arriving after WM_DESTROY finds null
    // and not freed memory.
    SetWindowLongPtrW(window, 0, 0);
    if (state->palette) DeleteObject(state->palette);
    FreeLockedBlock(state);
}

}  // namespace

// Level() sends its index through here, so a caller's kind can serve as a slot without leaving the
// array: 0 becomes 1 and 20 becomes 12.
int LevelSlot(int slot) { return std::clamp(slot, 1, kLevelSlots); }

// The class name is compared before the window slot is read, since another class may keep
// something else at offset 0. The result is also null for a meter before CreateState has finished
// and after DestroyState.
InkMeterState* MeterState(HWND window) {
    char name[32];
    if (!window || !GetClassNameA(window, name, sizeof name) || strcmp(name, kInkMeterClass) != 0) return nullptr;
    return reinterpret_cast<InkMeterState*>(GetWindowLongPtrW(window, 0));
}

// The style and the enabled flag change before anything else, so even an unknown command or a null
// request makes a disabled meter draw as enabled. The style then picks the group, the level and
// the marks at the next painting.
void ApplyMeterCommand(InkMeterState& state, int command, LPARAM request) {
    state.style = command;
    state.enabled = 1;
    // A command that reads a record and got none changes only the style.
    if (!request && ReadsRequest(command)) return;
    switch (command) {
        case kMeterSingleSetup:
            SetUp(state, request);
            Level(state, 1) = 0;
            break;
        case kMeterSingleLevel: Level(state, 1) = RequestLevel(request, 1); break;
        case kMeterSingleWarning: Level(state, 1) = 5; break;
        case kMeterSingleError: Level(state, 1) = 0; break;
        case kMeterCartridgeSetup:
            SetUp(state, request);
            // Slot 7 is cleared whatever the kind, so that a level left by an earlier kind 7
            // cartridge does not survive.
            for (int slot = 2; slot <= 7; ++slot) Level(state, slot) = 0;
            break;
        case kMeterCartridgeLevel: SetCartridgeSlots(state, request, 0, true); break;
        case kMeterCartridgeWarning:
            // Kinds 2 and 3 take real levels, since their warning can show a percentage; the
            // others get a fixed 5 percent in each of their slots.
            if (state.kind == 2 || state.kind == 3) SetCartridgeSlots(state, request, 0, true);
            else SetCartridgeSlots(state, request, 5, false);
            break;
        case kMeterCartridgeError: SetCartridgeSlots(state, request, 0, false); break;
        case kMeterSelectedSetup:
            SetUp(state, request);
            // In this group kind is both the slot number and the colour code.
            Level(state, state.kind) = 0;
            break;
        case kMeterSelectedLevel:
        case kMeterSelectedWarning: Level(state, state.kind) = RequestLevel(request, state.kind); break;
        case kMeterSelectedError: Level(state, state.kind) = 0; break;
#if !defined(QZ_CONTROLS_DRIVER)
        case kMeterTankSetup:
        case kMeterTankLevel:
        case kMeterTankWarning:
        case kMeterTankSpecial:
#endif
        case kMeterScaledSetup:
        case kMeterScaledLevel:
        case kMeterScaledWarning:
        case kMeterScaledSpecial:
            ApplyScaledCommand(state, command, request);
            break;
        case kMeterScaledError: Level(state, state.slot) = 0; break;
        // Stays off until a scaled or tank warning sets it again. The style is now 17, which
        // belongs to no group, so the meter counts as Blank until another command changes the
        // style.
        case kMeterHidePercent: state.showPercent = 0; break;
        case kMeterSingleSpecial:
            Level(state, 1) = RequestLevel(request, 1);
            SetSpecial(state, request);
            break;
        case kMeterCartridgeSpecial:
            SetCartridgeSlots(state, request, 0, true);
            SetSpecial(state, request);
            break;
#if !defined(QZ_CONTROLS_DRIVER)
        case kMeterTankEmpty: Level(state, state.slot) = 1; break;
        case kMeterOpaque:
            state.opaque = 1;
            // The colour travels in the request's kind field; the state's own kind is left alone.
            state.backColour = static_cast<COLORREF>(RequestField<INT32>(request, offsetof(InkMeterRequest, kind)));
            break;
        case kMeterGreyBlack: state.greyBlack = 1; break;
#endif
        default: break;
    }
    // BarGeometry counts on levels from 0 to 100: a caller's -20 becomes 0 and 130 becomes 100.
    // The early return above may skip this because it has changed no level.
    for (int slot = 1; slot <= kLevelSlots; ++slot) Level(state, slot) = std::clamp(Level(state, slot), 0, 100);
}

MeterGroup GroupOfStyle(int style) {
    switch (style) {
        case 0: case 1: case 2: case 3: case 19: return MeterGroup::Single;
        case 5: case 6: case 7: case 8: case 20: return MeterGroup::Cartridge;
        case 9: case 10: case 11: case 12: return MeterGroup::Selected;
        case 13: case 14: case 15: case 16: case 18: return MeterGroup::Scaled;
#if !defined(QZ_CONTROLS_DRIVER)
        case 21: case 22: case 23: case 24: case 25: return MeterGroup::Tank;
#endif
        default: return MeterGroup::Blank;
    }
}

int ShownLevel(const InkMeterState& state) {
    const InkMeterState& levels = state;
    switch (GroupOfStyle(state.style)) {
        case MeterGroup::Single: return Level(levels, 1);
        case MeterGroup::Cartridge: {
            int kind = state.kind;
            // Kinds 2 and 3 hold two inks whose slots lie three apart: kind 2 compares slots 2 and
            // 5, kind 3 slots 3 and 6.
            if (kind == 2 || kind == 3) return std::min(Level(levels, kind), Level(levels, kind + 3));
#if !defined(QZ_CONTROLS_DRIVER)
            if (kind == 5 || kind == 8) kind = 5;
#endif
            // The smallest slot stands for the whole cartridge. Kind 4 compares slots 2 to 4, so
            // levels of 80, 35 and 60 give 35.
            int last = std::clamp(kind, 2, kLevelSlots);
            int smallest = Level(levels, 2);
            for (int slot = 3; slot <= last; ++slot) smallest = std::min(smallest, Level(levels, slot));
            return smallest;
        }
        case MeterGroup::Selected: return Level(levels, state.kind);
        case MeterGroup::Scaled:
        case MeterGroup::Tank: return Level(levels, state.slot);
        case MeterGroup::Blank: break;
    }
    return 0;
}

// COLORREF keeps blue in the high byte, so 0xFFFF00 is cyan and 0x00FFFF yellow. An unknown code
// gives black.
COLORREF InkColour(const InkMeterState& state, int code) {
    if (!state.enabled) return GetSysColor(COLOR_BTNFACE);
    switch (code) {
#if !defined(QZ_CONTROLS_DRIVER)
        case 1: return state.style == kMeterScaledSpecial && state.greyBlack ? 0xC0C0C0 : 0x000000;
#endif
        case 2: return 0xFFFF00;
        case 3: return 0xFF00FF;
        case 4: return 0x00FFFF;
        case 5: return 0xFFFF80;
        case 6: return 0xFF80FF;
        case 7: return 0x008080;
        case 8: return 0x808080;
        case 9: return 0x5000FF;
        case 10: return 0xFF0050;
        case 11: return 0xC0C0C0;
        case 12: return 0xC4C4C4;
        default: return 0x000000;
    }
}

LRESULT CALLBACK InkMeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            if (!CreateState(window)) return -1;
            return 0;
        case WM_DESTROY:
            DestroyState(window);
            return 0;
        case WM_ENABLE:
            if (InkMeterState* state = MeterState(window)) {
                state->enabled = wParam ? 1 : 0;
                // Disabling discards the levels, so enabling again shows an empty bar until a new
                // level command comes.
                if (!wParam)
                    for (int slot = 1; slot <= kLevelSlots; ++slot) Level(*state, slot) = 0;
                Repaint(window, *state);
            }
            return 0;
#if !defined(QZ_CONTROLS_DRIVER)
        case WM_ERASEBKGND:
            // Returning 1 reports the background as erased; otherwise DefWindowProcA handles the
            // message.
            if (InkMeterState* state = MeterState(window);
                state && !state->opaque && EraseWithParentBackground(window, reinterpret_cast<HDC>(wParam)))
                return 1;
            break;
#endif
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint and EndPaint run even without a state, and in the driver build, which
            // does not use this context: they validate the update region, and without them
            // WM_PAINT would keep coming.
            HDC dc = BeginPaint(window, &paint);
            InkMeterState* state = MeterState(window);
#if defined(QZ_CONTROLS_DRIVER)
            // The driver's copy paints through the window's own context.
            (void)dc;
            if (state) Repaint(window, *state);
#else
            if (dc && state) PaintMeter(window, *state, dc);
#endif
            EndPaint(window, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
            // Reported like a button click: identifier in the low word, notification code 0,
            // window in lParam. The state is not used once SendMessageW has returned, so the
            // parent may destroy the meter while handling it.
            if (InkMeterState* state = MeterState(window); state && state->clickCommand != -1)
                SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(LOWORD(state->clickCommand), 0),
                             reinterpret_cast<LPARAM>(window));
            return 0;
        case WM_USER:
            if (InkMeterState* state = MeterState(window)) {
                // Numbers past the table only change the style.
                int command = static_cast<int>(std::min<WPARAM>(wParam, INT_MAX));
                // The cap above keeps a 64-bit wParam such as 0x100000001 from being cut down to
                // command 1. The state must change before the repaint, which draws it at once in
                // the driver build.
                ApplyMeterCommand(*state, command, lParam);
                Repaint(window, *state);
            }
            break;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace QZ_CONTROLS_NS
