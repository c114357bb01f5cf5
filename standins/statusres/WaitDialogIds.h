#pragma once
/* The status agent's wait dialog: its template, its text item, and the
   caption and text strings. */
#define IDD_WAIT_AGENT 111
#define IDC_WAIT_TEXT 222
#define IDS_WAIT_CAPTION 1360
#define IDS_WAIT_TEXT 3003
