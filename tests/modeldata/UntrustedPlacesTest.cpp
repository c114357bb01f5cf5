// A model name or a stored folder from outside never chooses where the
// model data store makes folders, keys or files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modeldata/Flnx.h"
#include "modeldata/ModelData.h"
#include "tests/common/PlacesSnapshot.h"
#include "tests/common/TestSupport.h"

namespace {

#if defined(_WIN64)
constexpr wchar_t kEnglish[] = L"QZDRRS64.DLL";
constexpr wchar_t kFirstKey[] = L"UIRESModuleI64";
constexpr wchar_t kSecondKey[] = L"UIRES2ModuleI64";
#else
constexpr wchar_t kEnglish[] = L"QZDRRS32.DLL";
constexpr wchar_t kFirstKey[] = L"UIRESModuleI";
constexpr wchar_t kSecondKey[] = L"UIRES2ModuleI";
#endif

std::wstring MakerFolder() { return CommonDataFolder() + L"\\VEXOR"; }

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// ------------------------------------------------------------ the wall

// A folder beside the printers' own, so that a name with a separator would
// find a parent to make its folder in.
constexpr wchar_t kPlanted[] = L"a";

class ModelNameWall : public testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        printerName = VariantPrinter(L"Wall", {});
        printer = std::make_unique<TestPrinterHandle>(printerName);
        planted = MakerFolder() + L"\\" + kPlanted;
        CreateDirectoryW(planted.c_str(), nullptr);
    }
    void TearDown() override { RemoveDirectoryW(planted.c_str()); }

    std::wstring printerName, planted;
    std::unique_ptr<TestPrinterHandle> printer;
};

