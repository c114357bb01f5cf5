// The page geometry that the printing information reports: extents,
// resolution, the printable offset with its borderless arithmetic, the
// device page, the roll extent and the cut position.
#include <algorithm>
#include <climits>
#include <utility>

#include "DataWrapperForPic.h"
#include "PicInternal.h"
#include "base/Owners.h"
#include "settings/Data.h"
#include "settings/LayoutCodes.h"
#include "settings/Units.h"

namespace {

// Exchanges the pair in place and leaves it as it is when the test is false, so orientation tests
// can be passed straight in.
void SwapIf(int* pair, bool swap) {
    if (swap) std::swap(pair[0], pair[1]);
}

// The paper-table index of the output paper for the current source, else
// of the user-defined size, else the last record.
int OutputPaperRecord(CData& d, int paperId) {
    int index = 0, papers = 0;
    if (d.GetPaperRecordA(2, paperId, &index) || d.GetPaperRecordA(2, kCustomPaperId, &index)) return index;
    // With an empty paper table the count stays 0 and the result is -1. The caller gets that index
    // without an error.
    d.GetPaperRecordCount(&papers);
    return papers - 1;
}

}  // namespace

// Gives the raw size together with the number of its steps in one inch, so a caller gets inches as
// size / units: 254 stands for tenths of a millimetre, 100 for hundredths of an inch and 360 for
// the paper table's own unit. Callers multiply before they divide, to keep the precision.
int CDataWrapperForPic::PaperSizeWithUnits(SizeSource source, int paperId, int* size, int* units) {
    CData& d = *m_pSettings;
    switch (source) {
        case SizeSource::UserSize:
            size[0] = d.GetFreeWidth();
            size[1] = d.GetFreeLength();
            *units = d.GetUnit() & 1 ? 254 : 100;
            return kPicOk;
        case SizeSource::SavedUserPaper: {
            int index = 0;
            // A saved paper that can't be found is a read failure here, whatever code the search
            // gave.
            if (FindUserPaperIndex(paperId, false, &index) != kPicOk) return kPicReadFailed;
            if (!d.GetUserPaperExtent(index, size, 2 * sizeof(int))) return kPicReadFailed;
            *units = d.TestUserPaperUnit(index, 1) ? 254 : 100;
            return kPicOk;
        }
        case SizeSource::BuiltIn: {
            int index = 0;
            // The search's own code is handed on, unlike for a saved paper, because GetPaperExtent
            // lets kPicNotAllowed through for a built-in paper.
            PIC_TRY(FindPaperIndex(paperId, true, &index));
            if (!d.GetPaperRecordSize(index, size, 2 * sizeof(int))) return kPicReadFailed;
            *units = 360;
            return kPicOk;
        }
    }
    return kPicReadFailed;
}

// ------------------------------------------------------------ printing information

