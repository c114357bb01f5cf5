// The keyword table, the option tables and the two query objects.
#include <gtest/gtest.h>

#include <set>

#include "printticket/KeywordTables.h"
#include "printticket/Namespaces.h"

namespace {

// A keyword is found only by its exact name, case included, together with its namespace. A miss
// gives -1, and so does a null name or a null namespace.
TEST(KeywordTables, IndexOfKeywords) {
    CVXInkQueryPrintTicket query;
    // PageMediaSize is 7 under the keywords URI and -1 under the private one, so the namespace is
    // really compared and not just the local name.
    const struct {
        const wchar_t* name;
        const wchar_t* ns;
        int index;
    } cases[] = {
        {L"PageDevmodeSnapshot", kPrivateUri, 1},
        {L"PageMediaSize", kPskUri, 7},
        {L"PageMediaSize", kPrivateUri, -1},
        {L"PageMediaSize", nullptr, -1},
        {nullptr, kPskUri, -1},
        {L"pagemediasize", kPskUri, -1},
        {L"JobBPECalibrationDue", kBpeUri, 14},
        {L"PageImageableSize", kPskUri, 18},
    };
    // The row with a null name is labelled with a dash in a failure message.
    for (const auto& c : cases) EXPECT_EQ(query.KeywordIndex(c.name, c.ns), c.index) << (c.name ? c.name : L"-");
}

// Keyword indexes count from 1, so both 0 and 19 lie outside the eighteen.
TEST(KeywordTables, KeywordsInOrder) {
    CVXInkQueryPrintTicket query;
    QName name;
    EXPECT_EQ(query.KeywordAt(0, &name), E_FAIL);
    EXPECT_EQ(query.KeywordAt(19, &name), E_FAIL);
    EXPECT_EQ(query.KeywordAt(1, nullptr), E_FAIL);
    ASSERT_EQ(query.KeywordAt(1, &name), S_OK);
    EXPECT_EQ(name, QName(L"PageDevmodeSnapshot", kPrivateUri));
    // Begins with a stale entry: the list must be replaced and not appended to, or its size below
    // would be 19.
    std::vector<QName> all{QName(L"stale", L"")};
    ASSERT_EQ(query.AllKeywords(&all), S_OK);
    // Checked before the loop, which indexes the vector without a bounds check.
    ASSERT_EQ(all.size(), 18u);
    // The keyword index starts at 1 and the vector at 0, so keyword 7 is all[6].
    for (int i = 1; i <= 18; ++i) {
        ASSERT_EQ(query.KeywordAt(i, &name), S_OK);
        EXPECT_EQ(all[i - 1], name);
        // Round trip: the name read at index i must lead back to i.
        EXPECT_EQ(query.KeywordIndex(name.name().c_str(), name.ns().c_str()), i);
    }
    EXPECT_EQ(query.AllKeywords(nullptr), E_FAIL);
}

// Versions and namespaces count from 0, unlike the keywords. Outside the range a version is -1 and
// a namespace is null.
TEST(KeywordTables, VersionsAndNamespaces) {
    CVXInkQueryPrintTicket query;
    EXPECT_EQ(query.VersionCount(), 1);
    EXPECT_EQ(query.VersionAt(0), 1);
    EXPECT_EQ(query.VersionAt(1), -1);
    EXPECT_EQ(query.VersionAt(-1), -1);
    EXPECT_EQ(query.DefaultVersion(), 1);
    // The namespaces listed are the private one and kBpeUri; kPskUri is not among them.
    EXPECT_EQ(query.NamespaceCount(), 2);
    EXPECT_STREQ(query.NamespaceAt(0), kPrivateUri);
    EXPECT_STREQ(query.NamespaceAt(1), kBpeUri);
    EXPECT_EQ(query.NamespaceAt(2), nullptr);
    EXPECT_EQ(query.NamespaceAt(-1), nullptr);
    EXPECT_STREQ(query.PrivateNamespace(), kPrivateUri);
}

// A lookup by value or by name can have one answer only if neither occurs twice in a table, which
// this checks for each of them.
TEST(KeywordTables, NoValueOrNameTwice) {
    // Listed in the order of AllOptionTables, since the two are compared by position; a table
    // added or moved there must be added or moved here as well.
    const struct {
        const wchar_t* name;
        int rows;
    } sizes[] = {{L"SelectionTypeOptions", 2}, {L"ConstrainedOptions", 4}, {L"OrientationOptions", 4},
                 {L"CollateOptions", 2}, {L"OutputColorOptions", 3}, {L"ColorManagementOptions", 4},
                 {L"ICMRenderingIntentOptions", 4}, {L"BorderlessOptions", 2}, {L"OutputQualityOptions", 11},
                 {L"DuplexOptions", 3}, {L"DestinationColorProfileOptions", 2}, {L"InputBinOptions", 30},
                 {L"MediaTypeOptions", 102}, {L"MediaSizeOptions", 205}};
    // Equal lengths first, because the loop uses the same index on both lists.
    ASSERT_EQ(AllOptionTables().size(), std::size(sizes));
    for (size_t t = 0; t < std::size(sizes); ++t) {
        const NamedOptionTable& table = AllOptionTables()[t];
        EXPECT_STREQ(table.name, sizes[t].name);
        EXPECT_EQ(table.table.count, sizes[t].rows) << table.name;
        // New sets for each table: values and names may recur in different tables, as None does,
        // but not within one.
        std::set<int> values;
        std::set<std::wstring> names;
        for (int r = 0; r < table.table.count; ++r) {
            const OptionEntry& row = table.table.rows[r];
            // The second member of insert's result is false when the value was already in the set.
            EXPECT_TRUE(values.insert(row.value).second) << table.name << " " << row.value;
            // Stricter than a lookup needs: the name alone must be unique, even where the
            // namespaces differ.
            EXPECT_TRUE(names.insert(row.name).second) << table.name << " " << row.name;
            // Wrapping one side in a wstring compares the text and not the addresses. An option
            // under kBpeUri would fail, as only keywords use that namespace.
            EXPECT_TRUE(row.ns == std::wstring(kPskUri) || row.ns == std::wstring(kPrivateUri)) << row.name;
        }
    }
}

TEST(KeywordTables, ValuesAndOptions) {
    CVXInkQueryMatching m;
    using ToOption = HRESULT (CVXInkQueryMatching::*)(int, QName*);
    const struct {
        ToOption op;
        int value;
        HRESULT result;
        const wchar_t* name;
        const wchar_t* ns;
    } toOption[] = {
        {&CVXInkQueryMatching::OutputQualityOption, 5, S_OK, L"Level5", kPrivateUri},
        {&CVXInkQueryMatching::OutputQualityOption, 10, E_FAIL, L"unchanged", L""},
        {&CVXInkQueryMatching::CollateOption, 0, S_OK, L"Uncollated", kPskUri},
        {&CVXInkQueryMatching::OutputColorOption, 3, S_OK, L"AdvancedBlackAndWhite", kPrivateUri},
        {&CVXInkQueryMatching::InputBinOption, 261, S_OK, L"RolllPaper4in", kPrivateUri},
        {&CVXInkQueryMatching::MediaSizeOption, 470, S_OK, L"LongPaper17x44", kPrivateUri},
        {&CVXInkQueryMatching::MediaSizeOption, 9, S_OK, L"ISOA4", kPskUri},
        {&CVXInkQueryMatching::MediaTypeOption, 364, S_OK, L"Stock364", kPrivateUri},
        {&CVXInkQueryMatching::SelectionTypeOption, 1, S_OK, L"PickOne", kPskUri},
        {&CVXInkQueryMatching::ConstrainedOption, 1, S_OK, L"None", kPskUri},
    };
    // Quality 10 falls between 9 and 999 and has no row, so the call fails and must leave the name
    // as it was set here.
    for (const auto& c : toOption) {
        QName name(L"unchanged", L"");
        EXPECT_EQ((m.*c.op)(c.value, &name), c.result) << c.value;
        EXPECT_EQ(name, QName(c.name, c.ns)) << c.value;
    }
    QName ignored;
    EXPECT_EQ(m.OrientationOption(1, nullptr), E_FAIL);

    using ToValue = HRESULT (CVXInkQueryMatching::*)(const QName*, int*);
    const struct {
        ToValue op;
        const wchar_t* name;
        const wchar_t* ns;
        HRESULT result;
        int value;
    } toValue[] = {
        {&CVXInkQueryMatching::DuplexValue, L"TwoSidedShortEdge", kPskUri, S_OK, 3},
        {&CVXInkQueryMatching::MediaSizeValue, L"CustomMediaSize", kPskUri, S_OK, 256},
        // The search never leaves its own table's rows.
        {&CVXInkQueryMatching::BorderlessValue, L"Level0", kPrivateUri, E_FAIL, -7},
        // Names are compared exactly, namespace included.
        {&CVXInkQueryMatching::OrientationValue, L"portrait", kPskUri, E_FAIL, -7},
        {&CVXInkQueryMatching::OrientationValue, L"Landscape", kPrivateUri, E_FAIL, -7},
        {&CVXInkQueryMatching::OrientationValue, L"Landscape", kPskUri, S_OK, 2},
    };
    // The value starts at -7, which the failing rows expect to find again: a failed lookup writes
    // nothing.
    for (const auto& c : toValue) {
        const QName option(c.name, c.ns);
        int value = -7;
        EXPECT_EQ((m.*c.op)(&option, &value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    int value = 0;
    // A null option gives E_FAIL, the same result as a name that is not found.
    EXPECT_EQ(m.OrientationValue(nullptr, &value), E_FAIL);
}

}  // namespace
