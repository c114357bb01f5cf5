// Templates, items, strings, pictures and sounds of the status windows in
// the printer's resource libraries.
#pragma once
#include <windows.h>

// Dialog types of the status window.
enum StatusDialogType {
    kDialogPopup = 1,         // QTM_DLGTYPE_POPUP
    kDialogDetail = 2,        // QTM_DLGTYPE_DETAIL
    kDialogProgress = 3,      // QTM_DLGTYPE_PROGRESS
    kDialogHideProgress = 4,  // QTM_DLGTYPE_HIDEPROGRESS
};

enum StatusTemplate : UINT {
    kStatusWindowTemplate = 102,
    kTroubleShootTemplate = 103,
    kVersionTemplate = 104,
    kDoubleSidesTemplate = 105,
    kInkSaveTemplate = 123,
    kPlatenGapTemplate = 124,
};

constexpr int kInkTanks = 4;

// Items of the status window, band by band, and its markers.
enum StatusWindowItem {
    // Message view.
    kItemMessageBanner = 377,
    kItemStatusPicture = 210,
    kItemSubMessage = 212,
    kItemMessage = 384,
    kItemTroubleIcon = 241,
    kItemTroubleButton = 215,
    kItemDocumentName = 307,
    // Progress view.
    kItemProgressBanner = 378,
    kItemJobDocument = 300,
    kItemJobPages = 301,
    kItemJobTime = 302,
    kItemJobPicture = 304,
    kItemJobBar = 305,
    kItemJobDetails = 306,
    kItemStopButton = 308,
    kItemPauseButton = 309,
    kItemJobOrderButton = 389,
    kItemJobQueueButton = 411,
    // Support view.
    kItemSupport = 386,
    // Ink tank view: meters and labels one per tank.
    kItemMeter = 390,
    kItemInkLabel = 359,
    kItemInkText = 311,
    kItemInkInfoButton = 30600,
    kItemInkNote = 30601,
    kItemInkDetailText = 30602,
    // Button view.
    kItemSubButton = 325,
    kItemOrderButton = 388,
    kItemQueueButton = 410,
    // Tip view.
    kItemTipLine = 216,
    kItemTipButton = 317,
    kItemTipText = 318,
    kItemTipIcon = 319,
    kItemTipHelp = 320,
    // Invisible markers between the bands.
    kMarkerMessageEnd = 380,
    kMarkerProgressTop = 382,
    kMarkerSupportEnd = 385,
    kMarkerInkEnd = 381,
    kMarkerInkDetailEnd = 30603,
    kMarkerButtonEnd = 379,
};

enum StatusWindowString : UINT {
    kStringStatusCaption = 1100,
    kStringPaperSize = 1500,
    kStringMediaType = 1560,
    kStringPause = 1602,
    kStringResume = 1603,
    kStringPages = 1700,          // two numbers
    kStringMinutesLeft = 1702,    // minutes
    kStringSecondsLeft = 1703,    // seconds
    kStringSpecialTip = 2201,
    kStringSpecialTipHelp = 2202,
    kStringTipCount = 2203,
    kStringFirstTip = 2300,       // + k
    kStringFirstTipHelp = 2400,   // + k
    kStringOrderCaption = 31299,
};

enum StatusWindowPicture : UINT {
    kBitmapBanner = 595,
    kBitmapJobFrame = 589,        // 589-591
    kBitmapJobStill = 591,
    kIconTrouble = 631,
    kIconPaused = 640,
    kDefaultAnimation = 750,
};

// Sizes of the pictures drawn.
constexpr int kBannerWidth = 120;
constexpr int kBannerHeight = 42;
constexpr int kStatusPictureWidth = 111;
constexpr int kStatusPictureHeight = 88;

// Captions of the OK button that carry a meaning (string ids).
enum StatusButtonCaption {
    kCaptionClose = 1600,
    kCaptionStop = 1601,
    kCaptionInkCancel = 1606,
    kCaptionStopReset = 1612,
};

// The static control's set-icon message.
constexpr UINT kStaticSetIcon = 0x0170;