int CDataWrapperForPic::GetPrintingInfo(PicPrintingInfo* info) {
    // The caller's record is cleared before any check. The work below goes into the local g and is
    // copied out at the very end, so a failing call leaves zeros, not a half-filled record.
    if (info != nullptr) *info = {};
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (info == nullptr) return kPicNotAllowed;
    return PicGuarded([&] {
        CData& d = *m_pSettings;
        PicPrintingInfo g{};
        int sourceFlags = 0;
        PIC_TRY(GetSourceFlags(d.GetDefaultSource(), nullptr, &sourceFlags));
        const int orientation = d.GetOrientation();
        d.GetDocumentPageSize(g.paperExtent);
        // Portrait puts the vertical extent in element 0, the order in which the device context
        // values are stored further down.
        SwapIf(g.paperExtent, orientation == 1);
        g.printableExtent[0] = d.GetImageWidth();
        g.printableExtent[1] = d.GetImageHeight();
        SwapIf(g.printableExtent, orientation == 1);
        d.GetEffectiveResolution(g.resolution);
        // Extents swap for orientation 1 and resolutions for anything but 2. For the two standard
        // orientations, 1 and 2, both tests agree, so extents and resolutions turn together.
        SwapIf(g.resolution, orientation != 2);
        d.GetResolution(g.scale);
        SwapIf(g.scale, orientation != 2);

        // A zero here leaves offset and devicePage at zero. GetClampedPageSize tests the same
        // element to learn whether devicePage was filled, so the two conditions must stay alike.
        if (g.scale[1] != 0) {
            int offset[2] = {};
            PIC_TRY(PrintableOffset(sourceFlags, offset));
            // PrintableOffset answers left then top, while the record holds top in element 0 and
            // left in element 1.
            g.offset[0] = offset[1];
            g.offset[1] = offset[0];
            if (sourceFlags & (kPicSourceBorderless | kPicSourceBorderlessAlt)) {
                PIC_TRY(PaperSizeInDeviceUnits(g, g.devicePage));
                if (d.IsBorderlessAvailable()) {
                    const int division = d.GetMultiPageWord();
                    // The division word is a negative code: -1, -2 and -3 give factors of 2, 3 and
                    // 4, and other values give 1. With -2 a device page of 3600 by 5000 becomes
                    // 10800 by 15000.
                    const int sheets = division == -1 ? 2 : division == -2 ? 3 : division == -3 ? 4 : 1;
                    g.devicePage[0] *= sheets;
                    g.devicePage[1] *= sheets;
                }
            } else {
                // Margin offsets are brought from the effective resolution to the scale: 60 at 360
                // becomes 120 at 720. Borderless offsets skip this step because BorderlessOffset
                // already works with GetResolution, the source of g.scale.
                for (int i = 0; i < 2; ++i) PIC_TRY(PicMulDiv(&g.offset[i], g.offset[i], g.scale[i], g.resolution[i]));
                // Takes the extents from the settings, before the device context block below can
                // replace them.
                g.devicePage[0] = g.paperExtent[0];
                g.devicePage[1] = g.paperExtent[1];
            }
        }

        // This block must stay behind the offset arithmetic, which divides by the resolution from
        // the settings. From here on g.resolution can be the device context's own, and the roll
        // extent below is computed with it.
        if (d.IsBorderlessAvailable()) {
            wchar_t model[kModelNameChars + 1] = {};
            const wchar_t* name = d.GetModelNamePtr();
            // The buffer is one element longer than the copy limit and starts zeroed, so a name of
            // full length is still terminated and a null name gives an empty string.
            for (size_t i = 0; name != nullptr && i < kModelNameChars && name[i] != 0; ++i) model[i] = name[i];
            const DcOwner info(
                CreateICW(model, d.GetPrinterName(), nullptr, reinterpret_cast<DEVMODEW*>(d.GetWholeDevMode())));
            if (info) {
                const HDC dc = info.get();
                // Vertical values go to element 0 and horizontal ones to element 1, whatever the
                // orientation, so no swap follows.
                g.paperExtent[0] = GetDeviceCaps(dc, PHYSICALHEIGHT);
                g.paperExtent[1] = GetDeviceCaps(dc, PHYSICALWIDTH);
                g.printableExtent[0] = GetDeviceCaps(dc, VERTRES);
                g.printableExtent[1] = GetDeviceCaps(dc, HORZRES);
                g.resolution[0] = GetDeviceCaps(dc, LOGPIXELSY);
                g.resolution[1] = GetDeviceCaps(dc, LOGPIXELSX);
            } else {
                // No context could be created: -1 marks these pairs as unknown, which a reader can
                // tell from the zeros of a cleared record.
                for (int* pair : {g.paperExtent, g.printableExtent, g.resolution}) pair[0] = pair[1] = -1;
            }
        }

        if (sourceFlags & kPicSourceCustomLength) {
            int limit[2] = {};
            PIC_TRY(CustomLengthLimit(limit));
            // The limits are in 360ths of an inch, so 3600 at a resolution of 720 gives 7200 dots.
            for (int i = 0; i < 2; ++i) PIC_TRY(PicMulDiv(&g.rollExtent[i], limit[i], g.resolution[i], 360));
            SwapIf(g.rollExtent, orientation == 2);
        }

        int cut = -1, unused = 0;
        // A failed read of the item is not an error: the cut fields then stay zero, as they do for
        // values other than 3 and 5.
        if (ReadItem(PIC_ITEM_AUTOCUT, &cut, &unused, false) == kPicOk && (cut == 3 || cut == 5))
            PIC_TRY(CutPosition(&g.cutLength, &g.cutMargin));
        *info = g;
        return kPicOk;
    });
}

