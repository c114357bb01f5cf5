// Engine state of one print job and the routines that share it. Nothing
// here is global: every routine works on the state it is given.
#pragma once

#include "RzApi.h"

#include <algorithm>
#include <initializer_list>
#include <stdlib.h>

namespace rz {

using std::max;
using std::min;

constexpr int kMaxPlanes = 12;
constexpr int kBands = 6;
constexpr int kUnbounded = 0xFFFFFF;
constexpr int kToCompute = -100;
constexpr int kPrecomputed = 254;
constexpr int kNoValue = 0x7FFF;
// Slot rings, one per row class of the interleave.
constexpr int kRings = 32;

// The state's error word: why the last operation failed. The exports return
// only 1 or 0; the word steers the page end, which succeeds only on a drain.
// Internal routines return bool and leave their reason here, in this
// numbering, through Fail().
enum Error {
    kErrNone = 0,
    kErrNoSlot = 1,     // a row needs a slot, none is free and emitting is off
    kErrNotReady = 3,   // a pass needs a row not written yet
    kErrSlotTable = 4,  // the slot table could not be allocated
    kErrOutput = 7,     // the callback refused bytes, or a parameter is out of range
    kErrTables = 8,     // repacking failed, or a feed rule or band reference is invalid
    kErrDrained = 9,    // no further pass or band: the normal end of a page
    kErrLayout = 10,    // a pass could not be laid out
    kErrTooWide = 12,   // a row is wider than the row buffer
};

// The bands of a page in the order the passes visit them: two lead into the
// body from the top, the bottom band and the tail lead out of it, and the
// extension prints what an extended page adds.
enum BandId {
    kBandLeadIn = 0,
    kBandTop = 1,
    kBandBody = 2,
    kBandBottom = 3,
    kBandExtension = 4,
    kBandTail = 5,
};

// How a band feeds the paper between passes (a negative table word; a word
// of 0 or more names a feed sequence, which is kFeedSequence).
enum FeedRule {
    kFeedOne = -1,
    kFeedThree = -2,
    kFeedFive = -3,
    kFeedBodyGroup = -4,    // the body's first nozzle group
    kFeedSequence = -5,
    kFeedPerGroup = -6,     // one row at the start of every pass group
    kFeedFromBefore = -7,   // the rule of the nearest band before with passes
    kFeedGroupZero = -8,
    kFeedNone = -9,
    kFeedFromAfter = -11,   // the rule of the nearest band after with passes
    kFeedNoPasses = -12,
};

// Resource tables --------------------------------------------------------

// A table of little-endian 16-bit words; every read is bounds-checked so a
// table shorter than its counts fails instead of reading past its end.
struct Table {
    const BYTE* bytes = nullptr;
    DWORD size = 0;  // bytes
    HGLOBAL handle = nullptr;

