// Values of the settings object's tables as the pages read them: a failed
// look-up gives 0, as the settings model answers one.
#pragma once
#include "settings/Data.h"

template <class Table>
int TableValue(CData* data, int (Table::*get)(int, int*), int index) {
    int value = 0;
    return (data->*get)(index, &value) ? value : 0;
}

inline int TableCount(CData* data, int (CCfgDat::*count)(int*)) {
    int value = 0;
    return (data->*count)(&value) ? value : 0;
}