// (left, top) of the printable area: the document margins, or for a
// borderless source the page's offset around the paper.
int CDataWrapperForPic::PrintableOffset(int sourceFlags, int* offset) {
    CData& d = *m_pSettings;
    if (!(sourceFlags & (kPicSourceBorderless | kPicSourceBorderlessAlt))) {
        int margins[4] = {};
        d.GetDocumentMargins(margins);
        const bool portrait = d.GetOrientation() == 1;
        // With margins 10, 20, 30, 40 portrait gives (10, 20) and any other orientation gives (20,
        // 30).
        offset[0] = portrait ? margins[0] : margins[1];
        offset[1] = portrait ? margins[1] : margins[2];
        return kPicOk;
    }
    // This result is in GetResolution's dots, whereas the margins above are in the effective
    // resolution. GetPrintingInfo relies on that difference when it rescales one kind and not the
    // other.
    BorderlessOffset(sourceFlags, offset);
    return kPicOk;
}

// Centres the paper plus its expansion on the document page, finds where the paper's own edge
// falls and returns that distance negated. Across the width, with page 3000, paper 2800 and
// expansions 30 and 50, all at 360 dots per inch, the gap is (3000 - 2880) / 2 = 60, the edge lies
// at 60 + 30 = 90 and the offset is -90.
void CDataWrapperForPic::BorderlessOffset(int sourceFlags, int* offset) {
    CData& d = *m_pSettings;
    int resolution[2] = {}, page[2] = {};
    d.GetResolution(resolution);
    d.GetDocumentPageSize(page);
    // Widened to 64 bits so that the sums and differences below are not computed in int.
    const long long rx = resolution[0], ry = resolution[1], px = page[0], py = page[1];

    // The output paper's record: built-in for the source, saved user paper,
    // the user-defined size, or the last record read as the user size.
    int paperId = d.GetOutputPaper();
    int index = 0, papers = 0;
    d.GetPaperRecordCount(&papers);
    // The empty branches count for their side effect: the lookup that succeeds leaves its position
    // in index. The order of the tests decides which table that position belongs to.
    if (d.GetPaperRecordA(2, paperId, &index)) {
    } else if (d.GetPaperRecordB(2, paperId, &index)) {
    } else if (d.GetPaperRecordA(2, kCustomPaperId, &index)) {
        // A saved user paper is read at its own position among the user
        // papers, never at the user-defined size's index in the paper table.
        if (paperId >= kFirstUserId && FindUserPaperIndex(paperId, false, &index) != kPicOk)
            paperId = kCustomPaperId;
    } else {
        index = papers - 1;
        paperId = kCustomPaperId;
    }
    int size[2] = {};
    if (paperId == kCustomPaperId) {
        const bool metric = d.GetUnit() == 1;
        // User sizes are converted to 360ths of an inch, the unit of the built-in records, so that
        // the steps after this need not know the source. A width of 2540 tenths of a millimetre
        // becomes 3600.
        size[0] = static_cast<int>(DotsFromPaperUnit(d.GetFreeWidth(), metric, Rounding::Nearest));
        size[1] = static_cast<int>(DotsFromPaperUnit(d.GetFreeLength(), metric, Rounding::Nearest));
    } else if (paperId < kFirstUserId) {
        // Built-in records are already in 360ths and need no conversion.
        d.GetPaperRecordSize(index, size, sizeof size);
    } else if (d.GetUserPaperExtent(index, size, sizeof size)) {
        const bool metric = d.TestUserPaperUnit(index, 1) != 0;
        size[0] = static_cast<int>(DotsFromPaperUnit(size[0], metric, Rounding::Nearest));
        size[1] = static_cast<int>(DotsFromPaperUnit(size[1], metric, Rounding::Nearest));
    }
    const long long sx = size[0], sy = size[1];

    // The margin choice counts for a plain borderless source on a model that offers it. In all
    // other cases level 0 is used.
    const int level = (sourceFlags & kPicSourceBorderless) && d.TestModelFeatures(cfgflags::model_features::kMarginChoice) ? d.GetMarginChoice() : 0;
    int record = 0, key = 0;
    // The record is looked up afresh because index may by now be a position among the saved user
    // papers. The order is that of OutputPaperRecord: the paper itself, the user-defined size, the
    // last record.
    if (!d.GetPaperRecordA(2, paperId, &record) && !d.GetPaperRecordA(2, kCustomPaperId, &record)) record = papers - 1;
    int e[4] = {};
    // Without a margin set for this level and record the expansions stay zero, and the bare paper
    // is centred.
    if (d.GetPaperFieldByKind(level, record, &key)) d.GetMarginSetRecord(key, e, sizeof e);

    const bool lengthFree = (sourceFlags & kPicSourceBorderlessAlt) && d.TestOptionWord(256);
    // A free length is measured without the expansion at its two ends: with 40 at each end, a
    // paper of 4000 counts as 4000 instead of 4080.
    const long long h = lengthFree ? sy : e[1] + e[3] + sy;
    const long long csx = DeviceDots(sx, rx, Rounding::Nearest), csy = DeviceDots(sy, ry, Rounding::Nearest);
    const long long ce0 = DeviceDots(e[0], rx, Rounding::Nearest), ce2 = DeviceDots(e[2], rx, Rounding::Nearest);
    // The top expansion follows the left one when the length is free and
    // both ends are cut.
    const long long ce1 = lengthFree && d.TestSourceOptions(2) ? ce0 : DeviceDots(e[1], ry, Rounding::Nearest);
    // The sum is rounded once as a whole, which can differ by a dot from adding separately rounded
    // parts. The halving cuts toward zero, also when the expanded paper is larger than the page.
    long long b = (px - DeviceDots(e[0] + e[2] + sx, rx, Rounding::Nearest)) / 2;
    long long c = (py - DeviceDots(h, ry, Rounding::Nearest)) / 2;
    // Adds the top expansion to reach the paper's edge, except for a free length that is not cut
    // at both ends, where the paper is simply centred.
    if (!(lengthFree && !d.TestSourceOptions(2))) c += ce1;
    const bool portrait = d.GetOrientation() == 1;
    if (portrait) {
        b += ce0;
    } else {
        // Off portrait the opposite expansion comes first across the width, and then the axes
        // change places: b = 100 and c = 20 end as offsets (-20, -100).
        b += ce2;
        std::swap(b, c);
    }
    if (d.IsPageReversed()) {
        if (portrait) {
            // A reversed page measures from the far edge. In the example above the width distance
            // becomes 3000 - 90 - 2800 = 110.
            c = py - c - csy;
            b = px - b - csx;
        } else {
            // The axes were exchanged above, so c now runs along the page width and b along its
            // length, and each is mirrored against its own extent.
            c = px - c - csx;
            b = py - b - csy;
        }
    }
    offset[0] = static_cast<int>(-b);
    offset[1] = static_cast<int>(-c);
}

