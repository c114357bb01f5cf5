// The vendor keyword handlers whose mapping onto the settings is a few
// rules each: orientation, collation, output colour, colour management,
// rendering intent, duplex, copies, the imageable size and the destination
// colour profile.
#pragma once
#include "KeywordHandlerBase.h"

class CVXInkPageOrientation : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

private:
    bool ReverseAllowed();
};

class CVXInkJobCollateAllDocuments : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;
};

// Options carry the device (first) and driver (second) bits per pixel.
class CVXInkPageOutputColor : public CVXInkFeatureHandler<SizedKeywordOption> {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

private:
    bool AdvancedBlackAndWhiteAvailable(CData& data);
};

class CVXInkPageColorManagement : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;
};

class CVXInkPageICMRenderingIntent : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;
};

class CVXInkJobDuplexAllDocumentsContiguously : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

    // Whether the current source, paper and model allow two-sided printing.
    static bool TwoSidedPossible(CData& data);
};

// A parameter: its display name and range.
class CVXInkJobCopiesAllDocuments : public CVXInkKeywordHandler, public IOemKeywordHandler {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

    const std::wstring& DisplayName() const { return m_displayName; }
    int Maximum() const { return m_nMaximum; }
    int Minimum() const { return m_nMinimum; }
    int Default() const { return m_nDefault; }

private:
    std::wstring m_displayName;
    int m_nMaximum = 0;
    int m_nMinimum = 0;
    int m_nDefault = 0;
};

// A property: the paper and its imageable area in microns, as the page is
// oriented.
class CVXInkPageImageableSize : public CVXInkKeywordHandler, public IOemKeywordHandler {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int OriginWidth() const { return m_nOriginWidth; }
    int OriginHeight() const { return m_nOriginHeight; }
    int ExtentWidth() const { return m_nExtentWidth; }
    int ExtentHeight() const { return m_nExtentHeight; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nOriginWidth = 0;
    int m_nOriginHeight = 0;
    int m_nExtentWidth = 0;
    int m_nExtentHeight = 0;
};

// SelectOption's extra argument is the profile path (const wchar_t*) or null.
class CVXInkPageDestinationColorProfile : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;
};

// A profile path's file name and extension, each cut to what the settings
// keep; false (and nothing) when the path does not start with a drive.
bool ProfileFileName(const wchar_t* path, std::wstring* name);
