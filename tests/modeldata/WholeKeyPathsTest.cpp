// Printer and model names as long as the registry store takes keep keys of
// their own; a longer name or a key path that does not fit is refused, never
// cut into another printer's key.
#include <gtest/gtest.h>

#include <string>

#include "modeldata/Reg.h"
#include "tests/common/TestSupport.h"

namespace {

void DeleteTreeBothViews(const std::wstring& path) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
            RegDeleteTreeW(key, nullptr);
            RegCloseKey(key);
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), view, 0);
        }
    }
}

DWORD InkCheckOf(CReg& reg) {
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(reg.QueryValue(nullptr, nullptr, kRegInkCheck, &value, &size, kViewDefault), ERROR_SUCCESS);
    return value;
}

struct NamePair {
    const char* name;
    std::wstring model;
    size_t printerChars;
};

// The demo model's name with printer names of 220 characters, whose printer
// key is longer than 260 characters; a model and printer names of 255
// characters, the longest a key name may be, whose printer key is longer than
// 520.
TEST(LongPrinterNames, NamesDifferingInTheirLastCharacterKeepTheirValuesApart) {
    TestPrinterHandle demo(DemoPrinter());
    ASSERT_NE(demo.get(), nullptr);
    const NamePair pairs[] = {
        {"demo model, 220 characters", kDemoDriverName, 220},
        {"255 characters each", std::wstring(255, L'M'), 255},
    };
    for (const NamePair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const std::wstring stem(pair.printerChars - 1, L'P');
        const std::wstring first = stem + L"1", second = stem + L"2";
        const std::wstring modelKey = L"SOFTWARE\\VEXOR\\PRINTER\\" + pair.model;
        CReg a, b;
        ASSERT_EQ(a.Init(first.c_str(), pair.model.c_str(), demo.get()), 1);
        ASSERT_EQ(b.Init(second.c_str(), pair.model.c_str(), demo.get()), 1);
        EXPECT_EQ(std::wstring(a.GetPrinterKeyPath()), modelKey + L"\\" + first);
        const DWORD one = 1, two = 2;
        ASSERT_EQ(a.SetValue(nullptr, nullptr, kRegInkCheck, REG_DWORD, &one, sizeof one, kViewDefault), ERROR_SUCCESS);
        ASSERT_EQ(b.SetValue(nullptr, nullptr, kRegInkCheck, REG_DWORD, &two, sizeof two, kViewDefault), ERROR_SUCCESS);
        EXPECT_EQ(InkCheckOf(a), 1u);
        EXPECT_EQ(InkCheckOf(b), 2u);
        if (pair.model != kDemoDriverName) DeleteTreeBothViews(modelKey);
        else for (const std::wstring& printer : {first, second}) DeleteTreeBothViews(modelKey + L"\\" + printer);
    }
}

// 259 characters are taken whole; a 260th is refused, and the store stays
// without paths.
TEST(LongPrinterNames, ANameLongerThanTheStoreTakesIsRefused) {
    for (size_t chars : {size_t{259}, size_t{260}}) {
        SCOPED_TRACE(chars);
        const std::wstring name(chars, L'N');
        const bool taken = chars <= 259;
        CReg byPrinter, byModel;
        byPrinter.Init(name.c_str(), L"M1", nullptr);
        byModel.Init(L"P1", name.c_str(), nullptr);
        EXPECT_EQ(byPrinter.IsInitialised(), taken);
        EXPECT_EQ(byModel.IsInitialised(), taken);
        if (taken) {
            EXPECT_EQ(std::wstring(byPrinter.GetPrinterKeyPath()), L"SOFTWARE\\VEXOR\\PRINTER\\M1\\" + name);
            EXPECT_EQ(std::wstring(byModel.GetPrinterKeyPath()), L"SOFTWARE\\VEXOR\\PRINTER\\" + name + L"\\P1");
        }
    }
}

// A key path one character longer than the buffer is refused, not cut.
TEST(LongPrinterNames, AKeyPathThatDoesNotFitIsRefused) {
    CReg reg;
    reg.Init(L"P1", L"M1", nullptr);
    const std::wstring base = L"SOFTWARE\\VEXOR\\PRINTER\\M1\\";
    constexpr size_t kCount = 40;
    wchar_t out[kCount];
    const std::wstring fits(kCount - 1 - base.size(), L'x');
    ASSERT_TRUE(reg.MakeKeyPath(kKeyModelSub, fits.c_str(), out, kCount));
    EXPECT_EQ(std::wstring(out), base + fits);
    const std::wstring over = fits + L"y";
    EXPECT_FALSE(reg.MakeKeyPath(kKeyModelSub, over.c_str(), out, kCount));
    EXPECT_STREQ(out, L"");
}

// A given path longer than any key path the store builds is refused whole:
// cut, it would name a key above the one meant.
TEST(LongPrinterNames, AGivenPathLongerThanAKeyPathIsRefused) {
    TestPrinterHandle demo(DemoPrinter());
    CReg reg;
    ASSERT_EQ(reg.Init(L"P1", L"M1", demo.get()), 1);
    const std::wstring top = L"SOFTWARE\\QZ Long Path";
    const std::wstring path =
        top + L"\\" + std::wstring(200, L'a') + L"\\" + std::wstring(200, L'b') + L"\\" + std::wstring(200, L'c');
    ASSERT_GT(path.size(), kRegKeyPathChars);
    const DWORD value = 7;
    EXPECT_EQ(reg.SetValue(path.c_str(), L"X", kRegAtPath, REG_DWORD, &value, sizeof value, kViewDefault),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, top.c_str(), KEY_WOW64_64KEY));
    DeleteTreeBothViews(top);
}

}  // namespace
