// The vendor handler over printers of the demo model: the stored record and
// the settings built from it, the printer's own record, the display names
// and the objects the keyword handlers share.
#include <gtest/gtest.h>

#include <cstddef>

#include "PtTestSupport.h"
#include "printticket/KeywordHandlerBase.h"
#include "printticket/VendorHandler.h"
#include "settings/Data.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Size and record must be given together or both left out; one without the other is E_FAIL. The
// printer handle is stored even then, so printer() is valid after a failed Init.
TEST(VendorHandler, InitKeepsTheHandleAlways) {
    std::vector<BYTE> record = DemoRecord();
    const struct {
        const char* label;
        DWORD size;
        bool bytes;
        HRESULT result;
    } cases[] = {{"nothing", 0, false, S_OK}, {"a record", 1016, true, S_OK}, {"bytes without size", 0, true, E_FAIL},
                 {"size without bytes", 1016, false, E_FAIL}};
    for (const auto& c : cases) {
        CVXInkHandler handler;
        // Size and pointer come from separate columns, which lets the last row pass 1016 bytes
        // with a null record.
        EXPECT_EQ(handler.Init(DemoHandle(), c.size, c.bytes ? reinterpret_cast<DEVMODEW*>(record.data()) : nullptr),
                  c.result)
            << c.label;
        EXPECT_EQ(handler.printer(), DemoHandle()) << c.label;
    }
}

