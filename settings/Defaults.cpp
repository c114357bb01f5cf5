// The locale and unit questions of the model defaults.
#include "Data.h"

int CData::IsMetricLocale() {
    wchar_t measure[3] = {};
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 3)) return 1;
    return measure[0] == L'1' && measure[1] == 0 ? 0 : 1;
}

int CData::IsCapabilitySet(int paperIndex, int kinds) {
    return ((kinds & 1) && TestDat1Flags4(paperIndex, 1)) || ((kinds & 2) && TestDat1Flags4(paperIndex, 2)) ? 1 : 0;
}

int CData::IsMetricUnits() { return TestPrivFlags896(16); }

// Comes with the model defaults; until then there is no default record.
int CData::GetOrgDevMode() { return 0; }
