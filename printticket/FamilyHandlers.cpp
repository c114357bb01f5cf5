/*
 * Translates print ticket keywords to and from the printer settings held in CData, using small
 * option numbers as the common currency. BuildOptions gathers what the current source, paper,
 * print mode and model allow, with display names; SelectOption writes a chosen number into the
 * settings and CurrentOption reads one back. ValueToOption and OptionToValue leave the step
 * between number and qualified name to CVXInkQueryMatching. The handlers work on shared settings,
 * so the order of application matters: colour management looks at the colour mode that output
 * colour sets, and duplex being on narrows both orientation and collation. Copies and imageable
 * size have a range or measurements instead of an option list.
 */
#include "FamilyHandlers.h"

#include <algorithm>

#include "base/StringHelpers.h"
#include "settings/Data.h"
#include "settings/Units.h"

namespace {

// Bits tested in the source's flags: the first blocks the reverse orientations, the second forbids
// two-sided printing, the third must be present for it, and the fourth is needed before the page
// grows by its borderless expansion.
constexpr DWORD kSourceNoReverse = 0x800000;
constexpr DWORD kSourceNoDuplex = 8192;
constexpr DWORD kSourceDuplex = 0x100000;
constexpr DWORD kSourceBorderless = 0x400000;
constexpr DWORD kPaperNoDuplex = 0x10000;
constexpr DWORD kInfoNoMonochrome = 2048;
constexpr DWORD kInfoAdvancedBlackAndWhite = 0x8000;
// The DEVMODE field bits DM_ICMMETHOD and DM_ICMINTENT. While a bit is clear, the matching
// SelectOption leaves its setting alone and still succeeds.
constexpr DWORD kFieldIcmMethod = 0x800000;
constexpr DWORD kFieldIcmIntent = 0x1000000;
constexpr DWORD kPrivReverseOrientation = 256;
constexpr DWORD kPrivApplicationProfile = 512;
// Colour modes as the settings store them, one below the option numbers: mode 0 is option 1, mode
// 1 is option 2, mode 2 is option 3. Convert between the two, never pass one for the other.
constexpr int kColorMonochrome = 0, kColorColor = 1, kColorAdvanced = 2;

// A model field, 0 when it cannot be read.
template <class Table>
int Field(CData& data, int (Table::*get)(int, int*), int index) {
    int value = 0;
    // A stored 0 and an unreadable field look the same to callers. Collation then sees no
    // restriction from the source, while output colour sees no colour kinds and offers nothing.
    return (data.*get)(index, &value) ? value : 0;
}

// Every Feature list needs the names and, nearly always, the settings.
HRESULT NamesAndSettings(CVXInkKeywordHandler& handler, CVXRes** names, CData** data) {
    // Anything other than S_OK, S_FALSE included, becomes E_FAIL. The names are fetched first, so
    // they may already be set when the settings fail.
    if (handler.GetResources(names) != S_OK) return E_FAIL;
    return handler.GetSettings(data) == S_OK ? S_OK : E_FAIL;
}

}  // namespace

// ------------------------------------------------------------ orientation

bool CVXInkPageOrientation::ReverseAllowed() {
    // Unreadable settings count as not allowed. BuildOptions and SelectOption both ask here, which
    // keeps the options offered and the options honoured in step.
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return false;
    return !data->TestSourceFlagsA(data->GetSourceTableIndex(), kSourceNoReverse) && !data->IsDuplexOn();
}

HRESULT CVXInkPageOrientation::BuildOptions() {
    CVXRes* names = nullptr;
    CData* data = nullptr;
    if (NamesAndSettings(*this, &names, &data) != S_OK) return E_FAIL;
    // 15 is the string id of the keyword's own title; the options' names are looked up by value
    // instead. The other lists pass their title ids in the same way.
    StartOptions(names, 15);
    const bool reverse = ReverseAllowed();
    // Values 3 and 4 are the reversed forms of 1 and 2, so dropping the reverse options is just a
    // matter of ending the loop at 2.
    for (int value = 1; value <= (reverse ? 4 : 2); ++value)
        if (AddOption(value, NameFrom(names, &CVXRes::GetOrientationString, value)) == nullptr)
            return E_OUTOFMEMORY;
    // Set last, so that a list cut short by a failed AddOption does not reach this line and get
    // marked as built.
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageOrientation::SelectOption(int value, const void*) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    // Checked before the first write, so a value out of range leaves the settings untouched.
    if (value < 1 || value > 4) return E_FAIL;
    // Odd values are portrait, even ones landscape. Value 4 gives landscape and reversed; with
    // duplex on, the same value gives landscape with the reversal cleared, still with S_OK.
    data->SetOrientation(static_cast<short>(value == 1 || value == 3 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE));
    // The reverse options only hold where the source and duplex allow them.
    data->SetPageReversed(value >= 3 && ReverseAllowed() ? 1 : 0);
    return S_OK;
}

