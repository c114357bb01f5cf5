// Lists and option boxes of the colour adjustment dialog that shared
// routines fill: quality, colour mode, tone, gamma, two print-mode and
// paper options, and the storage of its signed edits.
#pragma once
#include <windows.h>

#include "PageContext.h"

enum ColorListControl : int {
    kColorModeList = 2102,
    kQualityList = 2128,
    kGammaLabel = 2183,
    kGammaList = 2184,
    kAdvancedGammaLabel = 8502,
    kAdvancedGammaList = 8503,
    kToneCheck = 25010,
};

// Boxes of the dialog that the routines below and MediaChecks.h refresh.
namespace colour_dialog {
constexpr int kInkOption1Check = 2130, kInkOption4Picture = 2136, kInkOption4Check = 2137, kExtraCheck = 2186;
}  // namespace colour_dialog

void StoreEditState(int controlId, PageContext* context, int value);
// The state word of one of the colour adjustment dialog's thirteen edits,
// or null for another control.
UINT16* EditStateWord(PageContext* context, int controlId);
void SetAdjustValueForControl(PageContext* context, int controlId, int value);
void FillQualityList(HWND window, PageContext* context);
int QualityAvailable(PageContext* context, int quality);
void FillColorModeList(HWND window, PageContext* context);
void RefreshToneControls(HWND window, PageContext* context);
void FillGammaList(HWND window, PageContext* context);
void ShowGammaList(HWND window, PageContext* context, BOOL show);
// The text of a gamma value (hundredths) into buffer (MAX_PATH characters).
void FormatGamma(PageContext* context, int value, wchar_t* buffer);
// The entry of the default gamma in the gamma list the model shows.
int DefaultGammaIndex(PageContext* context);
// The advanced gamma list is the model's (capability and colour treatment 7).
bool AdvancedGamma(CData* data);
// Fills a gamma list with the values of its kind; item data the position.
void FillGammaValues(HWND list, PageContext* context, bool advanced);
void RefreshInkOption4Check(HWND window, PageContext* context, BOOL keep);  // RefreshOption2137
void RefreshExtraCheck(HWND window, PageContext* context);  // RefreshOption2186