// Needs info.scale already filled and turned, as GetPrintingInfo does before the call. A raw size
// of 2540 with 254 steps per inch gives 3600 dots at a scale of 360.
int CDataWrapperForPic::PaperSizeInDeviceUnits(const PicPrintingInfo& info, int* page) {
    CData& d = *m_pSettings;
    const int paperId = d.GetPaperSize();
    // The user-defined id is tested first, so it is never taken for a saved paper, even if its
    // number should lie in that range.
    const SizeSource source = paperId == kCustomPaperId               ? SizeSource::UserSize
                              : paperId >= kFirstUserId ? SizeSource::SavedUserPaper
                                                                  : SizeSource::BuiltIn;
    int size[2] = {}, units = 0;
    PIC_TRY(PaperSizeWithUnits(source, paperId, size, &units));
    for (int i = 0; i < 2; ++i) PIC_TRY(PicMulDiv(&page[i], size[i], info.scale[i], units));
    SwapIf(page, d.GetOrientation() == 2);
    return kPicOk;
}

int CDataWrapperForPic::CustomLengthLimit(int* limit) {
    CData& d = *m_pSettings;
    // Zeros with kPicOk mean that there is no custom length limit. Paper and media must both allow
    // a custom length before the source's values are read.
    limit[0] = limit[1] = 0;
    int paperFlags = 0, mediaFlags = 0;
    PIC_TRY(GetPaperFlags(d.GetPaperSize(), &paperFlags));
    if (!(paperFlags & kPicPaperCustomLength)) return kPicOk;
    PIC_TRY(GetMediaFlags(static_cast<int>(d.GetMediaType()), &mediaFlags));
    if (!(mediaFlags & kPicMediaCustomLength)) return kPicOk;
    int value[2] = {};
    if (d.GetSourceUnknown56(d.GetSourceTableIndex(), value, sizeof value)) {
        // The source's two values are stored in exchanged order. GetPrintingInfo turns the result
        // back for orientation 2.
        limit[0] = value[1];
        limit[1] = value[0];
    }
    return kPicOk;
}