HRESULT CVXInkPageOrientation::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    // The inverse of SelectOption: 1 or 2 for the orientation, plus 2 for the reverse flag, so
    // landscape with the flag set reads as 4. The flag is reported as stored, without asking
    // ReverseAllowed again.
    const bool reverse = data->TestOptionFlags(kPrivReverseOrientation) != 0;
    *value = (data->GetOrientation() == DMORIENT_PORTRAIT ? 1 : 2) + (reverse ? 2 : 0);
    return S_OK;
}

HRESULT CVXInkPageOrientation::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::OrientationOption, value, option);
}

HRESULT CVXInkPageOrientation::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::OrientationValue, option, value);
}

// ------------------------------------------------------------ collation

HRESULT CVXInkJobCollateAllDocuments::BuildOptions() {
    CVXRes* names = nullptr;
    CData* data = nullptr;
    if (NamesAndSettings(*this, &names, &data) != S_OK) return E_FAIL;
    StartOptions(names, 1);
    // A source may print collated only or uncollated only.
    const int only = Field(*data, &CCfgDat::GetSourceFlagsA, data->GetSourceTableIndex()) & 0xF;
    int values[2];
    int count = 0;
    // The low four bits decide: flags of 0x13 leave 3, collated only, and 4 leaves uncollated
    // only. Any other value, 0 for an unreadable field included, puts no limit on the list.
    if (only == 3) {
        values[count++] = DMCOLLATE_TRUE;
    } else if (only == 4) {
        values[count++] = DMCOLLATE_FALSE;
    } else {
        values[count++] = DMCOLLATE_TRUE;
        // Uncollated is left out while duplex is on, because SelectOption would turn it back into
        // collated anyway.
        if (!data->IsDuplexOn()) values[count++] = DMCOLLATE_FALSE;
    }
    for (int i = 0; i < count; ++i)
        if (AddOption(values[i], NameFrom(names, &CVXRes::GetCollateString, values[i])) == nullptr)
            return E_OUTOFMEMORY;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkJobCollateAllDocuments::SelectOption(int value, const void*) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    data->SetCollate(value);
    // Duplex overrides the request: a value of 0 is replaced by DMCOLLATE_TRUE. This has to come
    // before the source record is applied, which must have the last word.
    if (data->IsDuplexOn()) data->SetCollate(DMCOLLATE_TRUE);
    // Puts back what the source insists on.
    data->ApplySourceRecord(0);
    return S_OK;
}

HRESULT CVXInkJobCollateAllDocuments::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    *value = data->GetCollate();
    return S_OK;
}

HRESULT CVXInkJobCollateAllDocuments::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::CollateOption, value, option);
}

HRESULT CVXInkJobCollateAllDocuments::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::CollateValue, option, value);
}

// ------------------------------------------------------------ output colour

bool CVXInkPageOutputColor::AdvancedBlackAndWhiteAvailable(CData& data) {
    // Both the model's capability and bit 8 of the current print mode are required, so the answer
    // can change when the print mode does. An unreadable mode field gives false.
    const int flags = Field(data, &CCfgDat::GetPrintModeColorKinds, data.GetPrintModeIndex());
    return data.TestModelCapabilities(kInfoAdvancedBlackAndWhite) && (flags & 8) != 0;
}

