// CModelData: the model's files as the settings object holds them, the
// user custom file and the watermark file over the one model
// configuration. Its watermark part goes first when it is destroyed, then
// the user custom file; the model configuration goes last, with the object
// that derives from this one.
#pragma once
#include "Ucf.h"
#include "Wat.h"

class CModelData : public CUcf, public CWat {
public:
    CModelData() = default;
    ~CModelData() override = default;
};