// ------------------------------------------------------------ expansion and cut

void CDataWrapperForPic::ExpansionRecord(int level, int* record) {
    CData& d = *m_pSettings;
    // Cleared first, so that every path without data yields a zero expansion.
    record[0] = record[1] = record[2] = record[3] = 0;
    const int index = OutputPaperRecord(d, d.GetOutputPaper());
    // For this layout on a model without the extension the margins come straight from the paper's
    // record, with no margin set in between.
    if (!d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension) && d.GetLayoutCode() == layout_codes::kBorderlessRoll) {
        d.GetPaperExpansionMargins(index, record);
        return;
    }
    int key = -1;
    // Here level is only compared with -1, which takes the set for choice 0; the other lookup is
    // not given the level.
    const int read = level == -1 ? d.GetPaperMarginSetForChoice0(index, &key) : d.GetMarginSetIndex(&key, index, 1);
    if (read && key >= 0) d.GetMarginSetRecord(key, record, 4 * sizeof(int));
}

// Gives the total expansion of width and length in dots, for CutPosition to take off the page
// size.
void CDataWrapperForPic::ExpansionPair(int* pair) {
    CData& d = *m_pSettings;
    int e[4], r[2] = {};
    ExpansionRecord(d.GetMarginChoice(), e);
    d.GetResolution(r);
    const bool extension = d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension) != 0;
    const layout_codes::Expansion x = layout_codes::ExpansionOf(d.GetLayoutCode(), extension, false);
    pair[0] = x.width ? static_cast<int>(DeviceDots(e[0] + e[2], r[0], Rounding::Nearest)) : 0;
    switch (x.length) {
        case layout_codes::Expansion::Length::None: pair[1] = 0; break;
        case layout_codes::Expansion::Length::Margins: pair[1] = static_cast<int>(DeviceDots(e[1] + e[3], r[1], Rounding::Nearest)); break;
        case layout_codes::Expansion::Length::Shortened:
            // The shortened layout gives a negative value, so subtracting it lengthens the cut:
            // 5000 - (-50) is 5050.
            pair[1] = -static_cast<int>(DeviceDots(layout_codes::kShortening360, r[1], Rounding::Nearest));
            break;
    }
}

// Zero length and margin with kPicOk mean that there is no cut position to report, as for models
// with the extension and for layouts outside the switch.
int CDataWrapperForPic::CutPosition(int* length, int* margin) {
    CData& d = *m_pSettings;
    *length = *margin = 0;
    if (d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension)) return kPicOk;
    int page[2] = {}, pair[2] = {}, scale[2] = {}, resolution[2] = {};
    d.GetOutputPageSize(page);
    ExpansionPair(pair);
    d.GetResolution(scale);
    d.GetEffectiveResolution(resolution);
    // Across the roll the cut is measured along the page's first axis, otherwise along its second,
    // less the expansion on that axis.
    int cut = d.TestJobOptions(dmflags::job::kAcrossRoll) ? page[0] - pair[0] : page[1] - pair[1];
    int e[4];
    ExpansionRecord(d.GetMarginChoice(), e);
    int scaled[4];
    for (int i = 0; i < 4; ++i) scaled[i] = static_cast<int>(DeviceDots(e[i], scale[0], Rounding::Nearest));
    int edge = 0;
    switch (d.GetLayoutCode()) {
        // These four layouts keep the cut as computed and have no margin.
        case 0x480:
        case 0x580:
        case 0x680:
        case 0x780: break;
        case 0xA80:
            edge = scaled[0];
            // The leading expansion becomes the margin and comes off the cut: 5000 with an
            // expansion of 40 gives margin 40 and cut 4960.
            cut -= edge;
            break;
        case 0xB80:
            edge = scaled[1];
            // Puts the whole length expansion back and takes off the end one alone. A page length
            // of 5080 with 40 at both ends first gave 5000 and now gives 5040.
            cut = cut + pair[1] - scaled[3];
            break;
        default: return kPicOk;
    }
    // Back from the layout's units to the effective resolution.
    auto rescale = [](int v, int to, int from, int* out) {
        // Input and output are the same variable at both calls, so returning early leaves the zero
        // in place. It also keeps a zero value from failing on a zero divisor.
        if (v == 0) return kPicOk;
        if (from == 0) return kPicOverflow;
        // Half the divisor is added to round to nearest: 1001 from 720 to 360 is (360360 + 360) /
        // 720 = 501. The 64-bit result is range-checked before it is narrowed.
        const long long scaledValue = (static_cast<long long>(v) * to + from / 2) / from;
        if (scaledValue < INT_MIN || scaledValue > INT_MAX) return kPicOverflow;
        *out = static_cast<int>(scaledValue);
        return kPicOk;
    };
    PIC_TRY(rescale(edge, resolution[0], scale[0], &edge));
    // Both values must convert before either output is written, so an overflow leaves the caller
    // with zeros.
    PIC_TRY(rescale(cut, resolution[1], scale[1], &cut));
    *margin = edge;
    *length = cut;
    return kPicOk;
}

