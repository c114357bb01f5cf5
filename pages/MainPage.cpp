// The main page's procedure, its start, its notifications and apply, the
// owner-drawn mode picture and the dispatch of its controls.
#include "MainPage.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <iterator>

#include "base/DibResource.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "driverentry/StatusLink.h"
#include "preview/PreviewDrawing.h"
#include "modeldata/CfgDatFlags.h"
#include "modeldata/DevModeFlags.h"
#include "settings/Data.h"
#include "sheets/ColorPresets.h"
#include "sheets/Drawing.h"
#include "sheets/InkLevels.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_features::kSilentSetting == 0x3000000);

// Each pair is a control id followed by its help topic, and many controls share one topic, such as
// 341. A topic of -1 marks a control without help, and the pair of zeros ends the table, so new
// pairs go before it.
constexpr HelpTopicRow kMainPageHelp[] = {
    {900, 256},   {2004, 261},  {2006, 261},  {2007, 272},  {2041, 272},  {2040, 272},  {2033, 279},
    {2030, 277},  {2031, 288},  {2032, 293},  {2003, 325},  {2001, 336},  {2002, 304},  {2008, 304},
    {2009, 304},  {2012, 320},  {2014, 341},  {25000, 341}, {25001, 341}, {25002, 341}, {25003, 341},
    {25004, 341}, {25005, 341}, {25006, 341}, {25007, 341}, {25008, 341}, {2017, 341},  {2018, 341},
    {2019, 341},  {2020, 341},  {2042, 341},  {2043, 341},  {2044, 341},  {2045, 341},  {2046, 341},
    {2057, 341},  {2022, 341},  {2021, 341},  {2023, 341},  {2024, 341},  {2025, 341},  {2026, 341},
    {2027, 341},  {2058, 343},  {2059, 343},  {2015, 352},  {2016, 32},   {2055, 368},  {2013, -1},
    {2005, -1},   {2010, -1},   {2011, -1},   {2048, -1},   {0, 0}};

// Controls a caller without permission to change the settings sees
// disabled; the second row only where the template has them.
constexpr int kLockedControls[] = {2003, 2030, 2032, 2033, 2002, 2001, 2006, 2004, 2008, 2009, 2005,
                                   2011, 2031, 2015, 2019, 2020, 2014, 2017, 2018, 2012, 2021, 2022};
constexpr int kLockedIfPresent[] = {2047, 2048, 2055, 2053, 2040, 2041, 2007, 8107, 8108, 8112, 8113};

// A COLORREF holds blue, green and red from its third byte down, so this is red 0xC6, green 0xC3
// and blue 0xC6. DrawTransparentBitmap gets it as the colour to leave out of the roll cut picture.
constexpr COLORREF kRollCutTransparent = 0xC6C3C6;
constexpr int kIllustrationPalette = 9500;

// Turns the mode into the kind FillMediaList expects when the page becomes active. The stored list
// and any unknown mode share kind 2.
int MediaKindForMode(int mode) {
    switch (mode) {
        case kModeWordQuality: return 0;
        case kModeWordCustom: return 3;
        default: return 2;
    }
}

}  // namespace

// Answers the value stored with the selected entry, not its position. CB_ERR (-1) stands for no
// selection, so an entry whose own value is -1 could not be told from it.
LPARAM SelectedItemData(HWND list) {
    const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return at == CB_ERR ? CB_ERR : SendMessageW(list, CB_GETITEMDATA, at, 0);
}