    bool ok() const { return bytes != nullptr; }
    int words() const { return int(size / 2); }
    bool has(long long i) const { return i >= 0 && i < words(); }
    // Out-of-range reads set the fault flag and give 0.
    int at(long long i) {
        if (!has(i)) {
            fault = true;
            return 0;
        }
        return int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    bool fault = false;
};

bool LoadTable(const RzClient* client, int id, Table& table);
void ReleaseTable(Table& table);

// Memory -----------------------------------------------------------------

void* Alloc(size_t bytes);
bool Free(void* block);

// Records ----------------------------------------------------------------

struct Band {
    int index = 0;
    int start = 0;
    int passCount = 0;
    int feedRule = 0;
    int feedId = -1;
    int feedLen = 0;
    int16_t* feeds = nullptr;
    int maskId = -1;
    int maskLen = 0;
    uint16_t* masks = nullptr;
    int entryRule = 0;
    int refBand = 0;
    int pre[kPrecomputed] = {};
    int preCount = 0;
    int end = 0;
    int limit = 0;
    int code = 0;  // band 4: the extended-page row it came from
};

struct Head {
    int g[5] = {};
    int interleave = 1;
    int step = 1;        // horizontal dot step S
    int groups = 1;      // pass-group count P
    int groupsGiven = -1;
    int code = 0;
    int stepGiven = -1;
    BYTE* tableBlock = nullptr;
    const BYTE* col[3][8][8] = {};
    // The same tables as a lookup of the low and of the high four bits (16
    // bytes each) where every entry is the OR of its two halves' entries,
    // which lets repacking look up sixteen bytes at once; null otherwise.
    const BYTE* nibbles[3][8][8] = {};
    int rows() const { return g[0] + g[1] + g[2] + g[4]; }
    int allRows() const { return g[0] + g[1] + g[2] + g[3] + g[4]; }
};

enum RowFlag { kRowSkip = 1, kRowFinish = 2 };

struct PassRow {
    int j = 0;
    int row = 0;
    int slot = -1;
    int flags = 0;
    uint16_t mask = 0;
    // Slots of the rows each plane prints here (row + plane offset), -1
    // where none is stored; looked up once when the pass is laid out.
    int planeSlot[kMaxPlanes] = {};
};

struct Pass {
    int first = 0;
    int count = 0;
    int room = 0;
    int start = 0;  // data start byte of the plane being sent
    int skip = 0;
    int width = 0;
    uint16_t mask = 0;
    int compressed = 0;
    PassRow* rows = nullptr;
};

struct Slot {
    int row = 0;
    uint16_t printed = 0;
    bool free = true;
    int lead[kMaxPlanes] = {};
    int trail[kMaxPlanes] = {};
    BYTE blank[kMaxPlanes] = {};
    BYTE done[kMaxPlanes] = {};
    BYTE* buffer = nullptr;
};

struct SavedBands {
    Band bands[kBands];
    int pageLength = 0;
    int layoutLength = 0;
    int16_t* feeds[2] = {};     // bands 3 and 5
    uint16_t* masks[2] = {};
};

// The model options of table 1014, by their place in it.
enum ModelOption {
    kOptColourSelect = 0,         // 12: two-byte colour select
    kOptCarriageReturn = 1,       // carriage return after each plane's data
    kOptPhasePositioning = 2,     // passes placed by the dot-size and phase command
    kOptExtendedMode = 3,         // extended command mode
    kOptAbsoluteHorizontal = 4,   // absolute 32-bit horizontal positions
    kOptLongVerticalMove = 5,     // 32-bit vertical moves
    kOptFullResolutionStart = 6,  // the horizontal start keeps the full resolution
    kOptEndMarker = 7,            // 1: after every pass, 2: in place of empty moves
    kOptHeadMode = 8,             // head-mode command at job start: none, a byte, the string
    kOptDotSizeAtStart = 9,       // dot-size command at job start
    kOptDirection = 10,           // direction command before every pass
    kOptColourCodes = 11,         // colour-code table of the extended raster header
    kOptions = 12,
};

struct RzStateData {
    // Switches.
    bool mirrored = false;
    int preset = 0;
    bool endOfInput = false;
    int rleParam = -3;
    bool extended = false;
    bool formFeedPreset = false;
    int lastBand = 3;
    bool measureOnly = false;  // flag bit 11
    int colourMode = -1;
    bool ignoreModeCode = false;
    bool resetPreset = false;
    bool textGiven = false;
    int skipBlank = 0;
    int bandSetMarker = 0;  // of the matched head-table row

    int option[kOptions] = {};
    bool splitStart = false;
    int widthOverride = 0;
    int escM = -1;
    int byteStringId = -1;
    int byteStringLen = 0;
    BYTE* byteString = nullptr;

    uint16_t columnMask = 0xAAAA;
    uint16_t columnMaskNot = 0x5555;

    Band band[kBands];
    Head head[kBands];

    // Pass state.
    int passCounter = -1;
    int curBand = 0;
    int passIndex = -1;
    int paper = 0;
    int lastRow = 0;
    int error = 0;
    bool jobStarted = false;
    bool passPrinted = false;
    int pageTopMark = 0;   // the row above the page's first row
    int dataMark = 0;      // the last row stored with dots, where blank-skipping passes go
    bool passDone = true;  // the current pass was completed; step to the next
    int rowsLeft = 0;      // band 2's rows-left value when it ended