TEST(VendorHandler, SettingsFromTheStoredRecord) {
    std::vector<BYTE> record = DemoRecord();
    // Landscape and four copies are written so that the later checks can tell the stored record
    // from one built afresh. This must come before the copy into the guarded buffer, which would
    // otherwise miss them.
    Poke<short>(record, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
    Poke<short>(record, offsetof(DEVMODEW, dmCopies), 4);
    // Only the record's own bytes are read: it ends at a page without access.
    GuardedBuffer caller(record.size());
    memcpy(caller.data(), record.data(), record.size());
    CVXInkHandler handler;
    ASSERT_EQ(handler.Init(DemoHandle(), 1016, caller.record()), S_OK);
    EXPECT_EQ(handler.GetDevmodeSize(), 1016u);
    EXPECT_EQ(handler.GetShimOptions(), 0u);
    CData* settings = nullptr;
    ASSERT_EQ(handler.GetSettings(&settings), S_OK);
    int flags = 0;
    // The expected flags are taken from the settings themselves: GetDevmodeFlags reports the
    // model's default fields, not a number fixed in the test.
    ASSERT_TRUE(settings->GetModelDefaultFields(&flags));
    EXPECT_EQ(handler.GetDevmodeFlags(), static_cast<DWORD>(flags));
    // Copies of the caller's size, never past the record.
    GuardedBuffer big(2000, 0xEE), small(100, 0xEE);
    // The caller offers 2000 bytes but the record has 1016, so byte 1016, the first one after it,
    // must keep its 0xEE filling.
    ASSERT_EQ(handler.CopyDevmode(2000, big.data()), S_OK);
    EXPECT_EQ(big.data()[1016], 0xEE);
    const auto* copy = reinterpret_cast<const DEVMODEW*>(big.data());
    EXPECT_EQ(copy->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(copy->dmCopies, 4);
    // A smaller buffer is no error. It receives the first 100 bytes and S_OK, so success does not
    // tell the caller that the whole record was copied.
    ASSERT_EQ(handler.CopyDevmode(100, small.data()), S_OK);
    EXPECT_EQ(memcmp(small.data(), big.data(), 100), 0);
    EXPECT_EQ(handler.CopyDevmode(0, small.data()), E_FAIL);
    EXPECT_EQ(handler.CopyDevmode(100, nullptr), E_FAIL);
    // A merge changes the live settings.
    Poke<short>(record, offsetof(DEVMODEW, dmCopies), 9);
    ASSERT_EQ(handler.MergeDevmode(reinterpret_cast<DEVMODEW*>(record.data())), S_OK);
    // The pointer was fetched before the merge and now reads 9 instead of 4. The merge therefore
    // updates the existing object, and pointers already handed out stay in use.
    EXPECT_EQ(settings->GetCopies(), 9);
    EXPECT_EQ(handler.MergeDevmode(nullptr), E_FAIL);
}

// A record shorter than its header says is refused like one the merge
// refuses, and the whole call answers so.
TEST(VendorHandler, RefusedRecordFailsTheCall) {
    std::vector<BYTE> record = DemoRecord();
    // The sizes break off at different places. 60 bytes end inside the device name, before dmSize
    // at offset 68; 100 bytes include the size fields but not the full public part; 1015 bytes
    // lack just the last of 1016.
    for (const DWORD size : {100u, 60u, 1015u}) {
        GuardedBuffer caller(size);
        memcpy(caller.data(), record.data(), size);
        CVXInkHandler handler;
        // Init accepts the short record because it checks just that size and pointer go together.
        // The refusal appears on first use of the settings.
        ASSERT_EQ(handler.Init(DemoHandle(), size, caller.record()), S_OK);
        // The second round shows that the failure is lasting: a repeated call must not find
        // half-built settings left by the first.
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(handler.GetDevmodeSize(), 0u) << size;
            EXPECT_EQ(handler.GetSettings(), E_FAIL) << size;
            BYTE out[16];
            EXPECT_EQ(handler.CopyDevmode(16, out), E_FAIL) << size;
            // The record passed here is the complete one, so the failure comes from the refused
            // stored record and not from the argument.
            EXPECT_EQ(handler.MergeDevmode(reinterpret_cast<DEVMODEW*>(record.data())), E_FAIL) << size;
            EXPECT_EQ(handler.GetDevmodeFlags(), 0u) << size;
        }
    }
}

// Without a printer, getters that return a number answer 0 and those that hand out an object
// needing settings answer E_FAIL. A caller of the first kind has to read 0 as failure.
TEST(VendorHandler, WithoutSettings) {
    CVXInkHandler none;  // no printer
    EXPECT_EQ(none.GetDevmodeSize(), 0u);
    EXPECT_EQ(none.GetDevmodeFlags(), 0u);
    CVXInkBinUtility* bins = nullptr;
    EXPECT_EQ(none.GetBinUtility(&bins), E_FAIL);
    CVXRes* names = nullptr;
    EXPECT_EQ(none.GetResources(&names), E_FAIL);
    // The query objects need no settings.
    CVXInkQueryMatching* matching = nullptr;
    EXPECT_EQ(none.GetQueryMatching(&matching), S_OK);
    EXPECT_NE(matching, nullptr);
}

TEST(VendorHandler, PrinterDevmode) {
    CVXInkHandler handler;
    // Init gets no stored record here, so the block returned below can come just from the printer.
    ASSERT_EQ(handler.Init(DemoHandle(), 0, nullptr), S_OK);
    DWORD size = 0;
    BYTE* block = nullptr;
    EXPECT_EQ(handler.GetPrinterDevmode(nullptr, &block), E_INVALIDARG);
    EXPECT_EQ(handler.GetPrinterDevmode(&size, nullptr), E_INVALIDARG);
    ASSERT_EQ(handler.GetPrinterDevmode(&size, &block), S_OK);
    ASSERT_NE(block, nullptr);
    const auto* record = reinterpret_cast<const DEVMODEW*>(block);
    // The length covers the public part and the driver's private data behind it; dmSize alone
    // would cut the record short.
    EXPECT_EQ(size, static_cast<DWORD>(record->dmSize + record->dmDriverExtra));
    // A block of the process heap, the caller's to free.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), size);
    // The block is copied into a vector here because it is freed before the test ends, and the
    // comparison edits its input.
    std::vector<BYTE> stored = PrinterDevMode(DemoHandle()), copy(block, block + size);
    ClearPastNames(stored);
    ClearPastNames(copy);
    EXPECT_TRUE(SameRecord(copy, stored));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
    CVXInkHandler unbound;
    // The pointer starts as a non-null dummy so that the check after the failed call proves it was
    // reset. A caller that frees the block on every path then never frees a stale address.
    block = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(unbound.GetPrinterDevmode(&size, &block), E_FAIL);
    EXPECT_EQ(block, nullptr);
}

// Asking twice gives the same pointer, both for the bin utility and for the resources. The objects
// are shared between callers, and the test releases none of them.
TEST(VendorHandler, SharedObjectsMadeOnce) {
    CVXInkHandler handler;
    ASSERT_EQ(handler.Init(DemoHandle(), 0, nullptr), S_OK);
    CVXInkBinUtility *bins = nullptr, *again = nullptr;
    ASSERT_EQ(handler.GetBinUtility(&bins), S_OK);
    ASSERT_EQ(handler.GetBinUtility(&again), S_OK);
    EXPECT_EQ(bins, again);
    CVXInkPaperSizeUtility* papers = nullptr;
    CVXInkMediaUtility* media = nullptr;
    CVXInkQueryPrintTicket* query = nullptr;
    EXPECT_EQ(handler.GetPaperSizeUtility(&papers), S_OK);
    EXPECT_EQ(handler.GetMediaUtility(&media), S_OK);
    EXPECT_EQ(handler.GetQueryPrintTicket(&query), S_OK);
    WORD count = 0;
    // Reading the count through the shared object shows that it is bound to the printer's
    // settings, not merely created.
    EXPECT_EQ(bins->GetSourceCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    CVXRes *names = nullptr, *same = nullptr;
    ASSERT_EQ(handler.GetResources(&names), S_OK);
    ASSERT_EQ(handler.GetResources(&same), S_OK);
    EXPECT_EQ(names, same);
}

// The display names of the demo resource modules (English user).
TEST(DisplayNames, DemoModules) {
    CVXInkHandler handler;
    ASSERT_EQ(handler.Init(DemoHandle(), 0, nullptr), S_OK);
    CVXRes* names = nullptr;
    ASSERT_EQ(handler.GetResources(&names), S_OK);
    using Getter = int (CVXRes::*)(int, wchar_t*, int);
    // The getters share one signature, so a member pointer lets a single loop run them all. An
    // empty text marks a value without a name: collate knows -1 and 0, and 2 gives nothing even
    // though it is nonzero.
    const struct {
        Getter get;
        int value;
        const wchar_t* text;
    } cases[] = {
        {&CVXRes::GetCollateString, -1, L"Collate"},
        {&CVXRes::GetCollateString, 0, L"Uncollated"},
        {&CVXRes::GetCollateString, 2, L""},
        {&CVXRes::GetDuplexString, 2, L"Two-sided, long edge"},
        {&CVXRes::GetColorManagementString, 2, L"System color management"},
        {&CVXRes::GetColorManagementString, 4, L""},
        {&CVXRes::GetOrientationString, 4, L"Rotated landscape"},
        {&CVXRes::GetOutputColorString, 1, L"Black"},
        {&CVXRes::GetOutputColorString, 3, L"Advanced black and white"},
        {&CVXRes::GetRenderingIntentString, 1, L"Business graphics"},
        {&CVXRes::GetBorderlessString, 2, L"With margins"},
        {&CVXRes::GetDestinationProfileString, 0, L"Driver configuration"},
    };
    for (const auto& c : cases) {
        // The buffer starts as "x", so the rows with an empty text pass just when the getter
        // writes the terminator itself.
        wchar_t text[kDisplayNameChars] = L"x";
        // The result is the text length without the terminator, and 0 for a value without a name.
        EXPECT_EQ((names->*c.get)(c.value, text, kDisplayNameChars), static_cast<int>(wcslen(c.text))) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    // Level and set choose the name together. Level 1 is "Quality" in set 0, "Text quality" in set
    // 4 and empty in set -1; level -4 is "Custom" in set 0 but "Custom text" in set 4.
    const struct {
        int level, set;
        const wchar_t* text;
    } quality[] = {{-1, 3, L"Draft"}, {-3, 0, L"Fine"}, {-4, 0, L"Custom"}, {-4, 4, L"Custom text"}, {-4, 5, L""},
                   {1, 0, L"Quality"}, {2, 1, L"Quality"}, {3, 2, L"Document standard"}, {1, 4, L"Text quality"},
                   {4, 0, L""}, {1, -1, L""}};
    for (const auto& q : quality) {
        wchar_t text[kDisplayNameChars] = L"x";
        names->GetOutputQualityString(q.level, q.set, text, kDisplayNameChars);
        EXPECT_STREQ(text, q.text) << q.level << " " << q.set;
    }
    // The caller's size bounds the text.
    wchar_t shortText[4];
    // Four characters hold three letters and the terminator. The result 3 counts what was stored,
    // so it stays within the buffer.
    EXPECT_EQ(names->GetDuplexString(1, shortText, 4), 3);
    EXPECT_STREQ(shortText, L"One");
}

// Without a key for the common library its file is the language library's;
// a key naming a file that is not there leaves the names unavailable.
// Without a PrintTicket library its texts come from the language library's
// file, whose string 1 is a paper name.
TEST(DisplayNames, KeptOnlyWithTheLanguageAndCommonLibraries) {
    // Both key names are removed together, so the outcome does not depend on which of them is
    // looked up. The same holds for the other two printers.
    const std::wstring fallback =
        VariantPrinter(L"NoCommonKey", {FileKey(L"UIRESModuleCommon64", nullptr), FileKey(L"UIRESModuleCommon", nullptr)});
    // Here the keys exist but name absent files. That is an error, unlike a missing key, which has
    // a fallback.
    const std::wstring missing = VariantPrinter(
        L"MissingCommon", {FileKey(L"UIRESModuleCommon64", L"QZNONE64.DLL"), FileKey(L"UIRESModuleCommon", L"QZNONE32.DLL")});
    const std::wstring noTicket =
        VariantPrinter(L"NoTicketModule", {FileKey(L"UIRESPTModuleI64", nullptr), FileKey(L"UIRES2PTModuleI64", nullptr),
                                            FileKey(L"UIRESPTModuleI", nullptr), FileKey(L"UIRES2PTModuleI", nullptr)});
    // The printer names are held by reference, so the strings above must outlive this table.
    const struct {
        const std::wstring& printer;
        HRESULT result;
    } cases[] = {{fallback, S_OK}, {missing, E_FAIL}, {noTicket, S_OK}};
    for (const auto& c : cases) {
        CVXInkHandler handler;
        ASSERT_EQ(handler.Init(HandleOf(c.printer), 0, nullptr), S_OK);
        CVXRes* names = nullptr;
        EXPECT_EQ(handler.GetResources(&names), c.result);
        // The pointer must agree with the result: set on S_OK, still null on E_FAIL.
        EXPECT_EQ(names != nullptr, c.result == S_OK);
    }
    CVXInkHandler handler;
    ASSERT_EQ(handler.Init(HandleOf(noTicket), 0, nullptr), S_OK);
    CVXRes* names = nullptr;
    ASSERT_EQ(handler.GetResources(&names), S_OK);
    wchar_t text[kDisplayNameChars];
    // A missing PrintTicket library does not show up as an error. GetResources succeeds and the
    // collate name is not empty, but it is a different text, so just the comparison with "Collate"
    // reveals the fallback.
    EXPECT_GT(names->GetCollateString(-1, text, kDisplayNameChars), 0);
    EXPECT_STRNE(text, L"Collate");
}

}  // namespace