HRESULT CVXInkPageOutputColor::BuildOptions() {
    CVXRes* names = nullptr;
    CData* data = nullptr;
    if (NamesAndSettings(*this, &names, &data) != S_OK) return E_FAIL;
    StartOptions(names, 20);
    const int flags = Field(*data, &CCfgDat::GetPrintModeColorKinds, data->GetPrintModeIndex());
    // Runs parallel to the values array below; keep the two in the same order. Bit 2 offers
    // colour, bits 1 or 4 monochrome, bit 8 the advanced option. Flags of 4 therefore offer
    // monochrome alone, and only if the model does not rule it out.
    const bool offered[] = {
        (flags & 2) != 0,
        !data->TestModelCapabilities(kInfoNoMonochrome) && (flags & (1 | 4)) != 0,
        AdvancedBlackAndWhiteAvailable(*data),
    };
    const int values[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        if (!offered[i]) continue;
        SizedKeywordOption* option =
            AddOption(values[i], NameFrom(names, &CVXRes::GetOutputColorString, values[i]));
        if (option == nullptr) return E_OUTOFMEMORY;
        option->first = 0;    // device bits per pixel
        option->second = 24;  // driver bits per pixel
    }
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageOutputColor::SelectOption(int value, const void*) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    const int mode = data->GetColorModeWord();
    // Colour is the fallback: value 3 where the advanced mode is unavailable, or a number outside
    // 1 to 3, ends as colour instead of failing.
    int wanted = kColorColor;
    if (value == 3 && AdvancedBlackAndWhiteAvailable(*data))
        wanted = kColorAdvanced;
    else if (value == 1)
        wanted = kColorMonochrome;
    // SetColorMode is called on a real change only, so choosing the mode already in force does not
    // run it again.
    if (mode != wanted) data->SetColorMode(wanted);
    return S_OK;
}

HRESULT CVXInkPageOutputColor::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    // Modes 0 and 2 map to options 1 and 3; whatever else is stored reads as colour, option 2.
    const int mode = data->GetColorModeWord();
    *value = mode == kColorMonochrome ? 1 : mode == kColorAdvanced ? 3 : 2;
    return S_OK;
}

HRESULT CVXInkPageOutputColor::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::OutputColorOption, value, option);
}

HRESULT CVXInkPageOutputColor::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::OutputColorValue, option, value);
}

// ------------------------------------------------------------ colour management

HRESULT CVXInkPageColorManagement::BuildOptions() {
    CVXRes* names = nullptr;
    CData* data = nullptr;
    if (NamesAndSettings(*this, &names, &data) != S_OK) return E_FAIL;
    StartOptions(names, 8);
    const bool color = data->GetColorModeWord() == kColorColor;
    // Parallel to the values 1, 3, 2 below. Options 1 and 2 need the colour mode, so in monochrome
    // 3 is the one option that can appear, and it needs an adjust method other than 4.
    const bool offered[] = {color, data->GetColorAdjustMethod() != 4, color};
    const int values[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i)
        if (offered[i] &&
            AddOption(values[i], NameFrom(names, &CVXRes::GetColorManagementString, values[i])) == nullptr)
            return E_OUTOFMEMORY;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageColorManagement::SelectOption(int value, const void*) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    // From here on a request that does not apply returns S_OK with nothing changed. A ticket
    // asking for colour management in monochrome is thus ignored, not rejected.
    if (GetQueryPrintTicket() != S_OK) return S_OK;
    // The output colour, applied before, decides whether this applies.
    if ((data->GetFields() & kFieldIcmMethod) == 0 || data->GetColorModeWord() != kColorColor) return S_OK;
    // Option 3 can be offered by BuildOptions, but selecting it changes nothing here.
    if (value != 1 && value != 2) return S_OK;
    data->SetColorCorrection(0);
    data->SetCmModeFive();
    // Item 7 receives 4 for option 1 and 1 for option 2. The reset that follows is for option 1
    // alone.
    data->ApplyItemChange(7, value == 1 ? 4 : 1);
    if (value == 1) data->ResetColorManagement();
    return S_OK;
}

HRESULT CVXInkPageColorManagement::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* data = nullptr;
    // An adjust method of 4 reads as option 1 whatever the ICM method is; otherwise the ICM
    // method's own number is the option number.
    if (GetSettings(&data) != S_OK) return E_FAIL;
    *value = data->GetColorAdjustMethod() == 4 ? 1 : data->GetICMMethod();
    return S_OK;
}

HRESULT CVXInkPageColorManagement::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::ColorManagementOption, value, option);
}

HRESULT CVXInkPageColorManagement::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::ColorManagementValue, option, value);
}

// ------------------------------------------------------------ rendering intent

