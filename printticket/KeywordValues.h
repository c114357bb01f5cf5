// What the copies and imageable-size keywords read of their keyword
// handler once it has built its values. The handlers answer through these
// views, so that a keyword's document side does not depend on how its
// handler keeps them.
#pragma once
#include <windows.h>

#include <string>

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
