// The print area and resolution. These come with the print-area rules;
// until then they change nothing and give no margins.
#include "Data.h"

void CData::RecomputeResolution() {}

int CData::ComputePaperMargins(int, int, int*) { return 0; }
