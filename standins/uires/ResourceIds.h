/* Ids of the resource modules that no table of the model data gives: the
   strings that the tests of the string helpers read. Paper, source, media
   and watermark strings take the ids their readers compute (see the .rc
   files). Shared by the .rc sources and the tests. */
#pragma once

#define IDS_TEST_TWO_LINES 32000
#define IDS_TEST_CRLF_LINES 32001
#define IDS_TEST_LONG 32002
#define IDS_TEST_MISSING 32003

/* The control library's classes in a template, with the meters' marks
   (15000-15015, as in the status resource library). */
#define IDD_DRIVER_CONTROLS 24000
#define IDC_DRIVER_TITLE 24100
#define IDC_DRIVER_METER 24101        /* 24101-24108 */
#define IDC_DRIVER_METER_LABEL 24121  /* 24121-24128 */
#define IDC_DRIVER_TRACK 24111        /* 24111-24113 */
#define IDC_DRIVER_TRACK_LABEL 24131  /* 24131-24133 */
#define IDC_DRIVER_TRACK_NOTICE 24141 /* 24141-24143 */

/* A page of the property sheets' framework: the ink frame and meters, a
   media list, the colour preset list and a few buttons, for the tooltip
   and page tests and the pictures. */
#define IDD_SHEET_TEST 24200

/* A test property sheet: two pages and a sub-dialog over the first. */
#define IDD_TEST_PAGE_ONE 24210
#define IDD_TEST_PAGE_TWO 24211
#define IDD_TEST_DETAILS 24212
#define IDC_TEST_NAME 24220
#define IDC_TEST_PAPER 24221
#define IDC_TEST_QUALITY 24222
#define IDC_TEST_PREVIEW 24223
#define IDC_TEST_DETAILS 24224
#define IDC_TEST_PORTRAIT 24225
#define IDC_TEST_LANDSCAPE 24226
#define IDC_TEST_COPIES 24227
#define IDC_TEST_PAGES 24228
#define IDC_TEST_NOTE 24229
#define IDC_TEST_TRAY 24230
