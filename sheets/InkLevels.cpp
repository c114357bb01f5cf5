/*
 * Turns the printer's state into messages for the ink meter controls. MainPageStartStatus draws at
 * once when the state is settled, and otherwise arms a timer; each MainPageTimer tick then draws,
 * re-arms or gives up. The state objects live for one handler call, so the start of the wait is
 * kept in the shared record's inkPollStart, where 0 means no wait. PerInkLayout decides whether
 * one scaled meter per ink or the black and colour pair is addressed, and InitInkMeters has to
 * prepare the same layout before levels arrive.
 */
#include "InkLevels.h"

#include <iterator>

#include "DialogControls.h"
#include "base/StringHelpers.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterState.h"
#include "settings/Data.h"

namespace {

constexpr int kMaxInks = 16;
constexpr int kInkNameChars = 32;
// Taken from the shared field itself, so the length given to SafeFormatW follows the buffer when
// its size changes.
constexpr int kInkTipChars = static_cast<int>(sizeof PageSharedData::inkTip / sizeof(wchar_t));
constexpr int kInkNameTextChars = 64;
// Error bits hold ten inks.
constexpr int kErrorBitInks = 10;
// Three groups of ten bits, each shifted left by the ink's position: end in bits 0-9, empty in
// bits 10-19, unusable in bits 20-29. Ink 3 has 0x8, 0x2000 and 0x800000. A shift by 10 would land
// in the next group (1 << 10 is the empty bit of ink 0), so positions must stay below
// kErrorBitInks.
constexpr DWORD kEndBit = 1;
constexpr DWORD kEmptyBit = 1024;
constexpr DWORD kUnusableBit = 0x100000;

// Indexed by ink code. InkColorCode yields 0 to 13, while kInkCodeColorMeter picks entry 16, so
// removing or moving an entry changes which name is looked up.
constexpr const wchar_t* kInkKeys[] = {L"BK", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY", L"PK", L"MK",
                                       L"LK", L"RD", L"BL", L"CL", L"LLK", L"OR", L"",  L"CL"};
constexpr int kInkStyles[] = {1, 2, 3, 4, 5, 6, 7, 1, 1, 8, 9, 10, 11, 12};
// Codes 7 and 8 take 3025 and 3024, out of numeric order, so the id cannot be computed from the
// code.
constexpr UINT kInkTips[] = {3017, 3018, 3019, 3020, 3021, 3022, 3023, 3025, 3024, 3026, 3027, 3028, 3029, 3030};

// Clamped because the count bounds loops and control ids: -1 gives 0 and 20 gives 16.
int InkCount(CData* data) {
    int n = data->GetVariantBitCount();
    return n < 0 ? 0 : (n > kMaxInks ? kMaxInks : n);
}

bool PerInkLayout(CData* data) { return data->TestModelVariantWord(cfgflags::model_variant_word::kPerInkMeters) != 0; }

// True when one of the low four bits or bit 15 is set: 0x0008 and 0x8000 count, 0x0010 does not.
bool NotFinal(DWORD status) { return (status & 0x000F) != 0 || (status & 0x8000) != 0; }

// The command travels in wParam and the record in lParam. The send returns only after the control
// has handled it, so callers may pass a record on their own stack.
void Send(HWND page, int control, int command, const void* record) {
    SendDlgItemMessageW(page, control, WM_USER, static_cast<WPARAM>(command),
                        reinterpret_cast<LPARAM>(record));
}

// The level record from the state's ink level bytes; false without ink data.
bool LevelRecord(const CPrinterState* state, InkMeterRequest& record, int* count) {
    const auto& levels = state->fields().inkLevels;
    // Record and count are not written on this path, so a caller must not use them after false.
    if (!levels.present) return false;
    record = InkMeterRequest{};
    int n = static_cast<int>(levels.value.size());
    if (n > kMaxInks) n = kMaxInks;
    for (int k = 0; k < n; ++k) record.levels[k] = levels.value[k];
    *count = n;
    return true;
}

// A position past the end of the list reads as 0, which NotFinal takes as final, so a short list
// cannot keep the poll going.
DWORD StatusWord(const CPrinterState* state, int position) {
    const auto& flags = state->fields().inkFlags;
    return position < static_cast<int>(flags.size()) ? flags[position] : 0;
}

bool AnyNotFinal(const CPrinterState* state, int count) {
    for (int i = 0; i < count; ++i)
        if (NotFinal(StatusWord(state, i))) return true;
    return false;
}

// Only forgets the start; the timer itself is stopped by MainPageTimer.
void EndPoll(PageContext* context) {
    if (context && context->shared) context->shared->inkPollStart = 0;
}

// The start is stamped only while it is 0, so re-arming on each tick keeps the first stamp and the
// limit covers the whole wait.
void ArmPoll(HWND page, PageContext* context, UINT elapse) {
    // Odd, so never the "no poll" 0, and never past now: a start one tick
    // ahead would read as a wait of 49 days at a timer in the same tick.
    if (context->shared && context->shared->inkPollStart == 0)
        context->shared->inkPollStart = (GetTickCount() - 1) | 1;
    // Windows raises periods below 10 ms to 10 ms, so the values 5 and 1 passed here behave alike.
    // Reusing the id replaces a running timer instead of adding a second one.
    SetTimer(page, kInkTimer, elapse, nullptr);
}

// The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF1 to 0x0000000F it
// gives 30.
bool PollTooLong(PageContext* context) {
    return context->shared && context->shared->inkPollStart != 0 &&
           GetTickCount() - context->shared->inkPollStart > kInkPollLimitMs;
}

}  // namespace

