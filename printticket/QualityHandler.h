// The vendor keyword handler of the output quality. Quality is a preset of
// the model's item table (media type, colour and print mode together, with
// a level); the handler offers the levels of the presets of the current
// media and colour and applies a level by loading the best preset at or
// below it. Settings no preset describes are the private AdvancedSetting.
#pragma once
#include "KeywordHandlerBase.h"

// A search of the item table's presets.
struct PresetQuery {
    WORD flags;  // 2: only quality presets; 8: compare the level
    WORD first;  // rows [first, end)
    WORD end;
    int colour;
    int mediaId;
    short level;
    WORD found;  // out
};

class CVXInkPageOutputQuality : public CVXInkFeatureHandler<KeywordOption> {
public:
    static constexpr int kAdvancedSetting = 999;

    HRESULT BuildOptions() override;
    // E_INVALIDARG for a level outside the table's, S_FALSE when no usable
    // preset exists even in colour; the settings then stay as they were.
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

    bool FindPreset(PresetQuery& query);
    bool IsPresetUsable(int mediaId, int printModeIndex, int colour);

private:
    HRESULT SelectLevel(CData& data, int level);
};
