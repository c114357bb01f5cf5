// The pending default-printer request in PreInstall.DAT of the model's
// folder of the shared application data: one key of one section written
// into the file that is there, as the profile functions write it, in its
// own encoding; never into a file it is a second name of.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modeldata/VXFile.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/TestSupport.h"

namespace {

constexpr wchar_t kModel[] = L"QZ Test PreInstall Model";

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

std::vector<BYTE> WideBytes(const std::wstring& text) {
    std::vector<BYTE> bytes = {0xFF, 0xFE};
    const BYTE* at = reinterpret_cast<const BYTE*>(text.data());
    bytes.insert(bytes.end(), at, at + text.size() * sizeof(wchar_t));
    return bytes;
}

std::wstring ProfileText(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(section, key, L"(none)", value, 64, path.c_str());
    return value;
}

// The text handed in ends against a page without access.
class GuardedText {
public:
    explicit GuardedText(const wchar_t* text) : m_buffer((wcslen(text) + 1) * sizeof(wchar_t)) {
        std::memcpy(m_buffer.data(), text, m_buffer.size());
    }
    const wchar_t* get() const { return reinterpret_cast<const wchar_t*>(m_buffer.data()); }

private:
    GuardedBuffer m_buffer;
};

class PreInstallFile : public testing::Test {
protected:
    void SetUp() override {
        wchar_t common[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"ProgramData", common, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        CreateDirectoryW((std::wstring(common) + L"\\VEXOR").c_str(), nullptr);
        folder = std::wstring(common) + L"\\VEXOR\\" + kModel;
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
        path = folder + L"\\PreInstall.DAT";
        DeleteFileW(path.c_str());
    }
    void TearDown() override {
        DeleteFileW(path.c_str());
        DeleteFileW((folder + L"\\other.txt").c_str());
    }

    std::wstring folder, path;
};

// The key's value is replaced where it stands, added at the end of its
// section, or the section is added at the end of the file; every other
// line stays as it was.
TEST_F(PreInstallFile, TheOneKeyIsSetAndTheRestKept) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"the value replaced", "[PreInstall]\r\nDefaultPrinter=0\r\n", "[PreInstall]\r\nDefaultPrinter=1\r\n"},
        {"a longer value cut", "[PreInstall]\r\nDefaultPrinter=12345\r\n", "[PreInstall]\r\nDefaultPrinter=1\r\n"},
        {"names in another case, blanks, other sections",
         "; setup\r\n[Other]\r\nDefaultPrinter=7\r\n [preinstall] \r\nName=x\r\n  defaultprinter = 0 \r\n[Last]\r\nA=2\r\n",
         "; setup\r\n[Other]\r\nDefaultPrinter=7\r\n [preinstall] \r\nName=x\r\n  defaultprinter =1\r\n[Last]\r\nA=2\r\n"},
        {"lines ended by LF", "[PreInstall]\nDefaultPrinter=0\n", "[PreInstall]\nDefaultPrinter=1\n"},
        {"the key missing from its section", "[PreInstall]\r\nOther=5\r\n\r\n[Last]\r\nA=2\r\n",
         "[PreInstall]\r\nOther=5\r\nDefaultPrinter=1\r\n\r\n[Last]\r\nA=2\r\n"},
        {"the key missing from the last section, no line end", "[PreInstall]\r\nOther=5",
         "[PreInstall]\r\nOther=5\r\nDefaultPrinter=1\r\n"},
        {"the key only in a comment", "[PreInstall]\r\n;DefaultPrinter=0\r\n",
         "[PreInstall]\r\n;DefaultPrinter=0\r\nDefaultPrinter=1\r\n"},
        {"the section missing, no line end", "[Last]\r\nA=2", "[Last]\r\nA=2\r\n[PreInstall]\r\nDefaultPrinter=1\r\n"},
        {"an empty file", "", "[PreInstall]\r\nDefaultPrinter=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(path, Bytes(c.before)));
        CVXAppIFFile files(kModel);
        EXPECT_EQ(files.SetDefaultPrinter(1), 0);
        EXPECT_EQ(ReadFileBytes(path), Bytes(c.after));
        EXPECT_EQ(ProfileText(path, L"PreInstall", L"DefaultPrinter"), L"1");
        int value = -1;
        EXPECT_EQ(files.GetDefaultPrinter(&value), 0);
        EXPECT_EQ(value, 1);
    }
}

TEST_F(PreInstallFile, AUnicodeFileStaysUnicode) {
    ASSERT_TRUE(WriteFileBytes(path, WideBytes(L"[Other]\r\nName=\x00E9t\x00E9\r\n[PreInstall]\r\nDefaultPrinter=1\r\n")));
    CVXAppIFFile files(kModel);
    const GuardedText text(L"0");
    EXPECT_EQ(files.WritePreInstallString(path.c_str(), text.get()), 1);
    EXPECT_EQ(ReadFileBytes(path), WideBytes(L"[Other]\r\nName=\x00E9t\x00E9\r\n[PreInstall]\r\nDefaultPrinter=0\r\n"));
    EXPECT_EQ(ProfileText(path, L"Other", L"Name"), L"\x00E9t\x00E9");
}

// The model's folder is one every user may change; the printer events
// write the file as the system.
TEST_F(PreInstallFile, NothingIsWrittenIntoAFileItIsASecondNameOf) {
    const std::wstring other = folder + L"\\other.txt";
    const std::vector<BYTE> content = Bytes("[PreInstall]\r\nDefaultPrinter=0\r\n");
    ASSERT_TRUE(WriteFileBytes(other, content));
    ASSERT_TRUE(CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
    CVXAppIFFile files(kModel);
    EXPECT_EQ(files.SetDefaultPrinter(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadFileBytes(other), content);
}

TEST_F(PreInstallFile, WhatIsNotWrittenStaysAsItWas) {
    CVXAppIFFile files(kModel);
    EXPECT_EQ(files.SetDefaultPrinter(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "not made";
    const std::vector<BYTE> content = Bytes("[PreInstall]\r\nDefaultPrinter=0\r\n");
    ASSERT_TRUE(WriteFileBytes(path, content));
    EXPECT_EQ(files.WritePreInstallString(path.c_str(), nullptr), 0);
    EXPECT_EQ(ReadFileBytes(path), content);
    // Larger than any file of the setup's: not read.
    std::vector<BYTE> large = content;
    large.resize(0x10001, ' ');
    ASSERT_TRUE(WriteFileBytes(path, large));
    EXPECT_EQ(files.SetDefaultPrinter(1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadFileBytes(path), large);
    large.resize(0x10000);
    ASSERT_TRUE(WriteFileBytes(path, large));
    EXPECT_EQ(files.SetDefaultPrinter(1), 0) << "the largest that is read";
    EXPECT_EQ(ProfileText(path, L"PreInstall", L"DefaultPrinter"), L"1");
}

}  // namespace
