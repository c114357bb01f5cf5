// The main page of the printing preferences (template 900): the mode
// selector, the quality track bar, colour or monochrome, the media, the
// settings list, the option check boxes, the mode picture, the settings
// illustration and the printer's ink levels. Every control change goes
// into the sheet's live settings object at once; PSN_APPLY hands the record
// to the session, PSN_RESET puts the sheet's snapshot back.
//
// Every operation takes the page window and the context the page keeps in
// DWLP_USER; everything runs on the sheet's thread.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

// Controls of the page.
enum MainPageControl : int {
    kColorAdjustButton = 2001,
    kQualityTrackBar = 2002,
    kSettingsList = 2003,
    kMediaList = 2004,
    kModePicture = 2005,
    kQualityLowLabel = 2008,
    kQualityHighLabel = 2009,
    kStoredListOption = 2012,
    kModelCaption = 2013,
    kPreviewOption = 2015,
    kIllustration = 2016,
    kModeQuality = 2030,
    kModeStoredList = 2031,
    kModeCustom = 2032,
    kModeQualityAlt = 2033,
    kKeepSettings = 2038,
    kColorRadio = 2040,
    kMonoRadio = 2041,
    kOnlineGuide = 2048,
    kOption32Check = 2053,
    kCorrectionList = 2055,
    kSourceOptionCheck = 2056,
    kColorChoiceLabel = 8107,
    kColorChoiceList = 8108,
    kPresetLabel = 8112,
    kPresetList = 8113,
};

// Strings and pictures of the resource module.
constexpr UINT kEntryTextBase = 1600;   // + the entry's string offset
constexpr UINT kPlaceholderText = 1650;
constexpr UINT kQualityLowBase = 1700;  // + the quality label index
constexpr UINT kQualityHighBase = 1710;
constexpr int kRollCutPicture = 1099;
constexpr int kNoModePicture = -1;
// Item data of the settings list's placeholder.
constexpr LPARAM kPlaceholderData = 1000;
// The page's help topic.
constexpr int kMainPageTopic = 256;

// Mode word (private word 320).
enum MainPageMode : int { kModeWordCustom = 0, kModeWordQuality = 1, kModeWordStoredList = 2 };

INT_PTR CALLBACK MainPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The page's own work.
int MainPageInit(HWND page, PageContext* context);
void MainPageNotify(HWND page, PageContext* context, const NMHDR* notification);
void MainPageApply(HWND page, PageContext* context);
void MainPagePaint(HWND page, PageContext* context);
void MainPageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item);
void MainPageCommand(HWND page, PageContext* context, int controlId, int code);
// The item data of a list's selection, or CB_ERR.
LPARAM SelectedItemData(HWND list);
// The bitmap id of the resource module, with its own palette realised in
// dc for a 256-colour one; null when the module has none. The caller
// deletes it.
HBITMAP LoadModeBitmap(PageContext* context, int id, HDC dc);

// The mode, quality, colour, media and option controls.
void SetModeRadios(HWND page, PageContext* context, int kind);
void FillQualityTrackBar(HWND page, PageContext* context);
void QualityChanged(HWND page, PageContext* context);
void QualityLabelClicked(HWND page, PageContext* context);
void ModeChanged(HWND page, PageContext* context, int controlId);
void ColorChanged(HWND page, PageContext* context, int controlId);
void ColorListChanged(HWND page, PageContext* context);
void SelectColorListEntry(HWND page, PageContext* context, int listId);
void MediaChanged(HWND page, PageContext* context);
void OpenColorAdjust(HWND page, PageContext* context);
void PrivateFlagCheckChanged(HWND page, PageContext* context);  // Option2053Changed
void ForceMonochrome(HWND page, PageContext* context);
void RefreshModeControls(HWND page, PageContext* context);
void ShowModeOneRadio(HWND page, PageContext* context);
void EnableThirdMode(HWND page, PageContext* context);
void RefreshKeepSettings(HWND page, PageContext* context);
void SelectModePicture(HWND page, PageContext* context);
void SyncPrintModeOption(HWND page, PageContext* context);
void ApplyPrintModeOptions(HWND page, PageContext* context);
// The number of quality positions for the current media and colour.
int QualityPositions(PageContext* context);

// The settings list (list 2003).
void FillSettingsList(HWND page, PageContext* context, int keepFirst);
void FillStoredList(HWND page, PageContext* context);
void SettingsListDropDown(HWND page, PageContext* context);
void SettingsListClosed(HWND page, PageContext* context);
void SettingsListSelected(HWND page, PageContext* context);
void DrawSettingsListItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item);
