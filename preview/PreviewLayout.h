// The geometry of the settings illustration: the sheet with its printable
// area, the page grid of several pages per sheet and of posters, the facing
// pages of booklets and the cells of the document image, in control pixels.
// It is plain arithmetic over a record of the settings it reads, so that any
// combination can be laid out without a printer.
#pragma once
#include <windows.h>

class CData;

// Left, top, right, bottom, in 1/360 inch.
struct PreviewMargins {
    int left, top, right, bottom;
};

struct PreviewSize {
    int width, length;
};

// What a paper record gives the illustration.
struct PreviewPaper {
    bool found;            // a model paper or a user paper of that id
    bool user;             // a user paper: width and length in its unit word
    bool custom;           // the user size: width and length are the settings' own
    int unitWord;          // 1: tenths of a millimetre, else hundredths of an inch
    int shape;             // shape kind
    int width, length;     // as the record holds them
    PreviewMargins margins;         // margin record of portrait use
    PreviewMargins rotatedMargins;  // margin record of rotated use
    PreviewMargins sizeMargins;     // margin record of the adjustment number
    DWORD sourceBits;      // two bits per source index
};

// Every setting the layout reads, taken from the settings object at once.
struct PreviewSettings {
    PreviewPaper output;     // the paper printed on
    PreviewPaper document;   // the document's paper
    int customWidth, customLength;  // the user size, tenths of a millimetre
    bool samePaper;          // output paper equals the document paper
    int orientation;         // 1 portrait, else landscape
    int multiPage;           // pages per sheet 1-3, poster -1 to -3
    DWORD printOptions;      // dmflags::print_options: even margins, rotated margin record
    DWORD layoutFlags;       // dmflags::layout: bit 1 fit, percentage scaling
    int scale;               // percent
    int bindingMargin;       // tenths of a millimetre or hundredths of an inch
    bool metricUnits;
    bool mirrored;           // margins mirrored (option flags 2048 xor 256)
    bool duplexSheet;        // two facing pages on one sheet
    bool bindingLeft, bindingRight, bindingTop;
    bool borderlessWide;     // borderless across the width
    bool borderlessTopBottom;
    bool borderlessAll;
    int sourceIndex;         // -1: the current source is not in the model
    int sourceWidest;        // widest printable width of the source, 1/360 inch
    POINT resolution, effectiveResolution;  // dpi pairs
    POINT outputPage, documentPage;         // dots
    RECT outputPageMargins, documentPageMargins;
};

struct PreviewLayout {
    RECT control;
    RECT sheetArea;
    PreviewSize outputSize, printableSize, documentSize;
    PreviewMargins outputMargins, printableMargins, documentMargins;
    RECT pages[4][4];
    POINT outlines[4][4][6];
    RECT printable[4][4];
    int pagesPerSide;   // n of the n x n grid
    int cellCount;
    RECT cells[16];
    RECT pictures[16];
    int pageOrderCode;  // which corner is folded: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
};

// Reads what the layout needs from a settings object.
void ReadPreviewSettings(CData& data, PreviewSettings& settings);
// The record of one paper id: a model paper first, else a user paper.
void ReadPreviewPaper(CData& data, int paperId, PreviewPaper& paper);

// The layout in a control of the given client rectangle; false, with
// nothing usable in the record, when a size it divides by is 0 or the
// control is empty.
bool BuildPreviewLayout(const PreviewSettings& settings, const RECT& control, PreviewLayout& layout);

// The three paper steps alone (sizes and margins in 1/360 inch).
void LayoutPaperRect(const PreviewSettings& settings, PreviewLayout& layout);
void LayoutPrintableRect(const PreviewSettings& settings, PreviewLayout& layout);
void LayoutSourcePaperRect(const PreviewSettings& settings, PreviewLayout& layout);
// The same over a settings object and a paper id, for the poster picture
// of the layout page.
void LayoutPaperRect(CData& data, int paperId, PreviewLayout& layout);
void LayoutPrintableRect(CData& data, int paperId, PreviewLayout& layout);
void LayoutSourcePaperRect(CData& data, int paperId, PreviewLayout& layout);

// The page shape with its folded corner: six points.
void PageOutline(const RECT& page, int code, POINT points[6]);
// Which corner the pages fold, by the multi-page word.
int PageOrderCode(int multiPage, bool mirrored, int orientation);
