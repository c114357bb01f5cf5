// Setters of the change propagation that the range check calls. They come
// with the change propagation; until then they change nothing.
#include "Data.h"

void CData::ApplyItemChange(int, int) {}
void CData::SetColorCorrectionByMode() {}
