// The paper-source, paper-size and media-type questions that the keyword
// handlers ask of the settings object, and the few compound changes that
// keep those three settings consistent. Sizes are in tenths of a
// millimetre. The vendor handler owns one of each per provider call.
#pragma once
#include <windows.h>

#include <climits>

class CData;

class CVXInkUtilityBase {
public:
    explicit CVXInkUtilityBase(CData* settings) : m_pSettings(settings) {}
    virtual ~CVXInkUtilityBase() = default;
    CVXInkUtilityBase(const CVXInkUtilityBase&) = delete;
    CVXInkUtilityBase& operator=(const CVXInkUtilityBase&) = delete;

protected:
    // The settings exist and are valid.
    bool CheckSettings() const;

    CData* m_pSettings;  // the vendor handler's
};

class CVXInkBinUtility : public CVXInkUtilityBase {
public:
    using CVXInkUtilityBase::CVXInkUtilityBase;
    HRESULT GetSourceCount(WORD* count);
    HRESULT GetCurrentSourceIndex(WORD* index);
    HRESULT GetSourceId(int sourceIndex, DWORD* id);
    // The conflict bits of the settings with that source.
    HRESULT GetSourceConflicts(int sourceIndex, DWORD* bits);
    HRESULT FindBorderlessSibling(int sourceIndex, WORD* sibling);
    HRESULT FindPlainSibling(int sourceIndex, WORD* sibling);
    bool IsBorderlessSource(int sourceIndex);
    bool IsCurrentSourceBorderless();
    bool IsDuplexSource(int sourceIndex);
    HRESULT ChoosePaperForSource(int sourceIndex);

private:
    HRESULT FindSibling(int sourceIndex, bool borderless, WORD* sibling);
};

class CVXInkPaperSizeUtility : public CVXInkUtilityBase {
public:
    using CVXInkUtilityBase::CVXInkUtilityBase;
    HRESULT GetBuiltInPaperCount(WORD* count);
    // S_FALSE when the index names no paper.
    HRESULT GetPaperIdAt(int listIndex, DWORD* id);
    HRESULT FindPaperIndex(DWORD id, WORD* listIndex);
    bool IsUserPaperId(DWORD id);
    HRESULT GetPaperDimensions(DWORD id, int* width, int* length);
    HRESULT GetPaperMargins(DWORD id, int* left, int* top, int* right, int* bottom);
    // Each pair is a width and a length; a null pair is not asked for.
    HRESULT GetSizeLimits(int* maximum, int* minimum, int* current);
    // size: the requested width and length; a negative one means none.
    HRESULT SelectPaper(int listIndex, const int* size);
    bool IsCurrentPaper(DWORD id, const int* size);
};

class CVXInkMediaUtility : public CVXInkUtilityBase {
public:
    using CVXInkUtilityBase::CVXInkUtilityBase;
    HRESULT ChooseMediaForSource(int sourceIndex);
    // colorMode: 0 monochrome, 1 colour, 2 advanced black-and-white; 1
    // (S_FALSE) when the model has no matching entry.
    HRESULT SetMediaType(int mediaId, int colorMode);
};
