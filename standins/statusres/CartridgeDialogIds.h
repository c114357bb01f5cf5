#pragma once
/* The cartridge check's dialogs and the cartridge information dialog:
   templates, items, strings and icons. */
#define IDD_INK_INFO 106              /* the cartridge information dialog */
#define IDD_CHECK_WINDOW 107          /* the check's hidden window */
#define IDD_CARTRIDGE_WARNING 132     /* the warning dialogs: 132 plain ... */
#define IDD_CARTRIDGE_WARNING2 133
#define IDD_CARTRIDGE_WARNING3 134    /* ... with a further text ... */
#define IDD_CARTRIDGE_WARNING4 135    /* ... and a button to the shop */

/* Cartridge information: per slot its row (production date, cartridge,
   type, logo) and its ink icon. */
#define IDC_INKINFO_DATE0 30615
#define IDC_INKINFO_NAME0 30616
#define IDC_INKINFO_TEXT0 30618
#define IDC_INKINFO_LOGO0 30619
#define IDC_INKINFO_DATE1 30620
#define IDC_INKINFO_NAME1 30621
#define IDC_INKINFO_TEXT1 30623
#define IDC_INKINFO_LOGO1 30624
#define IDC_INKINFO_DATE2 30625
#define IDC_INKINFO_NAME2 30626
#define IDC_INKINFO_TEXT2 30628
#define IDC_INKINFO_LOGO2 30629
#define IDC_INKINFO_DATE3 30630
#define IDC_INKINFO_NAME3 30631
#define IDC_INKINFO_TEXT3 30633
#define IDC_INKINFO_LOGO3 30634
#define IDC_INKINFO_ICON0 420
#define IDC_INKINFO_ICON1 421
#define IDC_INKINFO_ICON2 422
#define IDC_INKINFO_ICON3 423
#define IDS_INKINFO_UNKNOWN 30690
#define IDS_INKINFO_DATE 30691        /* year and month, two integers */
#define IDS_INKINFO_GENUINE 30692
#define IDS_INKINFO_NOT_GENUINE 30694
#define IDS_INKINFO_AT 30696          /* what "@" of a profile entry stands for */
#define IDS_INKINFO_BLACK_FIRST 30780 /* the profile's black entries */
#define IDS_INKINFO_COLOUR_FIRST 30800
#define IDI_INK_FIRST 779             /* 779-791: the inks' icons */

/* The warning dialogs. */
#define IDC_WARN_CONTINUE 32102
#define IDC_WARN_HELP 32103
#define IDC_WARN_HOWTOBUY 32104
#define IDC_WARN_HEADLINE 32110
#define IDC_WARN_HIDDEN 32111
#define IDC_WARN_MESSAGE1 32112
#define IDC_WARN_MESSAGE2 32113
#define IDC_WARN_MESSAGE3 32114
#define IDC_WARN_EXTRA 32115
#define IDC_WARN_NAME0 32900
#define IDC_WARN_NAME1 32901
#define IDC_WARN_NAME2 32902
#define IDC_WARN_NAME3 32903
#define IDS_WARN_CAPTION 32122
#define IDS_WARN_HOWTOBUY 33012       /* the shop's address */
#define IDI_WARN_SHARED 32124         /* of the bitmap library */
#define IDI_WARN_OWN 32125            /* of a dialog library that has one */
