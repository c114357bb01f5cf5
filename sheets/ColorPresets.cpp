/*
 * Keeps a preset list in step with the preset number held in the settings, in both directions.
 * ShowPresetList reads the stored number and refills through FillPresetList only when the
 * selection differs; PresetChanged stores the chosen number and writes that preset's row into the
 * settings. A list position, its item data and a row of the table are all the same number, so the
 * entries must stay in this order.
 */
#include "ColorPresets.h"

#include "ColorLists.h"
#include "PageFramework.h"
#include "settings/Data.h"

const INT16 kColorPresetRows[4][kPresetValues] = {
    {0, 0, 3, 0, 0, 0, 0, 0, 0},
    {-8, -45, 3, 0, 0, 0, 0, 0, 0},
    {4, 20, 3, 0, 0, 0, 0, 0, 0},
    {40, 48, 3, 0, 0, 0, 0, -2, 0},
};

namespace {

constexpr int kMainLabel = 8112, kMainList = 8113, kDialogLabel = 8500, kDialogList = 8501;
constexpr UINT kFirstPresetString = 8114;
constexpr int kBrightnessCheck = 8521, kBrightnessList = 8571;
constexpr int kGammaItem = 13;
constexpr int kLateValues[] = {0, 1, 6, 7, 8, 11};

}  // namespace

void FillPresetList(HWND window, PageSharedData* shared, int listId, int count) {
    HWND list = GetDlgItem(window, listId);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        if (shared && shared->resourceModule) LoadStringW(shared->resourceModule, kFirstPresetString + i, text, MAX_PATH);
        LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, i);
    }
}

void ShowPresetList(HWND window, CData* data, int which) {
    if (data == nullptr) return;
    int label = which == 0 ? kMainLabel : kDialogLabel, listId = which == 0 ? kMainList : kDialogList;
    HWND list = GetDlgItem(window, listId);
    int preset = data->GetColorAdjustExtra();
    // A list just created has no selection (-1), which differs from any preset 0 to 4, so the
    // first call fills it.
    if (SendMessageW(list, CB_GETCURSEL, 0, 0) != preset) {
        PageContext* context = ContextOf(window);
        // The fifth entry exists only while preset 4 is stored. Once a fixed preset such as 2 is
        // stored and the list still shows 4, the refill drops it.
        FillPresetList(window, context ? context->shared : nullptr, listId, preset == kPresetUserDefined ? 5 : 4);
        SendMessageW(list, CB_SETCURSEL, preset, 0);
    }
    BOOL shown = data->GetColorAdjustMethod() == 7 && (which != 0 || data->GetItemChoice() == 1);
    ShowControl(window, label, shown);
    ShowControl(window, listId, shown);
}

int PresetChanged(HWND window, PageContext* context, int listId, int code, BOOL refill) {
    if (code != CBN_SELCHANGE) return 1;
    if (context == nullptr || context->settings == nullptr) return 1;
    CData* data = context->settings;
    NotifySheetChanged(window, context);
    HWND list = GetDlgItem(window, listId);
    int preset = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, SendMessageW(list, CB_GETCURSEL, 0, 0), 0));
    data->SetColorAdjustExtra(static_cast<INT16>(preset));
    // The user-defined entry (4) has no row: its number is stored, the values stay as they are,
    // and the result is 0.
    if (preset < 0 || preset > 3) return 0;
    const INT16* row = kColorPresetRows[preset];
    data->SetColorAdjustValue(9, row[0]);
    data->SetColorAdjustValue(10, row[1]);
    data->ApplyItemChange(kGammaItem, row[2]);
    // Column 3 + k belongs to kLateValues[k]: the -2 of the last row stands in column 7, so k is 4
    // and value 8 receives it.
    for (int k = 0; k < 6; ++k) data->SetColorAdjustValue(kLateValues[k], row[3 + k]);
    if (refill) {
        HWND gamma = GetDlgItem(window, kAdvancedGammaList);
        FillGammaValues(gamma, context, true);
        wchar_t current[MAX_PATH];
        FormatGamma(context, data->GetGamma(), current);
        // The gamma is found by its text, so the list must be filled first; without a match the
        // model's default entry is selected.
        if (SendMessageW(gamma, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current)) == CB_ERR)
            SendMessageW(gamma, CB_SETCURSEL, DefaultGammaIndex(context), 0);
        int value = data->GetColorAdjustValue(11);
        // Value 11 appears in a list or as a check box, depending on this capability.
        if (data->TestModelCapabilities(0x8000000)) {
            HWND brightness = GetDlgItem(window, kBrightnessList);
            LRESULT count = SendMessageW(brightness, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i)
                if (SendMessageW(brightness, CB_GETITEMDATA, i, 0) == value) SendMessageW(brightness, CB_SETCURSEL, i, 0);
        } else {
            CheckDlgButton(window, kBrightnessCheck, value ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    return 1;
}