    // Set-up record.
    int configIndex = 0;
    int modeCode = 0;
    int hres = 0;
    int vres = 0;
    int modeValue = 0;
    int headRowSelect = 0;  // flag bit 0: which head-table rows apply
    int dotSize = 0;
    int topOffset = 0;
    int secondOffset = 0;
    int hstartUnits = 0;
    int hstartArg = 0;
    int width = 0;
    int pageLength = 0;
    int layoutLength = 0;
    int planes = 0;
    int bpd = 1;
    int interleave = 1;
    int addedBytes = 0;
    int rightPad = 0;
    int headModeLen = 0;
    BYTE headMode[16] = {};
    int slotPad = 0;
    int bitShift = 0;
    int codeChoice = 1;
    int extStep = 0;
    bool sixBandSet = false;  // flag bit 10: six bands from the band sets
    int layoutKind = 0;
    int firstDataRow = 0;
    int blankBelow = 0;
    int headKind = 0;
    int offsetRow = -1;
    int planeOffset[kMaxPlanes] = {};
    int planeOrder[kMaxPlanes] = {};
    int layoutByte = 0;
    int layoutValue = -1;
    int unknown10 = -1;  // model item 10: read, its use unknown
    int textOffset[kMaxPlanes] = {};
    int textOffsetUnit = 0;   // dots per inch of the layout text's offsets
    int textOffsetLimit = 0;  // the largest of them, in dots
    int baseShift = 0;
    int parity = 0;
    int firstMove = 0;
    int secondMove = 0;
    int bottomRule = 0;  // 0: the bottom band's start searched, 1: set by the rows left
    int bodyStart = 0;       // where the body starts when the top band has no passes
    int colourVariant = 0;   // head-table row: colour codes and plane offsets of a variant head
    int topStart = kNoValue; // where the top bands start, when the head-table row says
    int splitTransfer = 0;   // head-table row: each plane sent in two halves
    bool markedBandSet = false;  // flag bit 14: band sets, head-table rows by their marker
    int extraBottom = 0;         // item 16
    int phaseRule = 0;  // flag bit 15 or the row: positions in half steps by phase rule 1 to 4
    int weaveCode = 0;
    int secondCode = 0;

    Pass* pass = nullptr;
    int slotCount = 0;
    Slot* slots = nullptr;
    BYTE* slotBlock = nullptr;
    int ring[kRings] = {};
    const RzClient* client = nullptr;

    SavedBands saved;

    int windowWord = 0;
    bool windowOn = false;
    int windowStart = 0;
    int windowLow = 0;
    int windowHigh = 0;