// Makes the bitmap for a picture resource in the colours of the given device context. The caller
// owns the result and must delete it, as MainPageDrawItem does through GdiOwner. Null comes back
// for a missing module, a negative id or a resource that does not load.
HBITMAP LoadModeBitmap(PageContext* context, int id, HDC dc) {
    HMODULE module = ResourceModuleOf(context);
    DibResource dib;
    if (module == nullptr || id < 0 || !LoadDibResource(module, id, dib)) return nullptr;
    // Only a picture with one plane and 8 bits a pixel, without the core mark, takes the palette
    // path below. All others are left to LoadBitmapW.
    if (dib.core || dib.header->biPlanes != 1 || dib.bitCount != 8)
        return LoadBitmapW(module, MAKEINTRESOURCEW(id));
    const GdiOwner<HPALETTE> palette(CreateDibPalette(dib.header));
    // CreateDIBitmap converts the pixels to the colours the device context has at that moment, so
    // the picture's own palette has to be selected and realized before it. If no palette could be
    // made, the bitmap is still created with the colours already in place.
    HPALETTE old = palette ? SelectPalette(dc, palette.get(), FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    HBITMAP bitmap = CreateDIBitmap(dc, dib.header, CBM_INIT, dib.bits, dib.info, DIB_RGB_COLORS);
    // The old palette must go back before the function ends, because the owner then deletes the
    // new one and a palette still selected must not be deleted.
    if (palette) SelectPalette(dc, old, FALSE);
    return bitmap;
}

// First brings the settings into a state the page can show, then fills the lists for the current
// mode, and last refreshes the controls, the preview and the ink meters, which are the same for
// all modes.
int MainPageInit(HWND page, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    // Any colour value other than DMCOLOR_COLOR shows as monochrome.
    CheckRadioButton(page, kColorRadio, kMonoRadio, data->CDevMode::GetColor() == DMCOLOR_COLOR ? kColorRadio : kMonoRadio);
    int records = 0;
    data->GetPrintModeRecordCount(&records);
    // The index counts from 0: with 5 records, 4 is the last good one, and 5 falls back to the
    // quality mode and record 0. If there are no records at all, index 0 takes the fallback too.
    // This must come before the switch below, which reads the mode.
    if (data->GetPrintModeIndex() >= records) {
        data->SetColorCorrection(kModeWordQuality);
        data->ApplyItemRecord(0);
    }
    int settings = 0;
    data->GetSettingCount(&settings);
    // Has to run before the switch, whose custom case asks for both of these modes when it chooses
    // the media kind.
    if (data->IsCmModeTwo() && settings == 0) data->SetCmModeFive();
    // The quality and custom modes fill the settings list, while the stored mode fills the stored
    // list in its place. A mode outside the three fills no list, but the common steps after the
    // switch still run.
    switch (data->GetItemChoice()) {
        case kModeWordQuality:
            SetModeRadios(page, context, kModeWordQuality);
            FillQualityTrackBar(page, context);
            FillMediaList(page, context, 0);
            FillSettingsList(page, context, 0);
            break;
        case kModeWordStoredList:
            FillMediaList(page, context, 2);
            FillStoredList(page, context);
            SetModeRadios(page, context, kModeWordStoredList);
            break;
        case kModeWordCustom:
            data->ClearSpecialWord();
            SetModeRadios(page, context, kModeWordCustom);
            // Kind 3 is used only in one of these two modes; otherwise the custom mode gets kind
            // 2, the same as the stored list.
            FillMediaList(page, context, data->IsCmModeFive() || data->IsCmModeTwo() ? 3 : 2);
            FillSettingsList(page, context, 0);
            break;
        default: break;
    }
    RefreshModeControls(page, context);
    SelectModePicture(page, context);
    EnableThirdMode(page, context);
    CheckDlgButton(page, kPreviewOption, data->TestJobOptions(dmflags::job::kPreview) ? BST_CHECKED : BST_UNCHECKED);
    // Each start of the page begins with the option off. A click on its check box sets the value,
    // and MainPageApply writes it out for models that have the setting.
    shared->keepSettings = 0;
    RefreshKeepSettings(page, context);
    ShowModeOneRadio(page, context);
    DrawSettingsPreview(page, context, kIllustration);
    // The guide button may be absent from the template. Where it exists, two separate conditions
    // apply: it is hidden when the driver key query answers 0, and it is disabled when there is no
    // HTML viewer.
    if (HWND guide = GetDlgItem(page, kOnlineGuide)) {
        ShowWindow(guide, QueryDriverKeyString(data, nullptr, 0) != 0 ? SW_SHOW : SW_HIDE);
        EnableWindow(guide, HasHtmlViewer());
    }
    InitInkMeters(page, context);
    SetModelCaption(GetDlgItem(page, kModelCaption), context);
    return 1;
}

// Brings the derived values up to date, stores the keep-settings option, and then copies the
// record to the session and reports success to the property sheet's owner.
void MainPageApply(HWND page, PageContext* context) {
    CData* data = context->settings;
    // Both recomputations change the settings, so they come before the copy; otherwise the session
    // would get the old values.
    data->RecomputeResolution();
    data->RecomputeMediaDefaults();
    if (data->TestModelFeatures(cfgflags::model_features::kSilentSetting)) {
        const INT32 keep = context->shared->keepSettings;
        // A failed write is reported to the user but does not stop the apply, so the record still
        // reaches the session.
        if (!SetPrinterItem(data, kRegSilent, REG_DWORD, &keep, sizeof keep))
            ShowDriverMessage(page, context, MB_OK | MB_ICONEXCLAMATION, kApplyNotStored);
    }
    SheetSession* session = context->session;
    // Without a session there is no record to fill and nobody to report to.
    if (session == nullptr) return;
    auto* own = reinterpret_cast<DEVMODEW*>(session->devMode);
    // The settings may already be working on the session's own record, and then there is nothing
    // to copy.
    if (data->GetDevMode() != own) CopyDevMode(data->GetDevMode(), own);
    // The callback is optional. The result is set on the handle at index 0, this page's place in
    // the sheet.
    if (session->pfnComPropSheet)
        session->pfnComPropSheet(session->hComPropSheet, CPSFUNC_SET_RESULT,
                                 reinterpret_cast<LPARAM>(session->pageHandles[0]), CPSUI_OK);
    // A dialog procedure's return value only says that the message was handled, so the sheet reads
    // the real answer to PSN_APPLY from this slot.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
}

void MainPageNotify(HWND page, PageContext* context, const NMHDR* notification) {
    AnswerTipText(notification, context, kTipMainPage);
    CData* data = context->settings;
    switch (notification->code) {
        case PSN_SETACTIVE:
            // Other pages work on the same settings, so the lists and controls are brought up to
            // date each time this page is shown again.
            FillMediaList(page, context, MediaKindForMode(data->GetItemChoice()));
            RefreshKeepSettings(page, context);
            RefreshModeControls(page, context);
            if (data->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets)) {
                FillPresetList(page, context->shared, kPresetList, 4);
                ShowPresetList(page, data, 0);
            }
            break;
        case PSN_APPLY:
            MainPageApply(page, context);
            // Follows the apply, which still needs the context, and also runs when the apply ended
            // early for lack of a session.
            ReleasePageData(context);
            break;
        case PSN_RESET: CancelPageChanges(context); break;
        case PSN_HELP: ShowPageHelp(page, context, kMainPageTopic); break;
        default: break;
    }
}