int InkColorCode(CData* data, int position) {
    if (data == nullptr || position < 0 || position >= kMaxInks) return -1;
    BYTE ids[kMaxInks] = {};
    if (!data->GetModelUnknown96(ids, kMaxInks)) return -1;
    int id = ids[position];
    // Model ids start at 1 and codes at 0: id 8 becomes code 7, while 0 and 15 give -1.
    return id >= 1 && id <= 14 ? id - 1 : -1;
}

int InkMeterStyle(int code) { return code >= 0 && code < static_cast<int>(std::size(kInkStyles)) ? kInkStyles[code] : 0; }

// 0 stands for no string, and SetInkToolTipText skips loading on it.
UINT InkTipStringId(int code) { return code >= 0 && code < static_cast<int>(std::size(kInkTips)) ? kInkTips[code] : 0; }

// Reads the name from the settings' ini file under the ink's key. The buffer is emptied first, so
// the early failures leave empty text and callers may ignore the result.
BOOL GetInkName(int code, PageContext* context, wchar_t* buffer, int size) {
    if (buffer == nullptr || size <= 0) return FALSE;
    buffer[0] = 0;
    if (context == nullptr || context->settings == nullptr) return FALSE;
    wchar_t key[kInkNameChars] = {};
    if (code >= 0 && code < static_cast<int>(std::size(kInkKeys))) SafeCopyW(key, kInkNameChars, kInkKeys[code]);
    wchar_t file[MAX_PATH] = {};
    if (!context->settings->FlnxGetFilePath(file, MAX_PATH)) return FALSE;
    wchar_t name[kInkNameChars] = {};
    int read = context->settings->GetIniString(L"InkInfo", key, name, kInkNameChars, L"", file);
    SafeCopyW(buffer, size, name);
    // The name has already been copied at this point: a single character gives FALSE and is still
    // in the buffer.
    return read < kInkNameChars && SafeLengthW(name, kInkNameChars) >= 2 ? TRUE : FALSE;
}

void SetInkNameText(HWND control, int code, PageContext* context) {
    wchar_t name[kInkNameTextChars] = {};
    GetInkName(code, context, name, kInkNameTextChars);
    SetWindowTextW(control, name);
}

const wchar_t* SetInkToolTipText(PageContext* context, int position) {
    if (context == nullptr || context->shared == nullptr) return L"";
    wchar_t* text = context->shared->inkTip;
    text[0] = 0;
    int code = InkColorCode(context->settings, position);
    wchar_t tip[kInkTipChars] = {}, name[kInkNameChars] = {};
    UINT id = InkTipStringId(code);
    // An unknown ink has id 0 and leaves the tip part empty; the name part and the separating
    // blank are still written.
    if (id != 0 && ResourceModuleOf(context)) LoadStringW(ResourceModuleOf(context), id, tip, kInkTipChars);
    GetInkName(code, context, name, kInkNameChars);
    SafeFormatW(text, kInkTipChars, L"%s %s", tip, name);
    return text;
}

