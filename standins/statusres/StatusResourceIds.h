#pragma once
/* The controls of the status windows: the ink meter's marks, the printer
   pictures and icons, and the boards that show every control (templates
   of qzhost screens and the tests). */
#define IDB_MARK_FIRST 15000          /* 15000-15015: warning and error marks, four sizes, masks at +2 */
#define IDB_PRINTER_FRAME1 24200      /* 256-colour frames of a print head crossing the page */
#define IDB_PRINTER_FRAME2 24201
#define IDB_PRINTER_FRAME3 24202
#define IDB_PRINTER_IDLE 24203        /* 24-bit picture */
#define IDI_INK_DROP 24300
#define IDI_ATTENTION 24301

#define IDD_METER_BOARD 24000         /* twelve ink meters with their labels */
#define IDD_TRACKBAR_BOARD 24001      /* four track bars with labels and notices */
#define IDD_CONTROL_BOARD 24002       /* level bars, pictures, flat buttons, texts, the gauge */
#define IDC_BOARD_TITLE 24100
#define IDC_BOARD_ITEM 24101          /* 24101-24112: the board's controls */
#define IDC_BOARD_LABEL 24121         /* 24121-24132: a label under each */
#define IDC_BOARD_NOTICE 24141        /* 24141-24144: what the track bars told the board */
#define IDC_BOARD_GAUGE 31002         /* the item the gauge replaces */
#define IDS_FLAT_BUTTON 24400         /* the flat buttons' caption */

// Default polling period of the status window, in seconds, as text.
#define IDS_MONITOR_PERIOD 1340
// Names of the inks a sub-message lists, one per cartridge slot.
#define IDS_INK_NAME_FIRST 4150
// Cartridge names and vertical ink labels of the consumables dialogs.
#define IDS_CARTRIDGE_NAME_FIRST 30665
#define IDS_VERTICAL_LABEL_FIRST 31400
// Messages of the two remaining-ink percentages.
#define IDS_PERCENT_FIRST 30650
// The ink-status address and its header.
#define IDS_INKSTATUSURL 31086
#define IDS_INKSTATUSURL_HEADER 31087
// Trouble-shooting pages: this plus a status's trouble number.
#define IDR_TROUBLE_PAGE_BASE 11010

/* The tray launcher: its context menu (the first item becomes the
   printer's name), its icon in three states, and for each extension item
   of the demo's menu a text (language libraries) and a picture. */
#define IDM_TRAY_MENU 801
#define IDI_TRAY_FIRST 700            /* 700-702 */
#define ID_TRAY_STATUS 900
#define ID_TRAY_PREFERENCES 901
#define ID_TRAY_NOZZLE_CHECK 920
#define ID_TRAY_HEAD_CLEANING 921
#define ID_TRAY_INK_ORDER 922
#define ID_TRAY_DRIVER_UPDATE 925
#define ID_TRAY_GUIDE 930
#define ID_TRAY_SUPPORT_SITE 950
