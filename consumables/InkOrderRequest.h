/* The request record that the ordering program hands to the status
   library's PrTarvinPopUp: four zero-terminated UTF-16 texts, the values of
   its /T, /L, /N and /IC switches. */
#pragma once
#include <wchar.h>

struct InkOrderRequest {
    const wchar_t* mode;          /* "MENU", "AUTO20", "AUTO10", "AUTO05" or "AUTO00" */
    const wchar_t* inkLeft;       /* two hexadecimal digits per ink level */
    const wchar_t* colourNotify;  /* two decimal digits per colour code */
    const wchar_t* inkCodes;      /* two decimal digits per ink code */
};
