// Templates, bitmaps and icons of the status windows' tests.
#pragma once

#define IDD_TEST_PLAIN 100        /* "MS Sans Serif" 8 */
#define IDD_TEST_SANS10 101       /* "MS Sans Serif" 10 */
#define IDD_TEST_OTHER_FACE 102   /* "Tahoma" 8 */
#define IDD_TEST_LOWER_CASE 103   /* "ms sans serif" 8 */
#define IDD_TEST_HELV 104         /* "Helv" 8 */
#define IDD_TEST_BROKEN 110       /* a control of a class nobody registers */
#define IDD_TEST_CONTROLS 120
#define IDD_TEST_NO_GAUGE 121

#define IDC_TEST_TEXT 1001
#define IDC_TEST_BAR 1002
#define IDC_TEST_PICTURE 1003
#define IDC_TEST_BUTTON 1004
#define IDC_TEST_BOLD 1005
#define IDC_TEST_COLOUR 1006
#define IDC_TEST_GAUGE 31002

#define IDB_TEST_RED 2001
#define IDB_TEST_GREEN 2002
#define IDB_TEST_BLUE 2003
#define IDB_TEST_PAL256 2004
#define IDB_TEST_CORE 2005
#define IDB_TEST_CUT 2006
#define IDB_TEST_MISSING 2099
#define IDI_TEST_BLUE 2101