void InitInkMeters(HWND page, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    HMODULE module = ResourceModuleOf(context);
    int n = InkCount(data);
    if (!PerInkLayout(data)) {
        // Ink 0 belongs to the black meter, so its set-up counts one ink; the colour meter is
        // given the model's whole count.
        InkMeterSetup black{1, module};
        Send(page, kInkBlackMeter, kMeterSingleSetup, &black);
        InkMeterSetup color{n, module};
        Send(page, kInkColorMeter, kMeterCartridgeSetup, &color);
        SetInkNameText(GetDlgItem(page, kInkBlackName), 0, context);
        SetInkNameText(GetDlgItem(page, kInkColorName), kInkCodeColorMeter, context);
        return;
    }
    for (int i = 0; i < n; ++i) {
        InkMeterRequest record{};
        record.kind = InkMeterStyle(InkColorCode(data, i));
        record.module = module;
        // Slots count from 1 and control ids from 0: ink 2 is control 25002 with slot 3.
        record.slot = i + 1;
        record.scale = 100;
        record.flagA = 0;
        record.flagB = -1;
        Send(page, kInkFirstMeter + i, kMeterScaledSetup, &record);
    }
}

void MainPageStartStatus(HWND page) {
    PageContext* context = ContextOf(page);
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    int n = InkCount(data);
    if (data->TestCommWord(8)) {
        ShowWindow(GetDlgItem(page, kInkFrame), SW_HIDE);
        if (PerInkLayout(data)) {
            for (int i = 0; i < n; ++i) ShowWindow(GetDlgItem(page, kInkFirstMeter + i), SW_HIDE);
        } else {
            for (int id : {kInkBlackMeter, kInkColorMeter, kInkBlackName, kInkColorName, kInkBlackText, kInkColorText})
                ShowWindow(GetDlgItem(page, id), SW_HIDE);
        }
        return;
    }
    CPrinterState* state = NewPrinterState(data);
    if (state == nullptr) return;
    bool armed = false;
    // A nonzero result means the answer has to be waited for, so the error bits are not read yet
    // and the timer takes over.
    if (state->RequestStatus() != 0) {
        armed = true;
    } else {
        DWORD errors = state->GetErrorBits();
        // An error starts the status program in both layouts; status words that are not final do
        // so only in the per-ink layout.
        if (CPrinterState::HasError(errors)) {
            state->StartStatusProgram();
            armed = true;
        } else if (!PerInkLayout(data)) {
            ShowTwoMeterLevels(page, context, errors, state);
        } else if (AnyNotFinal(state, n)) {
            state->StartStatusProgram();
            armed = true;
        } else {
            ShowInkLevels(page, context, state);
        }
    }
    delete state;
    // Must come before ArmPoll, which keeps a start that is already there: one left from an
    // earlier wait would use up part of the new limit.
    EndPoll(context);
    if (armed) ArmPoll(page, context, 5);
}

void MainPageTimer(HWND page, UINT_PTR timer) {
    if (timer != kInkTimer) return;
    // Makes the timer fire once per arming, so the branch that goes on waiting has to call ArmPoll
    // again.
    KillTimer(page, kInkTimer);
    PageContext* context = ContextOf(page);
    if (context == nullptr || context->settings == nullptr) return;
    CPrinterState* state = NewPrinterState(context->settings);
    if (state == nullptr) {
        EndPoll(context);
        return;
    }
    switch (state->GetRequestFlag()) {
        case 2: {
            // The reply goes into this new state object before the error bits and levels are read
            // from it.
            state->LoadStoredReply();
            DWORD errors = state->GetErrorBits();
            if (PerInkLayout(context->settings))
                ShowInkLevels(page, context, state);
            else
                ShowTwoMeterLevels(page, context, errors, state);
            EndPoll(context);
            break;
        }
        case 0:
        case -1:
            // A reply that never comes ends the wait like a failed request.
            if (PollTooLong(context)) {
                EndPoll(context);
                ShowInkUnavailable(page, kNoInkStatus, context);
            } else {
                ArmPoll(page, context, 1);
            }
            break;
        case 1:
            EndPoll(context);
            ShowInkUnavailable(page, kNoInkStatus, context);
            break;
        default:
            EndPoll(context);
            break;
    }
    delete state;
}