// The lock is applied again at each paint, so controls that a refresh has enabled in the meantime
// are disabled once more. Without a session nothing is locked. BeginPaint and EndPaint are needed
// even though nothing is drawn, or WM_PAINT would keep coming.
void MainPagePaint(HWND page, PageContext* context) {
    PAINTSTRUCT paint;
    BeginPaint(page, &paint);
    if (context->session && context->session->permission == 0) {
        for (int id : kLockedControls) EnableWindow(GetDlgItem(page, id), FALSE);
        for (int id : kLockedIfPresent)
            if (HWND control = GetDlgItem(page, id)) EnableWindow(control, FALSE);
    }
    EndPaint(page, &paint);
}

// Draws two controls, the illustration and the mode picture, and leaves any other item untouched
// for DrawSettingsListItem, which the dialog procedure calls next with the same item.
void MainPageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
    if (item->CtlID == static_cast<UINT>(kIllustration)) {
        PaintSettingsPreview(item->hDC, page, context, kIllustration, item->rcItem);
        return;
    }
    if (item->CtlID != static_cast<UINT>(kModePicture)) return;
    const int id = context->shared->modePictureId;
    // Nothing is drawn when no picture is chosen or when only the focus changed.
    if (id == kNoModePicture || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    CData* data = context->settings;
    const GdiOwner<HBITMAP> picture(LoadModeBitmap(context, id, item->hDC));
    if (data->TestModelCapabilities(cfgflags::model_capabilities::kColorPrintModeFlag) && data->IsColorPrintModeMethod2() == 1) {
        BITMAP size{};
        const int top = item->rcItem.top, height = item->rcItem.bottom - item->rcItem.top;
        if (picture && GetObjectW(picture.get(), sizeof size, &size))
            DrawTransparentBitmap(item->hDC, picture.get(), item->rcItem.left, top + (height - size.bmHeight) / 2,
                                  kTransparentGrey);
        // The second picture goes into the same control against the right edge. It is drawn later,
        // so it lies on top where the two overlap. Each is loaded and drawn on its own, so one
        // failing does not keep the other away.
        if (const GdiOwner<HBITMAP> cut{LoadModeBitmap(context, kRollCutPicture, item->hDC)}) {
            BITMAP cutSize{};
            if (GetObjectW(cut.get(), sizeof cutSize, &cutSize))
                DrawTransparentBitmap(item->hDC, cut.get(), item->rcItem.right - cutSize.bmWidth,
                                      top + (height - cutSize.bmHeight) / 2, kRollCutTransparent);
        }
    } else if (picture) {
        DrawCenteredBitmap(item, picture.get());
    }
    GdiOwner<HBITMAP> palette;
    // The loaded bitmap itself is not used; a successful load only decides whether the
    // illustration is drawn again. That control's own draw message takes the first branch above
    // and returns, so it does not lead back here.
    if (LoadPaletteBitmap(context, kIllustrationPalette, palette.put(), item->hDC))
        DrawSettingsPreview(page, context, kIllustration);
}

