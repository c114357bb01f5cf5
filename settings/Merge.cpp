// Merging a caller's record into the settings. Comes with the merge and
// validation of records; until then nothing is merged.
#include "Data.h"

int CData::MergeDevMode(const DEVMODEW*, HANDLE) { return 0; }
