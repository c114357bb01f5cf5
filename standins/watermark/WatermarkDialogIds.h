// The watermark library stand-in's own dialog: the marks of the table it
// hands back, a name for a new text mark, and its buttons.
#pragma once

#define IDD_WATERMARKS 100
#define IDC_WATERMARK_LIST 101
#define IDC_WATERMARK_NAME 102
#define IDC_WATERMARK_ADD 103
#define IDC_WATERMARK_DELETE 104
#define IDC_WATERMARK_HELP 105