// Most cases check the notification code here, since one control sends several. Changes go into
// the settings or the shared data at once, and MainPageApply later hands the result over.
void MainPageCommand(HWND page, PageContext* context, int controlId, int code) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    switch (controlId) {
        case kColorAdjustButton:
            if (code == BN_CLICKED) OpenColorAdjust(page, context);
            break;
        case kSettingsList:
            // These are three moments of one use of the list: it opens, it closes, and the user
            // confirms an entry. CBN_SELENDOK is not sent when the choice is cancelled.
            if (code == CBN_DROPDOWN) SettingsListDropDown(page, context);
            else if (code == CBN_CLOSEUP) SettingsListClosed(page, context);
            else if (code == CBN_SELENDOK) SettingsListSelected(page, context);
            break;
        case kMediaList:
            if (code == CBN_SELCHANGE) MediaChanged(page, context);
            break;
        case kStoredListOption:
            if (code != BN_CLICKED) break;
            data->ApplyItemChange(settings_item::kSpecialMode, Checked(page, kStoredListOption) ? 1 : 0);
            NotifySheetChanged(page, context);
            break;
        case kPreviewOption: {
            if (code != BN_CLICKED) break;
            const DWORD off = 0;
            // The registry value is written as 0 whether the box is ticked or cleared. The state
            // of the box goes into the job option bit, which MainPageInit reads back.
            data->RegWritePortValue(kRegPrintPreviewOff, &off, sizeof off, 0);
            data->ChangeJobOptions(dmflags::job::kPreview, Checked(page, kPreviewOption) ? 1 : 0);
            NotifySheetChanged(page, context);
            break;
        }
        case kModeQuality:
        case kModeStoredList:
        case kModeCustom:
        case kModeQualityAlt:
            if (code == BN_CLICKED) ModeChanged(page, context, controlId);
            break;
        case kKeepSettings:
            if (code != BN_CLICKED) break;
            // Kept only in the shared data for now; the registry is written in MainPageApply, so
            // cancelling the sheet leaves it as it was.
            shared->keepSettings = Checked(page, kKeepSettings) ? 1 : 0;
            NotifySheetChanged(page, context);
            break;
        case kColorRadio:
        case kMonoRadio:
            if (code == BN_CLICKED) ColorChanged(page, context, controlId);
            break;
        case kOnlineGuide:
            if (code == BN_CLICKED) OpenGuide(page, context);
            break;
        case kOption32Check:
            if (code == BN_CLICKED) PrivateFlagCheckChanged(page, context);
            break;
        case kCorrectionList: {
            if (code != CBN_SELCHANGE) break;
            NotifySheetChanged(page, context);
            // Both fields of the loaded setting are cleared before the new correction is applied.
            // The method comes from the value stored with the entry, so the order of the list is
            // free to change.
            shared->loadedSetting = 0;
            shared->loadedSettingNumber = 0;
            data->ApplyItemChange(settings_item::kCorrectionMethod,
                                  static_cast<int>(SelectedItemData(GetDlgItem(page, kCorrectionList))));
            break;
        }
        case kSourceOptionCheck: {
            if (code != BN_CLICKED) break;
            const bool on = Checked(page, kSourceOptionCheck);
            // Two settings move together: ticked gives method 5 with option flag 2 on, cleared
            // gives method 0 with the flag off. Changing one without the other would leave them in
            // disagreement.
            data->SetCorrectionMethod(on ? 5 : 0);
            data->ChangeOptionFlags(2, on ? 1 : 0);
            NotifySheetChanged(page, context);
            break;
        }
        case kColorChoiceList:
            if (code == CBN_SELCHANGE) ColorListChanged(page, context);
            break;
        // This handler gets every notification code and has to sort them out itself.
        case kPresetList: PresetChanged(page, context, kPresetList, code, FALSE); break;
        default: break;
    }
}

