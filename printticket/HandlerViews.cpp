/*
 * Gives two vendor handlers a second interface through which a keyword class reads their fields as
 * one struct. The factories return them as IOemKeywordHandler, so a reader has to cast across to
 * the values interface.
 */
#include "HandlerViews.h"

#include <new>

#include "FamilyHandlers.h"
#include "KeywordValues.h"

namespace {

class CopiesView : public CVXInkJobCopiesAllDocuments, public ICopiesValues {
public:
    HRESULT GetCopiesValues(CopiesValues* out) override {
        if (out == nullptr) return E_INVALIDARG;
        // Builds on the first read only; later reads return the fields of that build until
        // BuildOptions is called again.
        if (!IsBuilt() && FAILED(BuildOptions())) return E_FAIL;
        *out = {DisplayName(), Maximum(), Minimum(), Default()};
        return S_OK;
    }
};

class ImageableSizeView : public CVXInkPageImageableSize, public IImageableSizeValues {
public:
    HRESULT GetImageableValues(ImageableValues* out) override {
        if (out == nullptr) return E_INVALIDARG;
        if (!IsBuilt() && FAILED(BuildOptions())) return E_FAIL;
        *out = {Width(), Height(), OriginWidth(), OriginHeight(), ExtentWidth(), ExtentHeight()};
        return S_OK;
    }
};

template <class View>
std::unique_ptr<IOemKeywordHandler> MakeView(IOemHandler* vendor) {
    // The nothrow form turns a memory shortage into a null result instead of an exception.
    std::unique_ptr<View> view(new (std::nothrow) View);
    if (!view) return nullptr;
    view->Init(vendor);
    return view;
}

}  // namespace

std::unique_ptr<IOemKeywordHandler> MakeCopiesHandler(IOemHandler* vendor) { return MakeView<CopiesView>(vendor); }
std::unique_ptr<IOemKeywordHandler> MakeImageableSizeHandler(IOemHandler* vendor) {
    return MakeView<ImageableSizeView>(vendor);
}
