// Model tables and the building of an engine state.
#include "RzState.h"

#include <new>
#include <string.h>

namespace rz {

namespace {

// Turns the model's resource tables and one job's parameters into an engine state. BuildState
// allocates the state and BuildSteps fills it in a fixed order: flags and layout, items and
// options, the matched head-table row, then the bands and heads its weave code names, and last the
// offsets and widths derived from them. Each step reads fields set by earlier ones, so the order
// cannot be changed freely. Initialise adds the pass record, buffers and row slots, then keeps
// copies of the bands. A failure at any point releases the partly built state through FreeState.
constexpr int kItems = 17;
// Planes per configuration index. A 0 marks an index that BuildSteps rejects, so 4, 5 and 6 fail
// before any table is read.
const int kConfigPlanes[8] = {1, 4, 3, 6, 0, 0, 0, 7};

int HeadTableA(int config) {
    if (config == 0) return 1101;
    if (config == 1 || config == 2) return 1102;
    return 1103;
}

// Words in a head-table row of the given kind. The longest is 19, the size of the row buffer in
// MatchTableA, so a longer kind needs a larger buffer there.
int KindRowLength(int kind) {
    switch (kind) {
    case 2: case 3: return 14;
    case 4: case 5: return 16;
    case 6: return 15;
    case 7: return 17;
    case 8: return 19;
    default: return 13;
    }
}

// Tests a row's selector word against flag bit 0 and the six-band flag. With rowSelect 1 and no
// six bands, the selectors -1, 1, 5 and -4 accept; with six bands -1, 1, 9 and -8 do. An unknown
// selector rejects the row.
bool FlagSelectorAccepts(int sel, int rowSelect, bool sixBands) {
    switch (sel) {
    case -1: return true;
    case 0: case 1: return sel == rowSelect;
    case 4: case 5: return !sixBands && sel == 4 + rowSelect;
    case 8: case 9: return sixBands && sel == 8 + rowSelect;
    case -4: return !sixBands;
    case -8: return sixBands;
    default: return false;
    }
}

// Feed or rule word: negative is a rule, otherwise a feed-sequence id.
void SetFeed(Band& b, int word) {
    if (word < 0) {
        b.feedRule = word;
        b.feedId = -1;
    } else {
        b.feedRule = kFeedSequence;
        b.feedId = word;
    }
}

// Derives the pass-group count and dot step of a head. Without a given count, g[0] = 4 and g[1] =
// 12 make 12 / 4 + 1 = 4 groups; a g[0] of 0 is caught before the division. Needs the final mode
// code and interleave in the state.
void ComputeHead(RzState* s, Head& h) {
    if (h.groupsGiven > 0) h.groups = h.groupsGiven;
    else if (h.g[0] == 0 || h.g[1] < h.g[0]) h.groups = 1;
    else h.groups = h.g[1] / h.g[0] + 1;
    // Later lines override earlier ones: the step starts as the group count, drops to 1 for the
    // two-group case of mode code 1, and a step given by the table beats both.
    h.step = h.groups;
    if (h.code < 108 && s->modeCode == 1 && h.groups == 2) h.step = 1;
    if (h.stepGiven != -1) h.step = h.stepGiven;
    h.interleave = s->interleave;
}

// Reads the item list, which may be shorter than kItems: a missing item takes the default passed
// to get(). Needs the flags and layout decoded, since resolution, preset, extended and the
// band-set flags select what is used.
bool ReadItems(RzState* s) {
    Table t;
    if (!LoadTable(s->client, 1001, t)) return false;
    int count = t.at(0);
    int item[kItems];
    bool have[kItems] = {};
    for (int i = 0; i < kItems && i < count; ++i) {
        item[i] = t.at(1 + i);
        have[i] = true;
    }
    // Checked once after all the reads, because an out-of-range read gives 0 and sets the fault
    // flag instead of stopping the loop.
    bool bad = t.fault || count < 0;
    ReleaseTable(t);
    if (bad) return false;
    int vres = s->vres;
    auto get = [&](int i, int def) { return have[i] ? item[i] : def; };
    // The low byte is taken as signed, so the default 253 becomes -3.
    s->rleParam = int(int8_t(get(0, 253)));
    s->topOffset = ScaleRows(get(1, 0), vres);
    s->secondOffset = ScaleRows(s->extended ? get(3, 0) : get(2, 0), vres);
    s->codeChoice = get(4, 1);
    // Replaces the offset just set from item 1, so it has to come after it.
    if (s->sixBandSet && have[5]) s->topOffset = ScaleRows(item[5], vres);
    s->firstDataRow = s->sixBandSet ? ScaleRows(get(6, 0), vres) : 0;
    s->headKind = get(7, 0);
    s->offsetRow = get(8, -1);
    // An item can change a preset that is on, but does not turn one on.
    if (have[9] && s->preset != 0) s->preset = item[9];
    s->unknown10 = get(10, -1);
    s->textOffsetUnit = get(11, s->hres);
    s->textOffsetLimit = get(12, 0);
    s->bottomRule = s->sixBandSet ? 0 : get(13, 0);
    // The page length is recomputed from the layout length, not from the caller's page length. The
    // extended switch, settled earlier by DecodeLayout, is left as it was. If both band-set flags
    // are on, item 15 overrides item 14.
    if (s->sixBandSet && have[14] && item[14] > 0) s->pageLength = s->layoutLength - ScaleRows(item[14], vres);
    if (s->markedBandSet && have[15] && item[15] > 0) s->pageLength = s->layoutLength - ScaleRows(item[15], vres);
    s->extraBottom = ScaleRows(get(16, 0), vres);
    return true;
}

// Loads the option words in table order; options past the table's count keep their initial 0.
bool ReadOptions(RzState* s) {
    Table t;
    if (!LoadTable(s->client, 1014, t)) return false;
    int count = t.at(0);
    // More than 12 words would write past the option array.
    bool bad = count < 0 || count > 12;
    for (int i = 0; !bad && i < count; ++i) s->option[i] = t.at(1 + i);
    bad = bad || t.fault;
    ReleaseTable(t);
    if (bad) return false;
    // These are plain switches and are reduced to 0 or 1. Options 0, 7, 8 and 11 are left out
    // because their values carry more than on or off.
    for (int i : {1, 2, 3, 4, 5, 6, 9, 10}) s->option[i] = s->option[i] != 0;
    // Without the positioning command the start has to be divided into whole units and a bit
    // shift, which SetHorizontalStart does when this is set.
    s->splitStart = !s->option[kOptPhasePositioning];
    return true;
}

// Finds the first head-table row that fits the job and copies its codes into the state. The item
// headKind decides the row layout and so the stride through the table; kinds outside 2 to 8 use
// the 13-word layout. Fails when no row fits or the interleave comes out as 0.
bool MatchTableA(RzState* s) {
    Table t;
    if (!LoadTable(s->client, HeadTableA(s->configIndex), t)) return false;
    int kind = s->headKind >= 2 && s->headKind <= 8 ? s->headKind : 0;
    int len = KindRowLength(kind);
    int rows = t.at(0);
    bool found = false;
    for (int r = 0; r < rows && !t.fault && !found; ++r) {
        int w[19];
        for (int k = 0; k < len; ++k) w[k] = t.at(1 + (long long)r * len + k);
        if (t.fault) break;
        // Kinds 4, 5 and 8 carry a marker word. For kinds 2, 3, 6 and 7 the marker stays 0, so
        // their rows cannot match while markedBandSet is on.
        int marker = 0, window = 0;
        if (kind == 4) marker = w[15] > 0;
        if (kind == 5 || kind == 8) marker = w[14] > 0;
        // A row with -1 here fits any mode code, and the ignoreModeCode flag drops the comparison
        // altogether.
        if (!(w[0] == -1 || s->ignoreModeCode || w[0] == s->modeCode)) continue;
        if (w[1] != s->hres || w[2] != s->vres || w[3] != s->modeValue) continue;
        if (!FlagSelectorAccepts(w[4], s->headRowSelect, s->sixBandSet)) continue;
        if (!(w[7] <= 0 || w[7] == s->bpd)) continue;
        // -1 takes any preset, 0 needs the preset off, and other values need it on.
        if (!(w[11] == -1 || (w[11] == 0 ? s->preset == 0 : s->preset != 0))) continue;
        if (kind >= 2 && marker != int(s->markedBandSet)) continue;
        found = true;
        s->weaveCode = w[5];
        s->secondCode = w[9];
        // Changes a value the rows are matched by. That is harmless to the search because the loop
        // ends with this row, but BuildSteps reads the new value when it decides on extraBottom.
        if (s->weaveCode != 0) s->modeValue = 1;
        s->dotSize = w[6] & 0xFF;
        s->headMode[0] = BYTE(w[10]);
        s->headModeLen = 1;
        s->colourMode = w[12];
        // The interleave is the vertical resolution over the row's pitch: 720 with a pitch of 180
        // gives 4. Weave code 0 uses the resolution itself and gets 1. A pitch of 0 or less, or
        // above the resolution, gives 0 and fails the match at the end.
        int pitch = w[5] != 0 ? w[8] : s->vres;
        s->interleave = pitch > 0 ? s->vres / pitch : 0;
        s->bandSetMarker = marker;
        int replaceC = -1;
        switch (kind) {
        case 2: s->bodyStart = w[13]; break;
        case 3: s->topStart = w[13]; break;
        case 4:
            s->bodyStart = w[13];
            // One word holds two fields: the low two bits are the variant and bit 2 the split. A
            // word of 5 means variant 1 with split transfer on.
            s->colourVariant = w[14] & 3;
            s->splitTransfer = (w[14] >> 2) & 1;
            break;
        case 5:
            s->bodyStart = w[13];
            window = w[15];
            break;
        case 6: s->topStart = w[13]; break;
        case 7:
            s->topStart = w[13];
            s->escM = w[14];
            s->byteStringId = w[15];
            replaceC = w[16];
            break;
        case 8:
            s->bodyStart = w[13];
            window = w[15];
            s->escM = w[16];
            s->byteStringId = w[17];
            replaceC = w[18];
            break;
        default: break;
        }
        s->windowWord = window;
        // A row can refine the phase rule when flag bit 15 has set it to 1, but cannot switch it
        // on; -1 keeps rule 1.
        if (s->phaseRule == 1 && replaceC != -1) s->phaseRule = replaceC;
    }
    bool bad = t.fault;
    ReleaseTable(t);
    return found && !bad && s->interleave > 0;
}



// Searches a chain of variable-length records for the weave code. Each record is code, band count
// and row length, followed by one row per band; a negative code ends the chain. Returns false if
// the code is not found or a read leaves the table.
bool ReadBandSet(RzState* s) {
    Table t;
    if (!LoadTable(s->client, 106, t)) return false;
    long long at = 0;
    bool found = false;
    while (!t.fault) {
        int code = t.at(at);
        if (t.fault || code < 0) break;
        int count = t.at(at + 1), rl = t.at(at + 2);
        // Thirteen words are read from each band row, so a shorter row would run into the next
        // one.
        if (t.fault || count < 0 || rl < 13) break;
        if (code == s->weaveCode) {
            // Rows beyond kBands are ignored, and bands without a row keep the defaults BuildSteps
            // gave them.
            for (int b = 0; b < kBands && b < count; ++b) {
                int w[15];
                for (int k = 0; k < 13; ++k) w[k] = t.at(at + 3 + (long long)b * rl + k);
                Head& h = s->head[b];
                Band& band = s->band[b];
                for (int g = 0; g < 5; ++g) h.g[g] = w[g];
                h.groupsGiven = w[5];
                SetFeed(band, w[6]);
                band.maskId = w[7];
                h.stepGiven = w[8];
                // -1 leaves the count to be computed later and -2 makes the band unbounded; other
                // values are the count itself.
                band.passCount = w[9] == -1 ? kToCompute : w[9] == -2 ? kUnbounded : w[9];
                band.entryRule = w[10];
                // The two moves belong to the state, not the band, so each row overwrites them and
                // the last row read decides.
                s->firstMove = w[11] == -1 ? 0 : w[11];
                s->secondMove = w[12] == -1 ? 0 : w[12];
                h.code = s->weaveCode;
            }
            found = !t.fault;
            break;
        }
        // Steps over the header and all rows: 6 bands of 13 words take 3 + 78 = 81 words.
        at += 3 + (long long)count * rl;
    }
    ReleaseTable(t);
    return found;
}

// Fills the top, body and bottom bands from one row of table 1, addressed directly by the weave
// code: with 16-word rows, code 3 starts at word 1 + 3 * 16 = 49.
bool ReadWeaveRow(RzState* s) {
    Table t;
    if (!LoadTable(s->client, 1, t)) return false;
    int rl = t.at(0);
    if (rl < 16) {
        ReleaseTable(t);
        return false;
    }
    int w[21];
    // Rows of 16 words lack the last five values; those read as -1 rather than as words of the
    // next row.
    for (int k = 0; k < 21; ++k) w[k] = k < rl ? t.at(1 + (long long)s->weaveCode * rl + k) : -1;
    bool bad = t.fault || s->weaveCode < 0;
    ReleaseTable(t);
    if (bad) return false;
    Head& h2 = s->head[2];
    for (int g = 0; g < 4; ++g) h2.g[g] = w[g];
    h2.g[4] = w[12] == -1 ? 0 : w[12];
    h2.groupsGiven = w[11];
    h2.stepGiven = w[13];
    h2.code = s->weaveCode;
    SetFeed(s->band[1], w[4]);
    s->band[1].maskId = w[5];
    s->band[1].passCount = w[15] == -1 ? kToCompute : w[15];
    // For the body, -1 selects the first-nozzle-group rule. Passed through SetFeed it would mean
    // kFeedOne, as it does for the top and bottom bands.
    if (w[6] == -1) s->band[kBandBody].feedRule = kFeedBodyGroup;
    else SetFeed(s->band[2], w[6]);
    s->band[2].maskId = w[7];
    s->band[2].passCount = kToCompute;
    s->band[2].entryRule = w[14];
    SetFeed(s->band[3], w[8]);
    s->band[3].maskId = w[9];
    s->band[3].entryRule = w[10];
    s->band[3].passCount = kToCompute;
    // Word 16 and those after it exist in longer rows alone; with exactly 16 words the state keeps
    // its preset, blank-skipping and moves.
    if (rl > 16) {
        if (s->preset != 0 && w[16] != -1) s->preset = w[16];
        s->skipBlank = w[17] == -1 ? 0 : w[17];
        s->firstMove = w[18] == -1 ? 0 : w[18];
        s->secondMove = w[19] == -1 ? 0 : w[19];
    }
    // The top and bottom bands print with the body's head. The copies come after the last change
    // to h2, and before ComputeHead, which then derives the groups and step of each.
    s->head[1] = h2;
    s->head[3] = h2;
    return true;
}

// Settles from the second code how an extended page prints its extra length: through the extension
// band, as ordinary page length, or not at all. Codes from 0 up name a row of table 105.
bool ExtendedBand(RzState* s) {
    if (!s->extended) {
        s->extraBottom = 0;
        return true;
    }
    int row = -1;
    int code = s->secondCode;
    // Code -1002 acts like -1001, except that it also changes the bottom band's feed rule when
    // there are no extra bottom rows.
    if (code == -1002) {
        if (s->extraBottom == 0) s->band[kBandBottom].feedRule = kFeedBodyGroup;
        code = -1001;
    }
    // The page simply becomes as long as the layout, so no extension band is needed.
    if (code == -1001) {
        s->pageLength = s->layoutLength;
        s->extended = false;
    } else if (code >= -1000 && code <= -2) {
        s->band[kBandBottom].feedRule = kFeedBodyGroup;
        row = code + 1000;
    } else if (code >= 0) {
        row = code;
    }
    if (s->extended && row >= 0) {
        Table t;
        if (!LoadTable(s->client, 105, t)) return false;
        int rl = t.at(0);
        int w[8];
        for (int k = 0; k < 8; ++k) w[k] = t.at(1 + (long long)row * rl + k);
        // The row length is tested after the reads, which is enough because nothing has been
        // stored in the state yet.
        bool bad = t.fault || rl < 8;
        ReleaseTable(t);
        if (bad) return false;
        Head& h = s->head[4];
        for (int g = 0; g < 4; ++g) h.g[g] = w[g];
        s->band[kBandExtension].feedRule = kFeedBodyGroup;
        s->band[4].feedId = w[4];
        s->band[4].maskId = w[5];
        s->band[4].entryRule = w[6];
        h.stepGiven = w[7];
        s->band[4].passCount = kUnbounded;
        s->band[4].code = row;
        h.code = row;
    } else {
        // Codes without a row, -1 among them, end here too; the page length is then left as it is.
        s->extended = false;
    }
    return true;
}

// Orders the planes by falling offset with an insertion sort. The strict comparison keeps planes
// of equal offset in plane order: offsets 0, 8, 8, 4 give the order 1, 2, 3, 0. Must be run again
// whenever offsets change.
void SortPlanes(RzState* s) {
    for (int p = 0; p < s->planes; ++p) s->planeOrder[p] = p;
    for (int i = 1; i < s->planes; ++i) {
        int v = s->planeOrder[i], k = i;
        while (k > 0 && s->planeOffset[s->planeOrder[k - 1]] < s->planeOffset[v]) {
            s->planeOrder[k] = s->planeOrder[k - 1];
            --k;
        }
        s->planeOrder[k] = v;
    }
}

// Sets how many rows each plane is displaced, from table 107, and corrects that by the layout byte
// with table 108. An offsetRow below 0 leaves all offsets at 0 and reads neither table.
bool PlaneOffsets(RzState* s) {
    for (int p = 0; p < kMaxPlanes; ++p) s->planeOffset[p] = 0;
    if (s->offsetRow >= 0) {
        Table t;
        if (!LoadTable(s->client, 107, t)) return false;
        int rl = t.at(0);
        // The first word of the table is the row length. A row holds the base, one word not read
        // here, and twelve plane values, hence the minimum of 14.
        long long at = 1 + (long long)s->offsetRow * rl;
        int base = t.at(at);
        int v[kMaxPlanes];
        for (int p = 0; p < kMaxPlanes; ++p) v[p] = t.at(at + 2 + p);
        bool bad = t.fault || rl < 14 || base <= 0;
        ReleaseTable(t);
        if (bad) return false;
        if (s->offsetRow == 5 && s->colourVariant == 1) v[0] = v[7];
        // Converts from the row's base resolution to the job's: 60 rows at base 360 become 120 at
        // 720.
        for (int p = 0; p < s->planes; ++p) s->planeOffset[p] = v[p] * s->vres / base;
    }
    SortPlanes(s);
    if (s->layoutByte != 0 && s->offsetRow >= 0) {
        Table t;
        if (!LoadTable(s->client, 108, t)) return false;
        int rl = t.at(0);
        long long at = 1 + (long long)s->offsetRow * rl;
        int d = t.at(at + 1);
        int f[kMaxPlanes];
        for (int p = 0; p < kMaxPlanes; ++p) f[p] = t.at(at + 2 + p);
        bool bad = t.fault || rl < 14;
        ReleaseTable(t);
        if (bad) return false;
        if (d != 0) {
            if (s->offsetRow == 5 && s->colourVariant == 1) f[0] = f[7];
            int low = 0;
            for (int p = 0; p < s->planes; ++p) {
                // The factor 10 keeps one more decimal digit so the result can be rounded half
                // away from zero. With f = 100, layout byte 2, d = 1 and 720 rows, c is -2000,
                // scaled is -56, and (-56 - 5) / 10 gives -6.
                long long c = (long long)f[p] * s->layoutByte * -10 / d;
                long long scaled = c * s->vres / 25400;
                s->planeOffset[p] += int(c > 0 ? (scaled + 5) / 10 : (scaled - 5) / 10);
                if (p == 0 || s->planeOffset[p] < low) low = s->planeOffset[p];
            }
            // Corrections can push offsets below 0. Subtracting the smallest makes it 0 again,
            // which LargestOffset and the slot count rely on, and the order is then rebuilt.
            for (int p = 0; p < s->planes; ++p) s->planeOffset[p] -= low;
            SortPlanes(s);
        }
    }
    return true;
}

// Widens the row for the bit shift and the text offsets, then fixes the padding and column masks.
// Needs the body head's step, so it follows ComputeHead.
bool WidthAndShifts(RzState* s) {
    if (!SetHorizontalStart(s, s->hstartArg)) return false;
    int S2 = s->head[2].step > 0 ? s->head[2].step : 1;
    int original = s->width;
    int shiftBytes = (s->bitShift + 7) / 8;
    // The row grows by the larger of two needs: a shift of 10 bits takes 2 bytes, while 2 bits per
    // dot with step 2 asks for 2 * 2 * 2 = 8, so 8 are added.
    s->width += max(shiftBytes, s->bpd * s->bpd * S2);
    int e = 0;
    if (s->textGiven) {
        for (int p = 0; p < s->planes; ++p)
            if (abs(s->textOffset[p]) > s->textOffsetLimit * s->bpd && abs(s->textOffset[p] / s->bpd) > s->textOffsetLimit) return false;
        // Ratio of the text offsets' resolution to the job's, such as 1440 / 720 = 2. A unit
        // coarser than the job gives 0 and fails, which also guards the division below.
        int unit = s->hres > 0 ? s->textOffsetUnit / s->hres : 0;
        if (unit <= 0) return false;
        // Margin in bytes for the largest offset, added on both sides: a limit of 30 dots at 1 bit
        // and unit 2 gives 37 / 8 = 4, then 4 / 2 = 2 bytes per side.
        e = (s->textOffsetLimit * s->bpd + 7) / 8 / unit;
        s->width += 2 * e;
        s->baseShift = s->textOffsetLimit * s->bpd;
    }
    int m = 2 * S2;
    // Rounds up to a multiple of twice the step: with step 2, 102 bytes become 104.
    s->width = (s->width + m - 1) / m * m;
    s->addedBytes = s->width - original;
    // What remains of the added bytes after both margins and the shift, counted in started bytes.
    // Going from 100 to 104 bytes with a 10-bit shift and no margins leaves 2.
    s->rightPad = s->addedBytes - 2 * e - s->bitShift / 8 - (s->bitShift % 8 ? 1 : 0);
    int total = s->planes * s->width;
    // Fills a slot up to a multiple of 256 bytes: 4 planes of 104 bytes are 416, so 96 are added.
    // The outer remainder turns a pad of 256 into 0.
    s->slotPad = (256 - total % 256) % 256;
    s->widthOverride = 0;
    // Selects every other dot: single bits at 1 bit per dot, pairs of bits at 2.
    s->columnMask = s->bpd == 1 ? 0xAAAA : 0xCCCC;
    s->columnMaskNot = uint16_t(~s->columnMask);
    s->lastBand = s->sixBandSet ? 5 : s->extended ? 4 : 3;
    // This weave prints all planes without displacement, so the offsets found earlier are dropped
    // and the order returns to plane order.
    if (s->weaveCode == 237 && !s->sixBandSet) {
        for (int p = 0; p < kMaxPlanes; ++p) s->planeOffset[p] = 0;
        SortPlanes(s);
    }
    return true;
}

// Loads the string a head-table row names. An id of -1 means there is none and succeeds; a named
// string that is missing or empty fails the build.
bool ByteString(RzState* s) {
    if (s->byteStringId == -1) return true;
    Table t;
    if (!LoadTable(s->client, 109, t)) return false;
    int entries = t.at(0);
    long long at = 1;
    bool found = false;
    for (int e = 0; e < entries && !t.fault; ++e) {
        int id = t.at(at), n = t.at(at + 1);
        if (t.fault || n < 0) break;
        if (id == s->byteStringId) {
            if (n == 0) break;
            // Owned by the state from here on, so a fault in the reads below needs no cleanup
            // here: FreeState releases the block.
            s->byteString = static_cast<BYTE*>(Alloc(size_t(n)));
            if (!s->byteString) break;
            for (int k = 0; k < n; ++k) s->byteString[k] = BYTE(t.at(at + 2 + k));
            s->byteStringLen = n;
            found = !t.fault;
            break;
        }
        at += 2 + n;
    }
    ReleaseTable(t);
    return found;
}

// Runs the set-up in its required order on a freshly constructed state and stops at the first
// failure. It releases nothing itself; BuildState does that.
bool BuildSteps(RzState* s, int index, int hres, int vres, int mode, int flags, int hstart, int rowBytes,
                int pageLength, const RzPageLayout* layout) {
    s->configIndex = index;
    s->hres = hres & 0xFFFF;
    s->vres = vres & 0xFFFF;
    s->modeCode = mode;
    s->hstartArg = hstart;
    s->width = rowBytes;
    s->pageLength = pageLength;
    DecodeFlags(s, flags);
    // The range test has to come first, as it protects the array access after it.
    if (index < 0 || index > 7 || kConfigPlanes[index] == 0) return false;
    s->planes = kConfigPlanes[index];
    if (s->hres <= 0 || s->vres <= 0 || rowBytes <= 0 || pageLength < 0) return false;

    if (!DecodeLayout(s, layout, pageLength)) return false;
    if (!ReadItems(s)) return false;
    if (!ReadOptions(s)) return false;
    bool matched = s->headKind == 1 ? MatchTableB(s) : MatchTableA(s);
    if (!matched) return false;
    // Each row class of the interleave keeps its position in a ring.
    if (s->interleave > kRings) return false;
    // Extra bottom rows survive under one combination: mode value 1, an extended page, no preset
    // and neither band-set flag.
    if (s->modeValue != 1 || s->sixBandSet || s->markedBandSet || s->preset != 0 || !s->extended) s->extraBottom = 0;
    // Codes from 1000 to 1999 stand for a choice among several codes. The weave code goes first
    // because ReplaceCode stores the choice it made in layoutValue, and the second code starts
    // from that.
    if (s->weaveCode < 2000) {
        if (s->weaveCode >= 1000 && !ReplaceCode(s, 1015, s->weaveCode)) return false;
        if (s->secondCode >= 1000 && !ReplaceCode(s, 1016, s->secondCode)) return false;
    }
    // Has to happen before the weave row is read, since the code selects the row.
    if ((s->weaveCode == 8 || s->weaveCode == 76) && s->preset != 0) s->weaveCode = 100;

    for (int b = 0; b < kBands; ++b) {
        s->band[b] = Band{};
        s->band[b].index = b;
        s->head[b] = Head{};
    }
    if (s->sixBandSet || s->markedBandSet) {
        if (!ReadBandSet(s)) return false;
    } else {
        if (!ReadWeaveRow(s)) return false;
        if (!ExtendedBand(s)) return false;
    }
    if (!s->sixBandSet && !s->markedBandSet && !s->extended) s->band[4] = Band{}, s->band[4].index = 4;
    // Waits until all heads are filled, because the body's head is copied to its neighbours and
    // the extension gets its own.
    for (int b = 0; b < kBands; ++b) ComputeHead(s, s->head[b]);

    // An offsetRow of -1 makes PlaneOffsets skip its tables, so this has to precede that call.
    if (s->weaveCode == 0 || s->band[kBandTop].feedRule == kFeedNone) {
        s->offsetRow = -1;
        s->topOffset = 0;
        s->secondOffset = 0;
    }
    if (!PlaneOffsets(s)) return false;
    if (!WidthAndShifts(s)) return false;
    if (!ByteString(s)) return false;
    return true;
}

}  // namespace

// Replaces an indirect code by one of the candidates listed for it. An entry is code, kind, count
// and the candidates; the kind tells which part of the layout's choice value applies. Fails when
// the code has no entry or its kind is unknown.
bool ReplaceCode(RzState* s, int tableId, int& code) {
    Table t;
    if (!LoadTable(s->client, tableId, t)) return false;
    // Without a layout value the default is 5, binary 0101, which gives choice 1 from either
    // two-bit field; the other scheme starts at 1.
    int choice = s->layoutValue != -1 ? s->layoutValue : (s->codeChoice == 1 ? 5 : 1);
    int entries = t.at(0);
    long long at = 1;
    bool done = false, bad = false;
    for (int e = 0; e < entries && !t.fault; ++e) {
        int c = t.at(at), kind = t.at(at + 1), n = t.at(at + 2);
        if (t.fault || n < 0) break;
        if (c == code) {
            // Here the choice packs two fields of two bits. A value of 6, binary 0110, gives 1 for
            // kind 12 and 2 for kind 3; kind -1 keeps it whole.
            if (s->codeChoice == 1) {
                if (kind == 12) choice = (choice & 12) >> 2;
                else if (kind == 3 || kind == -1) choice &= kind;
                else bad = true;
            } else {
                // Here the choice is split by threes instead: for kind 3, 5 gives 2 and 6 gives 3,
                // as a remainder of 0 counts as 3; for kind 12, 5 gives 5 / 3 + 1 = 2.
                if (kind == 3) {
                    choice %= 3;
                    if (choice == 0) choice = 3;
                } else if (kind == 12) {
                    choice = choice / 3 + 1;
                } else if (kind != -1) {
                    bad = true;
                }
            }
            if (!bad) {
                // A choice outside the list falls back to the first candidate. Choices count from
                // 1, so candidate 1 is the word right after the count.
                if (choice < 1 || choice > n) choice = 1;
                code = t.at(at + 2 + choice);
                s->layoutValue = choice;
                done = !t.fault;
            }
            break;
        }
        at += 3 + n;
    }
    ReleaseTable(t);
    return done && !bad;
}

// The lookup for headKind 1, in three stages: a row matching the job gives a row number in table
// 1106, which holds the codes and the numbers of two strings in table 1107.
bool MatchTableB(RzState* s) {
    Table t;
    if (!LoadTable(s->client, s->configIndex == 0 ? 1105 : 1104, t)) return false;
    int rows = t.at(0);
    int codeRow = -1;
    for (int r = 0; r < rows && !t.fault; ++r) {
        int w[10];
        for (int k = 0; k < 10; ++k) w[k] = t.at(1 + (long long)r * 10 + k);
        if (t.fault) break;
        if (!(w[0] == -1 || s->ignoreModeCode || w[0] == s->modeCode)) continue;
        if (w[1] != s->hres || w[2] != s->vres || w[3] != s->modeValue) continue;
        if (!(w[4] == -1 || w[4] == s->headRowSelect)) continue;
        if (!(w[5] <= 0 || w[5] == s->bpd)) continue;
        codeRow = w[9];
        break;
    }
    bool bad = t.fault;
    ReleaseTable(t);
    if (bad || codeRow < 0) return false;

    if (!LoadTable(s->client, 1106, t)) return false;
    int rl = t.at(0);
    int c[11] = {};
    for (int k = 0; k < 11; ++k) c[k] = k < rl ? t.at(1 + (long long)codeRow * rl + k) : 0;
    bad = t.fault || rl < 11;
    ReleaseTable(t);
    if (bad) return false;
    // The preset has priority over the six-band set. Mode value and interleave below are judged by
    // c[0], whichever code was picked here.
    s->weaveCode = s->preset != 0 ? c[1] : s->sixBandSet ? c[3] : c[0];
    if (c[0] != 0) s->modeValue = 1;
    s->secondCode = c[2];
    s->interleave = c[0] == 0 ? 1 : (c[4] > 0 ? s->vres / c[4] : 0);
    s->colourMode = c[10];
    if (s->weaveCode < 0 || s->interleave <= 0) return false;

    if (!LoadTable(s->client, 1107, t)) return false;
    int sl = t.at(0);
    // Reads a string row, a length followed by bytes, and returns the length. Lengths above 16
    // give 0 because both destinations hold 16 bytes, and the copy stops at the end of the row.
    auto stringAt = [&](int row, BYTE* out) {
        int n = t.at(1 + (long long)row * sl);
        if (n > 16 || n < 0) return 0;
        for (int k = 0; k < n && k + 1 < sl; ++k) out[k] = BYTE(t.at(1 + (long long)row * sl + 1 + k));
        return n;
    };
    s->headModeLen = stringAt(c[8], s->headMode);
    BYTE dot[16] = {};
    stringAt(c[9], dot);
    s->dotSize = dot[0];
    bad = t.fault || sl < 2;
    ReleaseTable(t);
    return !bad;
}

// Takes the page layout into the state and decides whether the page is extended. Uses the preset
// and the bits per dot, so DecodeFlags has to run before it. No layout means a layout length equal
// to the page length.
bool DecodeLayout(RzState* s, const RzPageLayout* layout, int pageLength) {
    s->layoutLength = pageLength;
    s->layoutValue = -1;
    s->layoutKind = 0;
    if (layout && layout->data) {
        if (layout->kind == 0) {
            const RzLayout0* d = static_cast<const RzLayout0*>(layout->data);
            s->layoutLength = d->pageLength;
            s->layoutValue = d->value;
        } else if (layout->kind == 1) {
            const RzLayout1* d = static_cast<const RzLayout1*>(layout->data);
            s->layoutLength = d->pageLength;
            s->layoutValue = d->value;
            if (d->planeOffsetText) {
                s->textGiven = true;
                const char* t = d->planeOffsetText;
                // Three leading characters are skipped, then two hex digits follow for each plane.
                // The bounded length keeps the scan to those 27 characters.
                size_t len = strnlen(t, 3 + 2 * kMaxPlanes);
                for (int p = 0; p < kMaxPlanes; ++p) {
                    int v = 0;
                    for (int k = 0; k < 2; ++k) {
                        size_t at = 3 + size_t(2 * p + k);
                        char ch = at < len ? t[at] : 0;
                        // Missing characters and characters that are not hex digits count as 0, so
                        // a short text leaves the remaining planes without offset.
                        int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                             : 0;
                        v = v * 16 + digit;
                    }
                    // The two digits are a signed byte: FE is 254 and becomes -2, stored as -4 at
                    // 2 bits per dot.
                    if (v > 127) v -= 256;
                    s->textOffset[p] = v * s->bpd;
                }
            }
            if (d->layoutByte) s->layoutByte = *d->layoutByte;
        } else {
            return false;
        }
        s->layoutKind = layout->kind;
    }
    // The layout may equal the page or exceed it, and exceeding it makes the page extended. A
    // preset cannot be combined with an extended page.
    if (s->layoutLength < pageLength) return false;
    s->extended = s->layoutLength > pageLength;
    if (s->preset != 0 && s->extended) return false;
    s->extStep = s->layoutLength;
    return true;
}

void DecodeFlags(RzState* s, int flags) {
    flags &= 0xFFFF;
    s->headRowSelect = flags & 1;
    s->mirrored = (flags & 4) != 0;
    // The preset bits are tested in order and the first one set decides; with none set the preset
    // is off and both other switches are on.
    if (flags & 0x0008) s->preset = 3, s->formFeedPreset = true, s->resetPreset = false;
    else if (flags & 0x0100) s->preset = 3, s->formFeedPreset = false, s->resetPreset = false;
    else if (flags & 0x0200) s->preset = 0, s->formFeedPreset = false, s->resetPreset = true;
    else if (flags & 0x2000) s->preset = 3, s->formFeedPreset = false, s->resetPreset = true;
    else s->preset = 0, s->formFeedPreset = true, s->resetPreset = true;
    // If both bits are set, 0x20 wins.
    s->modeValue = (flags & 0x20) ? 2 : (flags & 0x10) ? 1 : 0;
    s->bpd = (flags & 0x80) ? 2 : 1;
    s->sixBandSet = (flags & 0x400) != 0;
    s->measureOnly = (flags & 0x800) != 0;
    s->ignoreModeCode = (flags & 0x1000) != 0;
    s->markedBandSet = (flags & 0x4000) != 0;
    s->phaseRule = (flags & 0x8000) ? 1 : 0;
}

// Converts rows counted at 360 per inch to the given resolution using whole factors: 10 becomes 20
// at 720 and 5 at 180. Division drops the fraction, so 7 at 180 gives 3. A resolution of 0 or less
// gives 0 instead of dividing by it.
int ScaleRows(int v, int vres) {
    if (vres <= 0) return 0;
    if (vres < 360) return v / (360 / vres);
    return v * (vres / 360);
}

// Slot memory allowed, in bytes: the physical memory, but no less than the constant on machines
// that report less.
unsigned long long SlotBudget(unsigned long long totalPhysical) {
    return max<unsigned long long>(totalPhysical, 0x0EFFFFFFull);
}

int LargestOffset(const RzState* s) {
    int m = 0;
    for (int p = 0; p < s->planes; ++p) m = max(m, s->planeOffset[p]);
    return m;
}

// Splits the horizontal start into a position in whole units and a bit shift of the row data. The
// start comes in at the vertical resolution and, unless the full-resolution option is on, is
// converted to the horizontal one, capped at 720.
bool SetHorizontalStart(RzState* s, int start) {
    if (s->bpd <= 0) return false;
    int a = start;
    int c = min(s->hres, 720);
    if (!s->option[kOptFullResolutionStart]) {
        if (c <= 0) return false;
        if (c < s->vres) a = start / (s->vres / c);
        else a = start * (c / s->vres);
    }
    int whole = 0, shift = a;
    if (s->splitStart) {
        int b = s->head[2].step * s->bpd * 8;
        if (b <= 0) return false;
        // The unit is step times bits per dot times 8. Start 90 at 360 by 720 gives a = 45; with
        // step 2 at 1 bit the unit is 16, so whole is 32 and 13 is left over.
        whole = a / b * b;
        shift = a - whole;
        if (!s->option[kOptFullResolutionStart]) {
            // Undoes the earlier scaling for the remainder: the 13 of that example become 26.
            if (c < s->vres) shift *= s->vres / c;
            else shift /= c / s->vres;
        }
    }
    s->hstartUnits = whole;
    s->bitShift = shift * s->bpd;
    return true;
}

// Finds a feed or mask sequence by id in a chain of id, count and values. On success the caller
// owns the block in values; on failure, including an empty entry, values is null and len 0.
bool LoadSequence(const RzClient* client, int tableId, int id, int& len, void*& values, bool masks) {
    len = 0;
    values = nullptr;
    Table t;
    if (!LoadTable(client, tableId, t)) return false;
    int entries = t.at(0);
    long long at = 1;
    bool ok = false;
    for (int e = 0; e < entries && !t.fault; ++e) {
        int eid = t.at(at), n = t.at(at + 1);
        if (t.fault || n < 0) break;
        if (eid == id) {
            if (n == 0) break;
            // Room for rotations: at least 256 entries are never needed beyond n.
            values = Alloc(size_t(n) * 2);
            if (!values) break;
            for (int k = 0; k < n; ++k) {
                int v = t.at(at + 2 + k);
                if (masks) static_cast<uint16_t*>(values)[k] = uint16_t(v);
                else static_cast<int16_t*>(values)[k] = int16_t(v);
            }
            len = n;
            ok = !t.fault;
            // A sequence cut off by the table's end is discarded whole rather than returned with
            // zeros in it.
            if (!ok) {
                Free(values);
                values = nullptr;
                len = 0;
            }
            break;
        }
        at += 2 + n;
    }
    ReleaseTable(t);
    return ok;
}

// Allocates and fills a state without its pass record, buffers or slots. On failure *out stays
// null.
bool BuildState(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart, int rowBytes,
                int pageLength, const RzClient* client, const RzPageLayout* layout) {
    *out = nullptr;
    if (!client || !client->callback) return false;
    void* mem = Alloc(sizeof(RzState));
    if (!mem) return false;
    // Alloc hands out raw memory, so the state is constructed in place. That sets all its pointers
    // to null, which lets FreeState clean up after a failure at any step.
    RzState* s = new (mem) RzState();
    s->client = client;
    if (!BuildSteps(s, index, hres, vres, mode, flags, hstart, rowBytes, pageLength, layout)) {
        FreeState(s);
        return false;
    }
    *out = s;
    return true;
}

// Builds a state ready for printing: BuildState, then the pass record, the schedule, the column
// tables, the buffers and slots. *out receives the state after the last step has succeeded.
bool Initialise(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart, int rowBytes,
                int pageLength, const RzClient* client, const RzPageLayout* layout) {
    RzState* s = nullptr;
    if (!BuildState(&s, index, hres, vres, mode, flags, hstart, rowBytes, pageLength, client, layout)) return false;
    auto fail = [&]() {
        FreeState(s);
        *out = nullptr;
        return false;
    };
    int room = 0;
    // The largest nozzle-row count of any band's head, so one pass record serves all bands. It
    // also scales the slot count.
    for (int b = 0; b < kBands; ++b) room = max(room, s->head[b].rows());
    if (room <= 0) return fail();
    s->pass = static_cast<Pass*>(Alloc(sizeof(Pass)));
    if (!s->pass) return fail();
    s->pass->rows = static_cast<PassRow*>(Alloc(sizeof(PassRow) * size_t(room)));
    if (!s->pass->rows) return fail();
    s->pass->room = room;

    // Comes before the slot count, which reads the bottom band's pass count and feeds, and before
    // the copies of the bands below.
    if (!SetUpBands(s)) return fail();
    if (!BuildColumnTables(s)) return fail();

    int I = s->interleave;
    int maxOff = LargestOffset(s);
    // Rows that must be held at once: the largest plane offset rounded up to the interleave, plus
    // the rows a pass spans. Offset 10, interleave 4 and 48 nozzle rows give 12 + 192 = 204.
    long long count = (maxOff + I - 1) / I * I + (long long)I * room + s->extraBottom;
    // With extra bottom rows, the feeds of the bottom band's passes are added as well.
    if (s->extraBottom != 0) {
        long long sum = 0;
        if (!FeedSum(s, 3, 0, s->band[3].passCount - 1, sum)) return fail();
        count += sum;
    }
    if (count <= 0 || count > 0x7FFFFFF) return fail();
    size_t slotSize = size_t(s->planes) * size_t(s->width) + size_t(s->slotPad);
    // A state that only measures gets no buffers or slots; its slotCount stays 0.
    if (!s->measureOnly) {
        size_t rowArea = size_t(s->slotPad) + size_t(s->planes) * size_t(s->width);
        s->lineBufferSize = int(rowArea + rowArea / 8 + 64);
        s->compBufferSize = RunLengthRoom(s->rleParam, s->width);
        s->lineBuffer = static_cast<BYTE*>(Alloc(size_t(s->lineBufferSize)));
        s->compBuffer = static_cast<BYTE*>(Alloc(size_t(s->compBufferSize)));
        s->blankCoded = static_cast<BYTE*>(Alloc(size_t(s->compBufferSize)));
        s->blankRow = static_cast<BYTE*>(Alloc(size_t(s->width) + size_t(s->width) / 8 + 64));
        s->repeatMap = static_cast<uint64_t*>(Alloc(sizeof(uint64_t) * size_t(RepeatMapWords(s->width))));
        if (!s->lineBuffer || !s->compBuffer || !s->blankRow || !s->repeatMap || !s->blankCoded) return fail();
        MEMORYSTATUS ms{};
        ms.dwLength = sizeof ms;
        GlobalMemoryStatus(&ms);
        unsigned long long budget = SlotBudget(ms.dwTotalPhys);
        // Dividing the budget avoids the overflow that multiplying size by count could bring. The
        // slot size is not 0, as planes and width are positive.
        if (budget / slotSize < (unsigned long long)count) return fail();
        s->slots = static_cast<Slot*>(Alloc(sizeof(Slot) * size_t(count)));
        if (!s->slots) {
            s->error = kErrSlotTable;
            return fail();
        }
        s->slotCount = int(count);
        s->slotBlock = static_cast<BYTE*>(Alloc(slotSize * size_t(count)));
        if (!s->slotBlock) return fail();
        // Construction marks each slot free. The row buffers are parts of one block, so they are
        // not released one by one.
        for (int k = 0; k < s->slotCount; ++k) {
            new (&s->slots[k]) Slot();
            s->slots[k].buffer = s->slotBlock + slotSize * size_t(k);
        }
    }

    // This copies the band records with their feed and mask pointers, which still refer to the
    // live blocks. Bands 3 and 5 therefore get copies of the contents below, separate from the
    // live sequences.
    for (int b = 0; b < kBands; ++b) s->saved.bands[b] = s->band[b];
    s->saved.pageLength = s->pageLength;
    s->saved.layoutLength = s->layoutLength;
    for (int k = 0; k < 2; ++k) {
        Band& b = s->band[k == 0 ? 3 : 5];
        if (b.feeds && b.feedLen > 0) {
            s->saved.feeds[k] = static_cast<int16_t*>(Alloc(size_t(b.feedLen) * 2));
            if (!s->saved.feeds[k]) return fail();
            memcpy(s->saved.feeds[k], b.feeds, size_t(b.feedLen) * 2);
        }
        if (b.masks && b.maskLen > 0) {
            s->saved.masks[k] = static_cast<uint16_t*>(Alloc(size_t(b.maskLen) * 2));
            if (!s->saved.masks[k]) return fail();
            memcpy(s->saved.masks[k], b.masks, size_t(b.maskLen) * 2);
        }
    }
    PageReset(s);
    *out = s;
    return true;
}

// Releases a state in any stage of building, and accepts null. The pointers in saved.bands are
// left alone because they are the same blocks as the live bands' and freeing them would release
// those twice.
void FreeState(RzState* s) {
    if (!s) return;
    for (int b = 0; b < kBands; ++b) {
        if (s->band[b].feeds) Free(s->band[b].feeds);
        if (s->band[b].masks) Free(s->band[b].masks);
        if (s->head[b].tableBlock) Free(s->head[b].tableBlock);
    }
    for (int k = 0; k < 2; ++k) {
        if (s->saved.feeds[k]) Free(s->saved.feeds[k]);
        if (s->saved.masks[k]) Free(s->saved.masks[k]);
    }
    if (s->pass) {
        // The rows go first, as their pointer lives in the pass record.
        if (s->pass->rows) Free(s->pass->rows);
        Free(s->pass);
    }
    if (s->slots) Free(s->slots);
    if (s->slotBlock) Free(s->slotBlock);
    if (s->lineBuffer) Free(s->lineBuffer);
    if (s->compBuffer) Free(s->compBuffer);
    if (s->blankCoded) Free(s->blankCoded);
    if (s->blankRow) Free(s->blankRow);
    if (s->repeatMap) Free(s->repeatMap);
    if (s->byteString) Free(s->byteString);
    // The state was constructed in place, so its destructor is called by hand before the memory is
    // given back.
    s->~RzState();
    Free(s);
}

}  // namespace rz
