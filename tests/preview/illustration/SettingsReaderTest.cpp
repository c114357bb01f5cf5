// What the illustration reads of the demo settings: each row changes one
// field of the record and expects the reading of the untouched record with
// only what that field gives changed.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "IllustrationSupport.h"
#include "preview/PreviewLayout.h"

namespace {

// Turns preview settings into labelled text and compares the texts, so that a mismatch shows by
// name which value differs. The Put overloads write margins and papers, and Describe builds on
// them for the whole reading. The table test reads an untouched demo page once as a base, then for
// each row adjusts a new page, reads it, and applies the row's expected change to a copy of the
// base. Because everything else must still equal the base, a field that leaks into another part of
// the reading fails as well. A separate test covers the printed and the document paper.
void Put(std::ostringstream& out, const char* name, const PreviewMargins& m) {
    out << name << " {" << m.left << ", " << m.top << ", " << m.right << ", " << m.bottom << "}\n";
}

// The three margin sets carry their own labels, indented under the paper's line, so a difference
// can be traced to the right set.
void Put(std::ostringstream& out, const char* name, const PreviewPaper& p) {
    out << name << ": found " << p.found << " user " << p.user << " custom " << p.custom << " unit " << p.unitWord
        << " shape " << p.shape << " size " << p.width << " x " << p.length << " sources " << p.sourceBits << "\n";
    Put(out, "  margins", p.margins);
    Put(out, "  rotated", p.rotatedMargins);
    Put(out, "  by size", p.sizeMargins);
}

// The label is fixed, so two papers compare by content alone.
std::string PaperText(const PreviewPaper& p) {
    std::ostringstream out;
    Put(out, "paper", p);
    return out.str();
}

// Every field, one line each, so that a failing row names what differs.
std::string Describe(const PreviewSettings& s) {
    // The tests compare this text and not the structures, so a field added to PreviewSettings goes
    // unchecked until it is written here too.
    std::ostringstream out;
    Put(out, "output paper", s.output);
    Put(out, "document paper", s.document);
    // The three binding flags are written without gaps, so they read as one group of digits in the
    // order left, right, top.
    out << "custom size " << s.customWidth << " x " << s.customLength << "\n"
        << "same paper " << s.samePaper << "\n"
        << "orientation " << s.orientation << "\n"
        << "multi-page " << s.multiPage << "\n"
        << "print options " << s.printOptions << "\n"
        << "layout flags " << s.layoutFlags << "\n"
        << "scale " << s.scale << "\n"
        << "binding margin " << s.bindingMargin << "\n"
        << "metric " << s.metricUnits << "\n"
        << "mirrored " << s.mirrored << "\n"
        << "duplex sheet " << s.duplexSheet << "\n"
        << "binding " << s.bindingLeft << s.bindingRight << s.bindingTop << "\n"
        << "borderless wide " << s.borderlessWide << "\n"
        << "borderless top and bottom " << s.borderlessTopBottom << "\n"
        << "borderless all " << s.borderlessAll << "\n"
        << "source index " << s.sourceIndex << "\n"
        << "source widest " << s.sourceWidest << "\n"
        << "resolution " << s.resolution.x << " x " << s.resolution.y << "\n"
        << "effective resolution " << s.effectiveResolution.x << " x " << s.effectiveResolution.y << "\n"
        << "output page " << s.outputPage.x << " x " << s.outputPage.y << "\n"
        << "document page " << s.documentPage.x << " x " << s.documentPage.y << "\n";
    // Written in RECT order, left, top, right, bottom, which is also the order of the four numbers
    // in the table's margin rows.
    const RECT& o = s.outputPageMargins;
    const RECT& d = s.documentPageMargins;
    out << "output page margins {" << o.left << ", " << o.top << ", " << o.right << ", " << o.bottom << "}\n"
        << "document page margins {" << d.left << ", " << d.top << ", " << d.right << ", " << d.bottom << "}\n";
    return out.str();
}

// Reads the record as the page holds it at this moment, so adjustments have to be made before the
// call.
PreviewSettings Read(PreviewPage& page) {
    PreviewSettings s;
    ReadPreviewSettings(*page.settings.data, s);
    return s;
}

// Rows that set one of these bits clear both first, so the result does not depend on what the demo
// record holds: 0x100 alone or 0x800 alone gives mirrored, both together cancel out.
constexpr DWORD kMirrorBits = 0x100 | 0x800;
// Only this bit decides borderlessAll; the row that sets 2 and 8 clears it first and expects
// false.
constexpr DWORD kBorderlessSourceBit = 0x4;

// One row of the table. adjust changes the device record before it is read, and expect makes the
// matching change to a copy of the base reading. For the user size in unit 2, adjust stores 1000 x
// 1500 and expect sets 1000 x 254 / 100 = 2540 and 1500 x 254 / 100 = 3810. An expect that leaves
// out a value the reader changes makes its row fail.
struct ReaderCase {
    const char* name;
    std::function<void(CDevMode&)> adjust;
    std::function<void(PreviewSettings&)> expect;  // on the untouched reading
};

// The demo's sources in their table's order: 7 and 259 of 215.9 mm
// printable width, 256 and 4 of 329 mm; in 1/360 inch 8.5 x 360 = 3060 and
// 329 / 25.4 x 360 = 4663.
const ReaderCase kReaderCases[] = {
    {"the output page, 808", [](CDevMode& d) { const int v[2] = {4000, 6000}; d.SetOutputPageSize(v); },
     [](PreviewSettings& e) { e.outputPage = {4000, 6000}; }},
    {"the document page, 848", [](CDevMode& d) { const int v[2] = {3000, 5000}; d.SetDocumentPageSize(v); },
     [](PreviewSettings& e) { e.documentPage = {3000, 5000}; }},
    {"the output page's margins, 816", [](CDevMode& d) { const int v[4] = {11, 12, 13, 14}; d.SetOutputMargins(v); },
     [](PreviewSettings& e) { e.outputPageMargins = {11, 12, 13, 14}; }},
    {"the document page's margins, 856",
     [](CDevMode& d) { const int v[4] = {21, 22, 23, 24}; d.SetDocumentMargins(v); },
     [](PreviewSettings& e) { e.documentPageMargins = {21, 22, 23, 24}; }},
    {"the resolution, 784", [](CDevMode& d) { d.SetResolution(720, 1440); },
     [](PreviewSettings& e) { e.resolution = {720, 1440}; }},
    {"the effective resolution, 800", [](CDevMode& d) { const int v[2] = {300, 600}; d.SetEffectiveResolution(v); },
     [](PreviewSettings& e) { e.effectiveResolution = {300, 600}; }},
    // The user size 768/772: as it is with bit 0 of 776, else x 254 / 100.
    {"the user size in unit 1", [](CDevMode& d) { const int v[2] = {1000, 1500}; d.SetFreeSize(v); d.SetUnit(1); },
     [](PreviewSettings& e) { e.customWidth = 1000, e.customLength = 1500; }},
    {"the user size in unit 3", [](CDevMode& d) { const int v[2] = {1000, 1500}; d.SetFreeSize(v); d.SetUnit(3); },
     [](PreviewSettings& e) { e.customWidth = 1000, e.customLength = 1500; }},
    {"the user size in unit 2", [](CDevMode& d) { const int v[2] = {1000, 1500}; d.SetFreeSize(v); d.SetUnit(2); },
     [](PreviewSettings& e) { e.customWidth = 2540, e.customLength = 3810; }},
    {"the user size in unit 0", [](CDevMode& d) { const int v[2] = {1000, 1500}; d.SetFreeSize(v); d.SetUnit(0); },
     [](PreviewSettings& e) { e.customWidth = 2540, e.customLength = 3810; }},
    // Option word 468: 1 no top and bottom margins, 8 no side margins.
    {"option word 1", [](CDevMode& d) { d.SetOptionWord(1); },
     [](PreviewSettings& e) { e.borderlessTopBottom = true, e.borderlessWide = false; }},
    {"option word 8", [](CDevMode& d) { d.SetOptionWord(8); },
     [](PreviewSettings& e) { e.borderlessTopBottom = false, e.borderlessWide = true; }},
    {"option word 2 and 4", [](CDevMode& d) { d.SetOptionWord(2 | 4); },
     [](PreviewSettings& e) { e.borderlessTopBottom = false, e.borderlessWide = false; }},
    {"option word 9", [](CDevMode& d) { d.SetOptionWord(9); },
     [](PreviewSettings& e) { e.borderlessTopBottom = true, e.borderlessWide = true; }},
    // Option flags 456: 4 borderless; mirrored by 0x800 exclusive-or 0x100.
    {"option flag 0x100", [](CDevMode& d) { d.SetOptionFlags((d.GetOptionFlags() & ~kMirrorBits) | 0x100); },
     [](PreviewSettings& e) { e.mirrored = true; }},
    {"option flag 0x800", [](CDevMode& d) { d.SetOptionFlags((d.GetOptionFlags() & ~kMirrorBits) | 0x800); },
     [](PreviewSettings& e) { e.mirrored = true; }},
    {"option flags 0x100 and 0x800", [](CDevMode& d) { d.SetOptionFlags(d.GetOptionFlags() | kMirrorBits); },
     [](PreviewSettings& e) { e.mirrored = false; }},
    {"option flag 4", [](CDevMode& d) { d.SetOptionFlags(d.GetOptionFlags() | kBorderlessSourceBit); },
     [](PreviewSettings& e) { e.borderlessAll = true; }},
    {"option flags 2 and 8 without 4",
     [](CDevMode& d) { d.SetOptionFlags((d.GetOptionFlags() & ~kBorderlessSourceBit) | 2 | 8); },
     [](PreviewSettings& e) { e.borderlessAll = false; }},
    {"source 7", [](CDevMode& d) { d.SetDefaultSource(7); },
     [](PreviewSettings& e) { e.sourceIndex = 0, e.sourceWidest = 3060; }},
    {"source 259", [](CDevMode& d) { d.SetDefaultSource(259); },
     [](PreviewSettings& e) { e.sourceIndex = 1, e.sourceWidest = 3060; }},
    {"source 256", [](CDevMode& d) { d.SetDefaultSource(256); },
     [](PreviewSettings& e) { e.sourceIndex = 2, e.sourceWidest = 4663; }},
    {"source 4", [](CDevMode& d) { d.SetDefaultSource(4); },
     [](PreviewSettings& e) { e.sourceIndex = 3, e.sourceWidest = 4663; }},
    {"a source the model lacks", [](CDevMode& d) { d.SetDefaultSource(99); },
     [](PreviewSettings& e) { e.sourceIndex = -1, e.sourceWidest = 0; }},
};

TEST(PreviewSettingsReader, EachFieldGivesItsPart) {
    PreviewPage untouched;
    // Read from an unadjusted page, so the rows need to state only what differs and do not repeat
    // the demo's own values.
    const PreviewSettings base = Read(untouched);
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        // A new page for every row keeps one row's adjustment out of the next.
        PreviewPage page(c.adjust);
        // expect works on a copy, which leaves the base intact for the rows that follow.
        PreviewSettings expected = base;
        c.expect(expected);
        // Not an ASSERT, so one failing row does not stop the others, and the trace above names
        // the row.
        EXPECT_EQ(Describe(Read(page)), Describe(expected));
    }
}

