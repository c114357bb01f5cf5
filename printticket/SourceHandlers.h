// The vendor keyword handlers that depend on each other through the paper
// source: the source itself, borderless printing (a borderless sibling
// source of the feeder) and the media type. They offer only what suits
// the keywords applied before theirs, and a source switch repairs the
// settings of the keywords applied after.
#pragma once
#include "KeywordHandlerBase.h"

class CVXInkPageInputBin : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    // S_FALSE for a source id the model does not have.
    HRESULT SelectOption(int value, const void* extra) override;
    // A borderless variant reports its feeder's id.
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;
};

class CVXInkPageBorderless : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    // 1 borderless, 2 none; E_INVALIDARG for any other value.
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

private:
    bool BorderlessAvailable();
};

class CVXInkPageMediaType : public CVXInkFeatureHandler<KeywordOption> {
public:
    HRESULT BuildOptions() override;
    // S_FALSE for a media the settings do not allow.
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

private:
    bool Allowed(int mediaIndex);
};
