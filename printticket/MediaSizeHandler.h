// The paper size keyword's handler: the model's built-in papers and the
// user's saved papers (named in the private namespace after their id),
// each with its width (first) and length (second), and the choice of a
// paper by id or, for the custom size, by the size a ticket asks for.
// Sizes in tenths of a millimetre.
#pragma once
#include <windows.h>

#include "KeywordHandlerBase.h"

class CVXInkPageMediaSize : public CVXInkFeatureHandler<SizedKeywordOption> {
public:
    HRESULT BuildOptions() override;
    // extra: the requested width and length (int[2]), a negative one
    // meaning none.
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

private:
    // Whether the current source feeds the paper of the list index.
    bool IsPaperAllowed(int listIndex);
};

// The private option name of a user paper: the prefix and the id.
inline constexpr wchar_t kUserPaperPrefix[] = L"VXUserDefinePaper";