HRESULT CVXInkPageICMRenderingIntent::BuildOptions() {
    CVXRes* names = nullptr;
    CData* data = nullptr;
    if (NamesAndSettings(*this, &names, &data) != S_OK) return E_FAIL;
    StartOptions(names, 23);
    // Counted downwards, which lists the names in the order of their string ids: value 4 has id 24
    // and value 1 has id 27.
    for (int value = 4; value >= 1; --value)
        if (AddOption(value, NameFrom(names, &CVXRes::GetRenderingIntentString, value)) == nullptr)
            return E_OUTOFMEMORY;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageICMRenderingIntent::SelectOption(int value, const void*) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    // The value is passed on as it comes, since options 1 to 4 are the stored intent numbers
    // themselves; CurrentOption returns them unconverted.
    if (data->GetFields() & kFieldIcmIntent) data->SetICMIntent(value);
    return S_OK;
}

HRESULT CVXInkPageICMRenderingIntent::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    *value = data->GetICMIntent();
    return S_OK;
}

HRESULT CVXInkPageICMRenderingIntent::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::ICMRenderingIntentOption, value, option);
}

HRESULT CVXInkPageICMRenderingIntent::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::ICMRenderingIntentValue, option, value);
}

// ------------------------------------------------------------ duplex

bool CVXInkJobDuplexAllDocumentsContiguously::TwoSidedPossible(CData& data) {
    const int source = data.GetSourceTableIndex();
    // The source must carry the duplex bit and must not carry the forbidding one; if both are set,
    // the forbidding one wins.
    if (data.TestSourceFlagsA(source, kSourceNoDuplex) || !data.TestSourceFlagsA(source, kSourceDuplex)) return false;
    // One available kind out of 1, 2 and 3 is enough. The list does not distinguish between them:
    // both binding edges are offered together or not at all.
    if (!data.IsAutoDuplexAvailable(source, 1) && !data.IsAutoDuplexAvailable(source, 2) &&
        !data.IsAutoDuplexAvailable(source, 3))
        return false;
    // The output paper, built-in or the user's; one in neither table
    // forbids nothing.
    return !data.TestOutputPaperIdFlags(kPaperNoDuplex);
}

HRESULT CVXInkJobDuplexAllDocumentsContiguously::BuildOptions() {
    CVXRes* names = nullptr;
    CData* data = nullptr;
    if (NamesAndSettings(*this, &names, &data) != S_OK) return E_FAIL;
    StartOptions(names, 4);
    const bool twoSided = TwoSidedPossible(*data);
    // Simplex must stay first: without two-sided printing the loop stops after one entry, and that
    // entry has to be the one-sided option.
    const int values[] = {DMDUP_SIMPLEX, DMDUP_HORIZONTAL, DMDUP_VERTICAL};
    for (int i = 0; i < (twoSided ? 3 : 1); ++i)
        if (AddOption(values[i], NameFrom(names, &CVXRes::GetDuplexString, values[i])) == nullptr)
            return E_OUTOFMEMORY;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkJobDuplexAllDocumentsContiguously::SelectOption(int value, const void*) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    // Option numbers are the DMDUP values themselves, so they need no conversion here or in
    // CurrentOption.
    data->SetDuplex(static_cast<short>(value));
    return S_OK;
}

HRESULT CVXInkJobDuplexAllDocumentsContiguously::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    *value = data->GetDuplex();
    return S_OK;
}

HRESULT CVXInkJobDuplexAllDocumentsContiguously::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::DuplexOption, value, option);
}

HRESULT CVXInkJobDuplexAllDocumentsContiguously::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::DuplexValue, option, value);
}

// ------------------------------------------------------------ copies

HRESULT CVXInkJobCopiesAllDocuments::BuildOptions() {
    CVXRes* names = nullptr;
    // Asks for the names alone: the range is fixed and does not depend on the settings.
    if (GetResources(&names) != S_OK) return E_FAIL;
    m_displayName = PrintTicketText(names, 31);
    // The same bounds as the clamp in SelectOption. Change them together, or the announced range
    // and the accepted one drift apart.
    m_nMaximum = 9999;
    m_nMinimum = 1;
    m_nDefault = 1;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkJobCopiesAllDocuments::SelectOption(int value, const void*) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    // Clamped whole: cut to 16 bits first, 20000 would wrap below 1.
    data->SetCopies(std::clamp(value, 1, 9999));
    return S_OK;
}

