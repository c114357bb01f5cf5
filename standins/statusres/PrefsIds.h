#pragma once
/* The monitoring preferences (templates 100 and 101 with the ordering
   service's boxes), the icon registration's question (145), and their
   pictures and texts. */
#define IDD_MONITOR_PREFS 100
#define IDD_MONITOR_PREFS_ORDERING 101
#define IDD_ENTRY_ICON 145
#define IDC_PREFS_HELP 9
#define IDC_PREFS_NOTIFY_LIST 200
#define IDC_PREFS_SOUND_ICON 201
#define IDC_PREFS_SOUND 202
#define IDC_PREFS_DEFAULTS 203
#define IDC_PREFS_TRAY_ICON 204
#define IDC_PREFS_ICON_LIST 205
#define IDC_PREFS_TRAY_ENABLE 206
#define IDC_PREFS_PICTURE 207
#define IDC_PREFS_SHARED 208
#define IDC_PREFS_NOTIFY_GROUP 220
#define IDC_PREFS_ICON_GROUP 221
#define IDC_PREFS_NOTIFY_TEXT 222
#define IDC_PREFS_ICON_TEXT 223
#define IDC_PREFS_IO_POPUP 31036
#define IDC_PREFS_BANNER 31037
#define IDC_PREFS_ENV_CHECK 31038
#define IDC_ENTRY_ANIMATION 245
#define IDC_ENTRY_TEXT 246

#define IDB_NOTIFY_STATES 400         /* off, on; 16 pixels wide each */
#define IDB_TRAY_OFF 500              /* the icon switched off */
#define IDB_TRAY_PICTURE1 501         /* 501-503: the tray icon's three pictures */
#define IDI_PREFS_NOTIFY 611
#define IDI_PREFS_SOUND 612

#define IDS_NOTIFY_COUNT 1000         /* the notification items: their count, then 1001 on */
#define IDS_NOTIFY_HEADER_ITEM 1120
#define IDS_NOTIFY_HEADER_STATE 1121
#define IDS_NOTIFY_ON 1122
#define IDS_NOTIFY_OFF 1123
#define IDS_SHARED_WARNING 1226
#define IDS_HELP_MENU_ITEM 244
#define IDS_ENTRY_TEXT 247
#define IDS_BANNER 250
#define IDS_ENV_CHECK 260
