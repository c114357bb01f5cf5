#pragma once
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