int ShowInkLevels(HWND page, PageContext* context, const CPrinterState* state) {
    if (state == nullptr) return 0;
    DWORD errors = state->GetErrorBits();
    if (errors == kNoInkStatus) {
        ShowInkUnavailable(page, errors, context);
        return 0;
    }
    // Kind and slot are not filled here; they went to each meter with the InitInkMeters record.
    InkMeterRequest record{};
    int count = 0;
    if (!LevelRecord(state, record, &count)) return 0;
    for (int i = 0; i < count; ++i) {
        DWORD status = StatusWord(state, i);
        int meter = kInkFirstMeter + i;
        // Inks from position 10 up have no error bits. The zero masks make both tests fail, and
        // those inks show their level.
        DWORD bit = i < kErrorBitInks ? (kEndBit << i) : 0;
        DWORD empty = i < kErrorBitInks ? (kEmptyBit << i) : 0;
        // Tested before the error bits, so an ink whose status is not final gets the special
        // display even when its empty bit is set.
        if (NotFinal(status)) {
            record.flagA = (status & 0x08) ? 0 : 1;
            record.levels[i] = 100;
            Send(page, meter, kMeterScaledSpecial, &record);
        } else if (errors & empty) {
            Send(page, meter, kMeterScaledError, nullptr);
        } else if (errors & bit) {
            record.flagA = 0;
            Send(page, meter, kMeterScaledWarning, &record);
        } else {
            Send(page, meter, kMeterScaledLevel, &record);
        }
    }
    return 1;
}

int ShowTwoMeterLevels(HWND page, PageContext* context, DWORD errorBits, const CPrinterState* state) {
    if (errorBits == kNoInkStatus) {
        ShowInkUnavailable(page, errorBits, context);
        return 0;
    }
    InkMeterRequest record{};
    int count = 0;
    if (state == nullptr || !LevelRecord(state, record, &count)) return 0;
    // The level updates go to the meters the set-up made.
    if (errorBits & kEndBit)
        Send(page, kInkBlackMeter, kMeterSingleWarning, nullptr);
    else if (errorBits & kEmptyBit)
        Send(page, kInkBlackMeter, kMeterSingleError, nullptr);
    else if (errorBits & kUnusableBit)
        ShowInkUnavailable(page, errorBits, context);
    else
        Send(page, kInkBlackMeter, kMeterSingleLevel, &record);

    int last = count < kErrorBitInks ? count : kErrorBitInks;
    // Ink 0 is the black meter's, so the colour inks start at 1. The first flagged ink decides for
    // the whole meter: with ink 1 empty (0x800) and ink 2 at its end (0x4), the error display is
    // sent.
    for (int i = 1; i < last; ++i) {
        if (errorBits & (kEndBit << i)) {
            Send(page, kInkColorMeter, kMeterCartridgeWarning, nullptr);
            return 1;
        }
        if (errorBits & (kEmptyBit << i)) {
            Send(page, kInkColorMeter, kMeterCartridgeError, nullptr);
            return 1;
        }
        if (errorBits & (kUnusableBit << i)) {
            ShowInkUnavailable(page, errorBits, context);
            return 1;
        }
    }
    Send(page, kInkColorMeter, kMeterCartridgeLevel, &record);
    return 1;
}

// The bits matter only to the two-meter layout; with one meter per ink they are dropped and the
// whole row is cleared.
void ShowInkUnavailable(HWND page, DWORD errorBits, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    if (PerInkLayout(context->settings))
        ClearInkMeters(page, context);
    else
        DisableInkMeters(page, errorBits, context);
}

void ClearInkMeters(HWND page, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    Enable(page, kInkFrame, FALSE);
    int n = InkCount(context->settings);
    for (int i = 0; i < n; ++i) {
        InkMeterRequest record{};
        Send(page, kInkFirstMeter + i, kMeterScaledSpecial, &record);
    }
}

void DisableInkMeters(HWND page, DWORD errorBits, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    if (errorBits == kNoInkStatus) {
        for (int id : {kInkBlackMeter, kInkColorMeter, kInkBlackName, kInkColorName, kInkBlackText, kInkColorText,
                       kInkFrame})
            Enable(page, id, FALSE);
        return;
    }
    // Black and colour are judged apart: 0x100000 disables the black group, 0x400000 (ink 2) the
    // colour group. The frame surrounds both and is disabled only when both are.
    bool black = (errorBits & kUnusableBit) != 0;
    if (black)
        for (int id : {kInkBlackText, kInkBlackName, kInkBlackMeter}) Enable(page, id, FALSE);
    int n = InkCount(context->settings);
    bool color = false;
    for (int i = 1; i <= n && i < kErrorBitInks; ++i)
        if (errorBits & (kUnusableBit << i)) color = true;
    if (color)
        for (int id : {kInkColorText, kInkColorName, kInkColorMeter}) Enable(page, id, FALSE);
    if (black && color) Enable(page, kInkFrame, FALSE);
}