HRESULT CVXInkJobCopiesAllDocuments::CurrentOption(int* value) {
    if (value == nullptr) return E_INVALIDARG;
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    *value = data->GetCopies();
    return S_OK;
}

// A number of copies has no option name. Both conversions return S_OK without writing their
// output, so a caller must not read it on the strength of the result.
HRESULT CVXInkJobCopiesAllDocuments::ValueToOption(int, QName*) { return S_OK; }
HRESULT CVXInkJobCopiesAllDocuments::OptionToValue(const QName*, int*) { return S_OK; }

// ------------------------------------------------------------ imageable size

HRESULT CVXInkPageImageableSize::BuildOptions() {
    CVXInkPaperSizeUtility* papers = nullptr;
    if (GetPaperSizeUtility(&papers) != S_OK) return E_FAIL;
    CVXInkBinUtility* bins = nullptr;
    // This return leaves m_bBuilt unset although the result is S_OK; the flag, not the result,
    // tells whether the measurements were filled in.
    if (GetBinUtility(&bins) != S_OK) return S_OK;
    // Cleared before the lookups, so that a paper that cannot be found leaves zeros and not the
    // previous paper's size.
    m_nWidth = m_nHeight = m_nOriginWidth = m_nOriginHeight = m_nExtentWidth = m_nExtentHeight = 0;
    CData& data = *m_pSettings;
    const DWORD paper = static_cast<DWORD>(data.GetPaperSize());
    int width = 0, length = 0, left = 0, top = 0, right = 0, bottom = 0;
    HRESULT hr = papers->GetPaperDimensions(paper, &width, &length);
    if (hr == S_OK) hr = papers->GetPaperMargins(paper, &left, &top, &right, &bottom);
    // S_FALSE passes the SUCCEEDED test, so it is turned into a real error here; other failure
    // codes go back unchanged.
    if (hr == S_FALSE) return E_FAIL;
    if (hr != S_OK) return hr;
    // A borderless page is the paper grown by its expansion.
    WORD index = 0;
    int expansion[4] = {};  // left, top, right, bottom in 1/360 inch
    // The order of the tests matters: FindPaperIndex fills the index that GetPaperExpansionMargins
    // then reads. If one test fails, the plain paper size stands.
    if (data.TestSourceFlagsA(data.GetSourceTableIndex(), kSourceBorderless) && data.GetSourceWord() == 1 &&
        papers->FindPaperIndex(paper, &index) == S_OK && data.GetPaperExpansionMargins(index, expansion)) {
        // Opposite edges are added before the conversion: 18 on the left and 18 on the right make
        // 36/360 inch, about 25 tenths of a millimetre of extra width.
        width += MmFrom360(expansion[0] + expansion[2]);
        length += MmFrom360(expansion[1] + expansion[3]);
    }
    // Margins come off the size after any expansion, still in portrait terms and tenths of a
    // millimetre.
    const int extentWidth = width - left - right;
    const int extentLength = length - top - bottom;
    const bool landscape = data.GetOrientation() == DMORIENT_LANDSCAPE;
    // Landscape swaps the axes and converts to microns. Paper of 2100 by 2970 with left and right
    // margins of 34, top 30 and bottom 50 has an extent of 2032 by 2890; in landscape that gives
    // 297000 by 210000, origin 3000 and 3400, extent 289000 by 203200.
    m_nWidth = MicronsFromTenthsMm(landscape ? length : width);
    m_nHeight = MicronsFromTenthsMm(landscape ? width : length);
    m_nOriginWidth = MicronsFromTenthsMm(landscape ? top : left);
    m_nOriginHeight = MicronsFromTenthsMm(landscape ? left : top);
    m_nExtentWidth = MicronsFromTenthsMm(landscape ? extentLength : extentWidth);
    m_nExtentHeight = MicronsFromTenthsMm(landscape ? extentWidth : extentLength);
    m_bBuilt = 1;
    return S_OK;
}