// Every name the store would append to the shared data folder or the
// maker's key where a single folder or key name belongs.
TEST_P(ModelNameWall, NothingIsMadeAndTheCallsAnswerZero) {
    const wchar_t* name = GetParam();
    CFlnx flnx;
    ASSERT_EQ(flnx.Init(printerName.c_str(), printerName.c_str(), printer->get()), 1);
    const PlacesSnapshot before({planted});

    CReg reg;
    EXPECT_EQ(reg.Init(printerName.c_str(), name, printer->get()), 0);
    EXPECT_EQ(reg.InitWithDataFile(printerName.c_str(), name, printer->get(), nullptr), 0);
    EXPECT_FALSE(reg.IsInitialised());
    const wchar_t folder[] = L"C:\\QZ\\";
    EXPECT_EQ(reg.SetIdValue(kRegVxFilesPath, folder, sizeof folder, kViewDefault), ERROR_FILE_NOT_FOUND)
        << "a refused store writes nothing";

    CFlnx refused;
    EXPECT_EQ(refused.Init(printerName.c_str(), name, printer->get()), 0);
    wchar_t out[MAX_PATH] = {};
    EXPECT_EQ(refused.GetUcfFilePath(out, MAX_PATH, nullptr), 0);
    EXPECT_EQ(refused.GetReg().SetIdValue(kRegVxFilesPath, folder, sizeof folder, kViewDefault), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(flnx.CreateSharedDataFolder(name, out, MAX_PATH), 0);
    EXPECT_EQ(flnx.GetSharedDataFolder(name, out), 0);

    const std::vector<std::wstring> made = PlacesSnapshot({planted}).MadeSince(before);
    EXPECT_TRUE(made.empty()) << PlacesText(made);
}

INSTANTIATE_TEST_SUITE_P(Names, ModelNameWall,
                         testing::Values(L"", L".", L"..", L"a\\b", L"a/b", L"C:x"));

// ------------------------------------------------- a path that does not fit

// A name whose folder, or a file in it, would pass MAX_PATH is refused
// whole: a cut path names another folder or file of the shared folder.
class SharedPathLength : public testing::Test {
protected:
    void SetUp() override {
        printerName = VariantPrinter(L"Wall", {});
        printer = std::make_unique<TestPrinterHandle>(printerName);
        ASSERT_EQ(flnx.Init(printerName.c_str(), printerName.c_str(), printer->get()), 1);
        // The model key is there, so other names' folders are stored in it
        // rather than making keys of their own.
        wchar_t own[MAX_PATH] = {};
        ASSERT_EQ(flnx.GetSharedDataFolder(printerName.c_str(), own), 1);
    }
    void TearDown() override {
        wchar_t own[MAX_PATH] = {};
        flnx.GetSharedDataFolder(printerName.c_str(), own);
    }
    // "<common>\VEXOR\" and a name of `length` characters. Its letter is
    // not the one the folder row looks for: a folder made here stays while
    // the process holds it as a shared folder.
    static std::wstring FolderOf(size_t length) { return MakerFolder() + L"\\" + std::wstring(length, L'N'); }
    std::wstring printerName;
    std::unique_ptr<TestPrinterHandle> printer;
    CFlnx flnx;
};

TEST_F(SharedPathLength, AFolderThatDoesNotFitIsNotMade) {
    const PlacesSnapshot before;
    const std::wstring name(250, L'M');
    wchar_t out[MAX_PATH] = {};
    EXPECT_EQ(flnx.CreateSharedDataFolder(name.c_str(), out, MAX_PATH), 0);
    EXPECT_EQ(flnx.GetSharedDataFolder(name.c_str(), out), 0);
    const std::vector<std::wstring> made = PlacesSnapshot().MadeSince(before);
    EXPECT_TRUE(made.empty()) << PlacesText(made);
    EXPECT_TRUE(FilesMatching(MakerFolder(), L"MMMMMMMM*").empty());
}

// The watermark file's path: the folder with its backslash, then the file
// name of the driver's path. It fits up to MAX_PATH - 1 characters and the
// caller's size less one.
TEST_F(SharedPathLength, AFilePathThatDoesNotFitIsRefusedWhole) {
    const std::wstring driverFile = L"C:\\drivers\\QZD100.WAT";
    const size_t base = MakerFolder().size() + 2 + wcslen(L"QZD100.WAT");  // two backslashes
    struct Case {
        const char* what;
        size_t nameLength;
        size_t size;
        bool fits;
    };
    const Case cases[] = {
        {"259 characters", MAX_PATH - 1 - base, MAX_PATH, true},
        {"260 characters", MAX_PATH - base, MAX_PATH, false},
        {"a name of 232 characters", 232, MAX_PATH, false},
        {"the caller's size less one", 8, base + 8 + 1, true},
        {"the caller's whole size", 8, base + 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring name(c.nameLength, L'N');
        const std::wstring folder = FolderOf(c.nameLength);
        std::vector<wchar_t> path(MAX_PATH, L'#');
        wcscpy(path.data(), driverFile.c_str());
        EXPECT_EQ(flnx.MakeSharedFilePath(name.c_str(), path.data(), c.size, 2), c.fits ? 1 : 0);
        const std::wstring given(path.data());
        EXPECT_EQ(given, c.fits ? folder + L"\\QZD100.WAT" : L"");
        RemoveDirectoryW(folder.c_str());
    }
}

// ------------------------------------------------- the stored folder

// The printer's language pair is one module, so that its watermark file
// has presets whatever the user's language.
class StoredSharedFolder : public testing::Test {
protected:
    void SetUp() override {
        printerName = VariantPrinter(L"Planted", {FileKey(kFirstKey, kEnglish), FileKey(kSecondKey, kEnglish)});
        printer = std::make_unique<TestPrinterHandle>(printerName);
        own = MakerFolder() + L"\\" + printerName;
        CreateDirectoryW(own.c_str(), nullptr);
        RemoveFiles();
    }
    void TearDown() override {
        RemoveFiles();
        Store(own + L"\\");
    }
    void RemoveFiles() {
        // A careless store would have joined a folder without its backslash
        // and the file name.
        for (const std::wstring& folder : {own, MakerFolder()})
            for (const std::wstring& name : FilesMatching(folder, L"*QZD100.*"))
                DeleteFileW((folder + L"\\" + name).c_str());
    }
    std::wstring ModelKey() const { return L"SOFTWARE\\VEXOR\\PRINTER\\" + printerName; }
    void Store(const std::wstring& folder) {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ModelKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            RegSetValueExW(key, L"VXFilesPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    std::wstring Stored() const {
        wchar_t text[MAX_PATH] = {};
        DWORD size = sizeof text;
        RegGetValueW(HKEY_LOCAL_MACHINE, ModelKey().c_str(), L"VXFilesPath", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                     nullptr, text, &size);
        return text;
    }

    std::wstring printerName, own;
    std::unique_ptr<TestPrinterHandle> printer;
};

// The user custom file and the watermark file are made where the stored
// folder names only when it is the printer's own folder, in whatever form;
// any other folder is put right.
TEST_F(StoredSharedFolder, OnlyTheOwnFolderIsTaken) {
    ScratchFolder other;
    std::wstring lower = own;
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    struct Case {
        const char* name;
        std::wstring stored;
        bool keptAsStored;
    };
    const Case cases[] = {
        {"another folder", other.path() + L"\\", false},
        {"a path through the own folder to another", own + L"\\..\\..\\..\\" + other.path().substr(3) + L"\\", false},
        {"the own folder in another case, without its backslash", lower, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFiles();
        Store(c.stored);
        {
            PrinterModelData model(printerName, printer->get());
            EXPECT_EQ(model.EnsureLoaded(), 1);
            int marks = 0;
            EXPECT_EQ(model.GetMarkCount(&marks), 1);
        }
        for (const wchar_t* file : {L"QZD100.UCF", L"QZD100.WAT"})
            EXPECT_NE(GetFileAttributesW((own + L"\\" + file).c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(file);
        EXPECT_EQ(FilesMatching(other.path(), L"*.*").size(), 2u) << "only . and .. in the other folder";
        EXPECT_EQ(Stored(), c.keptAsStored ? c.stored : own + L"\\");
    }
}

}  // namespace