// The paper printed on is the private 778, the document's dmPaperSize: A5
// (148 x 210 mm, 2098 x 2976 in 1/360 inch) printed on, A4 the document's.
TEST(PreviewSettingsReader, OutputAndDocumentPapers) {
    PreviewPage untouched;
    const PreviewSettings base = Read(untouched);
    // 9 is DMPAPER_A4. The test depends on this start: if the demo's document were already A5,
    // setting the output to A5 would not make the two papers differ.
    ASSERT_EQ(untouched.record().GetPaperSize(), 9);
    // 11 is DMPAPER_A5. Only the private output field is set; dmPaperSize keeps its 9.
    PreviewPage page([](CDevMode& d) { d.SetOutputPaper(11); });
    const PreviewSettings s = Read(page);
    EXPECT_TRUE(s.output.found);
    // Sizes round to the nearest unit: 148 / 25.4 x 360 = 2097.6 gives 2098, and 210 / 25.4 x 360
    // = 2976.4 gives 2976.
    EXPECT_EQ(s.output.width, 2098);
    EXPECT_EQ(s.output.length, 2976);
    EXPECT_FALSE(s.samePaper);
    // Compared as text with the base, so the document paper's margins and source bits must be
    // unchanged too, not just its size.
    EXPECT_EQ(PaperText(s.document), PaperText(base.document));
    // The untouched record has to read as the same paper; otherwise the false above could come
    // from a flag that is never set.
    EXPECT_TRUE(base.samePaper);
}

}  // namespace