// A property describes the page and cannot be chosen, so these four do nothing. CurrentOption
// leaves the caller's value as it was.
HRESULT CVXInkPageImageableSize::SelectOption(int, const void*) { return S_OK; }
HRESULT CVXInkPageImageableSize::CurrentOption(int*) { return S_OK; }
HRESULT CVXInkPageImageableSize::ValueToOption(int, QName*) { return S_OK; }
HRESULT CVXInkPageImageableSize::OptionToValue(const QName*, int*) { return S_OK; }

// ------------------------------------------------------------ destination profile

namespace {

// Parts of a path as the settings keep them: a drive of two characters,
// the others of at most 255.
constexpr size_t kPartChars = 255;
constexpr size_t kProfileFileChars = 259;
// Longer paths than the system's own are not read further.
constexpr size_t kPathBound = 32767;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool ProfileFileName(const wchar_t* path, std::wstring* name) {
    // Emptied first, so a false return never leaves an earlier name behind.
    name->clear();
    if (path == nullptr) return false;
    const std::wstring whole(path, SafeLengthW(path, kPathBound));
    // Looks at the colon alone, not the letter before it. A network path beginning with two
    // backslashes is refused here.
    if (whole.size() < 2 || whole[1] != L':') return false;
    // Starts just after the colon, so a path without separators works too: "C:paper.icc" gives
    // "paper.icc". A path ending in a separator gives an empty name and still returns true.
    size_t start = 2;
    for (size_t i = 2; i < whole.size(); ++i)
        if (IsSeparator(whole[i])) start = i + 1;
    const std::wstring rest = whole.substr(start);
    // The last dot counts: "paper.v2.icc" splits into "paper.v2" and ".icc".
    const size_t dot = rest.rfind(L'.');
    // Without a dot, npos makes substr take the whole rest. The extension needs its own test for
    // npos, because substr throws when it starts past the end.
    std::wstring file = rest.substr(0, dot).substr(0, kPartChars);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : rest.substr(dot).substr(0, kPartChars);
    file += extension;
    // Two parts of up to 255 characters can exceed the total. A base of 255 with ".icc" makes
    // exactly 259 and fits; anything longer loses characters from the end, the extension first.
    if (file.size() > kProfileFileChars) {
        // Still used, cut; worth a look in a debugger.
        file.resize(kProfileFileChars);
        DriverDebugBreak();
    }
    *name = std::move(file);
    return true;
}

HRESULT CVXInkPageDestinationColorProfile::BuildOptions() {
    CVXRes* names = nullptr;
    CData* data = nullptr;
    // Needs the query ticket as well as names and settings; without it the list is not built.
    if (NamesAndSettings(*this, &names, &data) != S_OK || GetQueryPrintTicket() != S_OK) return E_FAIL;
    StartOptions(names, 133);
    for (const int value : {0, 1})
        if (AddOption(value, NameFrom(names, &CVXRes::GetDestinationProfileString, value)) == nullptr)
            return E_OUTOFMEMORY;
    m_bBuilt = 1;
    return S_OK;
}

HRESULT CVXInkPageDestinationColorProfile::SelectOption(int value, const void* extra) {
    CData* data = nullptr;
    if (GetSettings(&data) != S_OK) return E_FAIL;
    if (value != 1) {
        // Clears the flag but leaves the stored profile name alone.
        data->ChangeColorManagementFlags(kPrivApplicationProfile, 0);
        return S_OK;
    }
    // The flag is set before the path is looked at. With a null path, or one without a drive, it
    // stays set and the profile name already stored is kept.
    data->ChangeColorManagementFlags(kPrivApplicationProfile, 1);
    std::wstring name;
    if (ProfileFileName(static_cast<const wchar_t*>(extra), &name)) data->SetDestinationColorProfile(name.c_str());
    return S_OK;
}

HRESULT CVXInkPageDestinationColorProfile::CurrentOption(int* value) {
    // Reports 0 without consulting the settings, whatever SelectOption last stored, and so cannot
    // fail for lack of them.
    if (value == nullptr) return E_INVALIDARG;
    *value = 0;
    return S_OK;
}

HRESULT CVXInkPageDestinationColorProfile::ValueToOption(int value, QName* option) {
    return ForwardValueToOption(&CVXInkQueryMatching::DestinationColorProfileOption, value, option);
}

HRESULT CVXInkPageDestinationColorProfile::OptionToValue(const QName* option, int* value) {
    return ForwardOptionToValue(&CVXInkQueryMatching::DestinationColorProfileValue, option, value);
}