// Start, end and list measuring are answered without a stored context. Everything after the check
// below can rely on context, settings and shared data being present.
INT_PTR CALLBACK MainPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            PageContext* context = StartPage(page, lParam);
            if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return TRUE;
            MainPageInit(page, context);
            DialogHelpTips(page, kTipMainPage);
            const UINT32 marker = context->shared->startMarker;
            if (marker == kMarkerColorAdjust || marker == kMarkerColorAdjustW) {
                // The start marker asks for the colour adjustment to open with the page. Clearing
                // it first makes the request work once, even if the page is created again with the
                // same shared data. The click is posted, not called, so that WM_INITDIALOG
                // finishes before the other dialog opens.
                context->shared->startMarker = 0;
                PostMessageW(page, WM_COMMAND, MAKEWPARAM(kColorAdjustButton, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(page, kColorAdjustButton)));
            }
            MainPageStartStatus(page);
            return TRUE;
        }
        case WM_DESTROY: EndPage(page); return FALSE;
        case WM_MEASUREITEM: {
            // Comes before WM_INITDIALOG: the lists are measured by their font.
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item->CtlID != static_cast<UINT>(kSettingsList) && item->CtlID != static_cast<UINT>(kMediaList))
                return FALSE;
            MeasureComboItem(page, item);
            return TRUE;
        }
        default: break;
    }
    PageContext* context = ContextOf(page);
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: MainPageCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY: MainPageNotify(page, context, reinterpret_cast<const NMHDR*>(lParam)); return TRUE;
        case WM_HSCROLL: {
            NotifySheetChanged(page, context);
            HWND track = GetDlgItem(page, kQualityTrackBar);
            const bool fromTrack =
                context->session && context->session->pagesPrepared
                    ? reinterpret_cast<HWND>(lParam) == track
                    : HIWORD(lParam) == LOWORD(reinterpret_cast<ULONG_PTR>(track));
            if (track && fromTrack) QualityChanged(page, context);
            return TRUE;
        }
        case WM_TIMER: MainPageTimer(page, wParam); return TRUE;
        case WM_PAINT: MainPagePaint(page, context); return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            MainPageDrawItem(page, context, item);
            // Both functions see every item, and each must ignore controls that are not its own.
            DrawSettingsListItem(page, context, item);
            return TRUE;
        }
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(page, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kMainPageHelp);
            return TRUE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(page, page, HELP_CONTEXTMENU, kMainPageHelp); return TRUE;
        case WM_LBUTTONDOWN:
        // A plain text label lets mouse clicks through to the dialog, so a click on a quality
        // label arrives here as the page's own. The second press of a quick pair comes as a double
        // click and is treated the same, so it is not lost.
        case WM_LBUTTONDBLCLK: QualityLabelClicked(page, context); return TRUE;
        default: return FALSE;
    }
}
