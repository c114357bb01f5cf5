#pragma once
/* The status window and its dialogs: templates, items, strings, pictures,
   sounds and trouble-shooting pages. */
#define IDD_STATUS_WINDOW 102
#define IDD_TROUBLE_SHOOT 103
#define IDD_VERSION 104
#define IDD_DOUBLE_SIDES 105
#define IDD_INK_SAVE 123
#define IDD_PLATEN_GAP 124

/* The status window, band by band from the top of the template; the
   markers between the bands are invisible. */
#define IDC_MESSAGE_BANNER 377
#define IDC_STATUS_PICTURE 210
#define IDC_SUB_MESSAGE 212
#define IDC_MESSAGE 384
#define IDC_TROUBLE_ICON 241
#define IDC_TROUBLE_BUTTON 215
#define IDC_DOCUMENT_NAME 307
#define IDC_MARK_MESSAGE_END 380
#define IDC_SUPPORT 386
#define IDC_MARK_SUPPORT_END 385
#define IDC_INK_TEXT 311
#define IDC_INK_DETAIL_TEXT 30602
#define IDC_METER0 390
#define IDC_METER1 391
#define IDC_METER2 392
#define IDC_METER3 393
#define IDC_INK_LABEL0 359
#define IDC_INK_LABEL1 360
#define IDC_INK_LABEL2 361
#define IDC_INK_LABEL3 362
#define IDC_MARK_INK_END 381
#define IDC_INK_INFO_BUTTON 30600
#define IDC_INK_NOTE 30601
#define IDC_MARK_INK_DETAIL_END 30603
#define IDC_QUEUE_BUTTON 410
#define IDC_ORDER_BUTTON 388
#define IDC_SUB_BUTTON 325
#define IDC_MARK_BUTTON_END 379
#define IDC_TIP_LINE 216
#define IDC_TIP_BUTTON 317
#define IDC_TIP_HELP 320
#define IDC_TIP_ICON 319
#define IDC_TIP_TEXT 318
#define IDC_MARK_PROGRESS_TOP 382
#define IDC_PROGRESS_BANNER 378
#define IDC_JOB_DOCUMENT 300
#define IDC_JOB_PAGES 301
#define IDC_JOB_PICTURE 304
#define IDC_JOB_BAR 305
#define IDC_JOB_TIME 302
#define IDC_JOB_DETAILS 306
#define IDC_PAUSE_BUTTON 309
#define IDC_STOP_BUTTON 308
#define IDC_JOB_ORDER_BUTTON 389
#define IDC_JOB_QUEUE_BUTTON 411

/* The trouble-shooting dialog. */
#define IDC_TROUBLE_PICTURE 230
#define IDC_TROUBLE_TEXT 231
#define IDC_TROUBLE_BACK 232
#define IDC_TROUBLE_NEXT 233
#define IDC_TROUBLE_CLOSE 234

/* The version dialog: a version per line, each with its label. */
#define IDC_VERSION_PROFILE 289
#define IDC_VERSION_PROGRAM 290
#define IDC_VERSION_LIBRARY 291
#define IDC_VERSION_COMM 292
#define IDC_VERSION_FURTHER 293
#define IDC_VERSION_NOTICE1 294
#define IDC_VERSION_NOTICE2 295
#define IDC_VERSION_COMM_LABEL 296
#define IDC_VERSION_FURTHER_LABEL 297

/* The print-wait dialogs. */
#define IDC_DOUBLE_TEXT 390
#define IDC_DOUBLE_PICTURE 391
#define IDC_DOUBLE_CANCEL 308
#define IDC_DOUBLE_CONTINUE 309
#define IDC_INKSAVE_TEXT 31215
#define IDC_INKSAVE_SAVE 31216
#define IDC_INKSAVE_COLOUR 31217
#define IDC_INKSAVE_ALWAYS 31218
#define IDC_PGAP_RESUME 31300
#define IDC_PGAP_STOP 31301
#define IDC_PGAP_PICTURE 31302
#define IDC_PGAP_TEXT 31304

/* Pictures and icons (of the bitmap library); the banner of the status
   window's bands is the ink-order dialog's, IDB_ORDER_BANNER. */
#define IDB_STATUS_WARNING 510
#define IDB_STATUS_READY 511
#define IDB_STATUS_ERROR 512
#define IDB_JOB_FRAME1 589
#define IDB_JOB_FRAME2 590
#define IDB_JOB_FRAME3 591
#define IDI_STATUS_WINDOW 621
#define IDI_TROUBLE 631
#define IDI_PAUSED 640
#define IDI_BLINK_ATTENTION 770
#define IDI_BLINK_PAPER 777
#define IDB_DOUBLE_SIDES 30500
#define IDB_PGAP_BACK 31303
#define IDB_PGAP_FRONT 31306
#define IDB_TROUBLE_INK1 5000        /* 5000-5002: a cartridge changed */
#define IDB_TROUBLE_INK4 5003        /* 5003-5004: the cover closed */
#define IDB_TROUBLE_JAM1 5010        /* 5010-5011: paper pulled out */

/* Trouble-shooting pages: resource 11010 + the status's trouble number. */
#define IDR_TROUBLE_INK 11011
#define IDR_TROUBLE_JAM 11012