    BYTE* lineBuffer = nullptr;
    BYTE* compBuffer = nullptr;
    BYTE* blankRow = nullptr;
    int lineBufferSize = 0;
    int compBufferSize = 0;
    uint64_t* repeatMap = nullptr;  // of the row in the line buffer
    // Rows of zeros code alike: the coding of the last length asked for.
    BYTE* blankCoded = nullptr;  // compBufferSize bytes
    int blankCodedFor = -1;
    int blankCodedLength = 0;
};

}  // namespace rz

struct RzState : rz::RzStateData {};

namespace rz {

// Sets the error word and reports failure.
inline bool Fail(RzState* s, Error code) {
    s->error = code;
    return false;
}

// The remainder of a divided by m, from 0 to m - 1 also for a negative a.
// The schedule asks for it on every row: one 32-bit division where both fit.
inline int Mod(long long a, long long m) {
    if (m > 0 && a == (long long)(int)a && m == (long long)(int)m) {
        int x = int(a) % int(m);
        return x < 0 ? x + int(m) : x;
    }
    return int(((a % m) + m) % m);
}

// Frame.
INT_PTR Emit(const RzClient* client, int kind, const BYTE* bytes, DWORD length, int more, void* record);

// Command writer.
struct Params {
    BYTE p[8] = {};
};
struct RawParams {
    const BYTE* data = nullptr;
    uint16_t length = 0;
};
struct StringParams {
    int16_t count = 0;
    BYTE data[16] = {};
};
// Builds the bytes of one command kind; returns the length, 0 when the kind
// cannot be built in the state's command mode, -1 when the kind builds nothing.
int BuildCommand(bool extendedMode, int kind, const void* record, BYTE* out, int room);
INT_PTR CommandWriter(RzState* s, int kind, int more, const void* record);
bool SendRaw(RzState* s, const BYTE* bytes, int length, int more);
bool EmitJobStart(RzState* s);
bool EmitVerticalMove(RzState* s, long long amount);
bool EmitHorizontal(RzState* s, int position, bool force);
bool EmitColourSelect(RzState* s, int planePos);
bool EmitRasterHeader(RzState* s, int planePos, int byteWidth, int rows);
bool EmitDotSize(RzState* s, int x);
bool EmitColourMode(RzState* s, int m);
bool EmitDirection(RzState* s);
bool EmitEndMarker(RzState* s);
bool EmitCarriageReturn(RzState* s);
int VerticalDensity(const RzState* s);

// Tables and initialisation.
int ScaleRows(int v, int vres);
void DecodeFlags(RzState* s, int flags);
bool MatchTableB(RzState* s);
bool ReplaceCode(RzState* s, int tableId, int& code);
bool DecodeLayout(RzState* s, const RzPageLayout* layout, int pageLength);
bool BuildState(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart, int rowBytes,
                int pageLength, const RzClient* client, const RzPageLayout* layout);
bool Initialise(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart, int rowBytes,
                int pageLength, const RzClient* client, const RzPageLayout* layout);
void FreeState(RzState* s);
bool SetHorizontalStart(RzState* s, int start);
int LargestOffset(const RzState* s);
unsigned long long SlotBudget(unsigned long long totalPhysical);
bool LoadSequence(const RzClient* client, int tableId, int id, int& len, void*& values, bool masks);

// Pass schedule.
bool Feed(RzState* s, int band, int pass, int& feed);
bool FeedSum(RzState* s, int band, int m, int n, long long& sum);
bool SetUpBands(RzState* s);
void PageReset(RzState* s);
bool PassStep(RzState* s);
// How many nozzle rows at the bottom of a lead-in pass the band it leads
// into prints instead (the pass leaves them out); fails when no pass of the
// following bands ends the search.
bool FirstRowIndex(RzState* s, int& firstIndex);
bool Precompute(RzState* s, int band, int headBand, int fromPass);
// The first row of pass `index` of band b, the pass before it starting at
// `first`, as the stepping places it; inBand is false when the band has no
// such pass (a bounded band's end, the extension's end; the unbounded body
// is followed on, as only its stepping decides where it ends).
bool PassInBand(RzState* s, int b, int index, long long first, long long& next, bool& inBand);
bool StepToNextPass(RzState* s);
int ColumnPhase(const RzState* s, int position, uint16_t mask);

// Band transition rules.
// Whether the later band's passes, starting at the rows `later`, print each
// row the earlier band leaves (`left`) as often as the later head needs.
bool CoverageTest(const int* left, const int* later, int count, const Head& laterHead);
bool BodyStart(RzState* s);
bool BottomCheckStays(RzState* s);
bool BottomRule(RzState* s, int firstRow);
bool SixBandRule(RzState* s, int firstRow);
bool ExtensionStart(RzState* s, int previousFirst, int& first);
bool AlignMasks(RzState* s, int to, int from, int phase);
bool Rotate(void* seq, int len, int by);

// Raster intake.
bool Write(RzState* s, const RzLongBlock& block, int endOfPage, int emit, int blank);
int SlotFor(RzState* s, int row);  // slot that holds row, or -1
// The ring place of a row: the slot that holds it if any does (-1 without
// slots). The rows a nozzle-row step apart have neighbouring places, in
// NextPlace.
int SlotPlace(const RzState* s, int row);
int NextPlace(const RzState* s, int place);
inline bool SlotHolds(const RzState* s, int place, int row) {
    return !s->slots[place].free && s->slots[place].row == row;
}
bool BuildColumnTables(RzState* s);
bool PrintPass(RzState* s);
// The colour-mode command's m over the current pass and the next I - 1
// passes of its band: 0 when a plane other than plane 0 holds dots there,
// or a row there is still to come while input continues; fails only when
// the band's passes cannot be placed.
bool ColourModeValue(RzState* s, int& m);
// A row's repeat map, 64 bytes to a word: bit p is set when byte p equals
// byte p - 1. Words past the row are kept clear, for look-ups ahead.
constexpr int RepeatMapWords(int n) { return n / 64 + 6; }
// Run-length codes n bytes into out (null: only measures). The input may be
// read up to inRoom bytes and the output written up to outRoom bytes, which
// lets literals be copied whole; 0 keeps every access inside the blocks.
// `repeats`: the row's repeat map, when the repacking made it.
int RunLength(int param, const BYTE* in, int n, BYTE* out, int inRoom = 0, int outRoom = 0,
              const uint64_t* repeats = nullptr);
// The most bytes RunLength writes for n bytes with the parameter.
int RunLengthRoom(int param, int n);
// Repacks n bytes to the columns of the mask into out; returns the bytes
// written, -1 when the mask or the head has no tables. With a repeat map
// (RepeatMapWords of the result), marks the repeated bytes of out in it.
int Repack(const RzState* s, const Head& h, uint16_t mask, const BYTE* in, int n, BYTE* out,
           uint64_t* repeats = nullptr);
bool RowHasDots(const RzState* s, int row);

}  // namespace rz