// ------------------------------------------------------------ page sizes in tenths of a millimetre

int CDataWrapperForPic::GetClampedPageSize(int* size, bool defaultMode) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (size == nullptr) return kPicNotAllowed;
    if (defaultMode) return kPicNoDefault;
    return PicGuarded([&] {
        PicPrintingInfo info{};
        PIC_TRY(GetPrintingInfo(&info));
        // devicePage was filled only if the scale is nonzero. Otherwise the paper extent is used,
        // and it must be paired with the resolution, not with the scale.
        const bool device = info.scale[1] != 0;
        const int* page = device ? info.devicePage : info.paperExtent;
        const int* scale = device ? info.scale : info.resolution;
        int out[2] = {};
        // Dots to tenths of a millimetre: 3600 dots at 360 per inch give 2540.
        for (int i : {1, 0}) PIC_TRY(PicMulDiv(&out[i], page[i], 254, scale[i]));
        SwapIf(out, m_pSettings->GetOrientation() == 2);
        int minimum[2], maximum[2];
        GetUserSizeLimits(minimum, maximum);
        // A source without user-defined sizes has no limits to clamp to.
        if (minimum[0] != 0 && minimum[1] != 0 && maximum[0] != 0 && maximum[1] != 0) {
            for (int i = 0; i < 2; ++i) out[i] = std::min(std::max(out[i], minimum[i]), maximum[i]);
        }
        size[0] = out[0];
        size[1] = out[1];
        return kPicOk;
    });
}

int CDataWrapperForPic::GetPaperExtent(int paperId, int* size) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (size == nullptr) return kPicNotAllowed;
    return PicGuarded([&] {
        CData& d = *m_pSettings;
        // An id of -1 asks for the paper that is currently set.
        const int id = paperId == -1 ? d.GetPaperSize() : paperId;
        int flags = 0;
        PIC_TRY(GetPaperFlags(id, &flags));
        const SizeSource source = flags & kPicPaperUserSize    ? SizeSource::UserSize
                                  : flags & kPicPaperSavedUser ? SizeSource::SavedUserPaper
                                                               : SizeSource::BuiltIn;
        int raw[2] = {}, units = 0, out[2] = {};
        const int read = PaperSizeWithUnits(source, id, raw, &units);
        // Callers can tell a built-in paper that is not allowed from other failures, which are all
        // folded into kPicReadFailed.
        if (read != kPicOk) return source == SizeSource::BuiltIn && read == kPicNotAllowed ? read : kPicReadFailed;
        // Brings the three raw units to tenths of a millimetre: 850 hundredths of an inch give
        // 2159, and a metric size stays as it is.
        for (int i = 0; i < 2; ++i) PIC_TRY(PicMulDiv(&out[i], raw[i], 254, units));
        if (source == SizeSource::UserSize) {
            // Width and length each within the source's own limits.
            int minimum[2], maximum[2];
            GetUserSizeLimits(minimum, maximum);
            if (minimum[0] != 0 && minimum[1] != 0 && maximum[0] != 0 && maximum[1] != 0) {
                // The indexes cross because out holds the width first, while the limits hold the
                // length in element 0 and the width in element 1.
                out[0] = std::min(std::max(out[0], minimum[1]), maximum[1]);
                out[1] = std::min(std::max(out[1], minimum[0]), maximum[0]);
            }
        }
        size[0] = out[0];
        size[1] = out[1];
        return kPicOk;
    });
}
