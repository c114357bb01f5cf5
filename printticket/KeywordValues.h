// What the keyword classes of the sized Feature, parameter and property
// shapes read of their keyword handler once it has built its options. The
// handlers answer through these views, so that a keyword's document side
// does not depend on how its handler keeps the values.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class CVXInkPaperSizeUtility;

struct FeatureOptionValues {
    int value = 0;        // driver value
    int constrained = 1;  // ConstrainedOptions value
    std::wstring displayName;
    // The paper of a media size option, tenths of a millimetre.
    int width = 0;
    int length = 0;
};

struct FeatureValues {
    int selectionType = 1;  // SelectionTypeOptions value
    std::wstring displayName;
    std::vector<FeatureOptionValues> options;  // in the handler's order
};

class IFeatureValues {
public:
    // Builds the options while they are not built, then copies them.
    virtual HRESULT GetFeatureValues(FeatureValues* out) = 0;

protected:
    ~IFeatureValues() = default;
};

class IMediaSizeValues : public IFeatureValues {
public:
    virtual HRESULT GetPaperSizeUtility(CVXInkPaperSizeUtility** utility) = 0;

protected:
    ~IMediaSizeValues() = default;
};

class IDestinationProfileValues : public IFeatureValues {
protected:
    ~IDestinationProfileValues() = default;
};

struct CopiesValues {
    std::wstring displayName;
    int maximum = 0;
    int minimum = 0;
    int defaultCopies = 0;
};

class ICopiesValues {
public:
    virtual HRESULT GetCopiesValues(CopiesValues* out) = 0;

protected:
    ~ICopiesValues() = default;
};

// Microns, as the handler computed them for the current orientation.
struct ImageableValues {
    int imageableWidth = 0;
    int imageableHeight = 0;
    int originWidth = 0;
    int originHeight = 0;
    int extentWidth = 0;
    int extentHeight = 0;
};

class IImageableSizeValues {
public:
    virtual HRESULT GetImageableValues(ImageableValues* out) = 0;

protected:
    ~IImageableSizeValues() = default;
};
