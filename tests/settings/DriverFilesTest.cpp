/*
 * These tests check the file paths, INI values, registry values and paper source names that a
 * settings object hands out. Most build the object with SettingsFor on a ready model; tests that
 * need other file keys, or that rewrite the driver data file, first make a printer of their own
 * with VariantPrinter and open it with SettingsOn. Expected paths are built from the folder of the
 * driver data file, which DataFile asks the object for, so they don't depend on where the driver
 * is installed. The registry tests write under HKEY_LOCAL_MACHINE and need the rights for that.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"
#include "TestStrings.h"

namespace {

// Without a backslash rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::wstring FileName(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }
// Keeps the trailing backslash, so that a folder plus a file name is a full path. A bare name has
// an empty folder.
std::wstring Folder(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

// A failed call is reported but does not end the test; the zeroed buffer then yields an empty path
// and the comparisons that follow fail as well.
std::wstring DataFile(CData& data) {
    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(data.FlnxGetFilePath(path, MAX_PATH), 1);
    return path;
}

// ------------------------------------------------------------ driver files

// The files the demo's driver data file names, each beside it.
TEST(DriverFiles, ByFileId) {
    Settings s = SettingsFor(kBase);
    const std::wstring folder = Folder(DataFile(*s));
    EXPECT_EQ(FileName(DataFile(*s)), L"QZDEMO.VIF");
    using Path = int (CData::*)(wchar_t*, size_t);
    // The first column only labels a failure. Several methods lead to the same file, so a file
    // name may stand in more than one row.
    const struct {
        const char* name;
        Path path;
        const wchar_t* file;
    } cases[] = {
        {"12", &CData::GetOutputModuleTrqlPath, L"QZOUTT64.DLL"},
        {"13", &CData::GetWeaveModulePath, L"QZRZAP64.DLL"},
        {"14", &CData::GetHalftoneModulePath, L"QZHTEN64.DLL"},
        {"16", &CData::GetWatermarkDialogPath, L"QZWMDL64.DLL"},
        {"17", &CData::GetInkDisplayControlPath, L"QZINKC64.DLL"},
        {"18", &CData::GetPrePrintPath, L"QZPREP01.EXE"},
        {"50", &CData::GetUtilityProgramPath, L"QZUTIL.EXE"},
        {"53", &CData::GetToolLibraryPath, L"QZTOOL64.DLL"},
        {"tool library", &CData::FlnxCall, L"QZTOOL64.DLL"},
        {"utility", &CData::FlnxGetUtilModulePath, L"QZUTIL64.DLL"},
        {"output", &CData::FlnxGetOutputModulePath, L"QZOUT64.DLL"},
        {"resource module", &CData::GetUIResModulePath, L"QZDRRS64.DLL"},
        {"resource module (sheets)", &CData::FlnxGetPath, L"QZDRRS64.DLL"},
        {"help", &CData::FlnxGetHelpFilePath, L"QZD100L.CHM"},
        {"help (other name)", &CData::FlnxGetModuleName, L"QZD100L.CHM"},
        {"output resource", &CData::GetModelVariantFile, L"QZD100OR.DAT"},
    };
    // The buffer is new and zeroed for each row, so a method that reports success without writing
    // cannot pass on the text of the row before.
    for (const auto& c : cases) {
        wchar_t path[MAX_PATH] = {};
        EXPECT_EQ(((*s).*c.path)(path, MAX_PATH), 1) << c.name;
        EXPECT_EQ(std::wstring(path), folder + c.file) << c.name;
    }
    // The checks from here on share one buffer. Neighbouring ones expect different text, so a call
    // that leaves the buffer alone is noticed.
    wchar_t text[MAX_PATH] = {};
    EXPECT_EQ(s->FlnxGetOutputModulePath(text, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(text), folder + L"QZOUT64.DLL") << "the output module under its other name";
    EXPECT_EQ(s->FlnxGetUtilModulePath(text, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(text), folder + L"QZUTIL64.DLL");
    EXPECT_EQ(s->FlnxGetKeyValue(text, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(text), L"QZ100DEMO");
    // This one gives the bare module name, unlike the table's methods, which put the folder in
    // front.
    EXPECT_EQ(s->FlnxGetUIModulePath(text, MAX_PATH, 0), 1);
    EXPECT_EQ(std::wstring(text), L"QZDRUI64.DLL");
    EXPECT_EQ(s->FlnxGetWatFilePath(text, MAX_PATH, 0), 1);
    EXPECT_EQ(FileName(text), L"QZD100.WAT");
    EXPECT_EQ(s->GetDriverFileName(3, text, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(text), folder + L"1033.LNG");
    EXPECT_EQ(s->GetDriverFileName(46, text, MAX_PATH), 0) << "an id without a key";
    // Id 13 is also the weave module in the table, where the full path is expected. Here the data
    // file is passed in and the last argument is 0, which leaves the folder out.
    EXPECT_EQ(s->GetDriverFileById(13, text, MAX_PATH, DataFile(*s).c_str(), 0), 1);
    EXPECT_EQ(std::wstring(text), L"QZRZAP64.DLL") << "without the folder";
    // Starts at a value the call is not expected to give, so the 1 must have been written by it.
    int number = -1;
    EXPECT_EQ(s->GetFileId15Number(&number), 1);
    EXPECT_EQ(number, 1);
}

// The output resource and the numbered resource of another variant, and
// the preview library of each language.
TEST(DriverFiles, VariantsAndLanguages) {
    // The variant gets an output resource for model 052B, a numbered resource 27.DAT and no
    // PreviewUI2I library. The checks below rely on these three changes.
    const std::wstring printer =
        VariantPrinter(L"DriverFiles", {FileKey(L"OutPutResource052B", L"QZD100OR052B.DAT"),
                                        FileKey(L"OutPutResouceNum", L"27.DAT"), FileKey(L"PreviewUI2I", nullptr)});
    Settings on = SettingsOn(printer);
    CData& data = *on;
    ASSERT_EQ(data.IsValid(), 1);
    const std::wstring folder = Folder(DataFile(data));
    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(data.GetModelVariantFile(path, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(path), folder + L"QZD100OR.DAT") << "the first variant has no file of its own";
    // From here the object answers for the second model key. The output resource must be read once
    // before this switch and once after it: first the general QZD100OR.DAT, then QZD100OR052B.DAT
    // from the key that ends in 052B.
    data.SetPrinterModelKey(KeysOf(data).second, kModelKeySize);
    EXPECT_EQ(data.GetModelVariantFile(path, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(path), folder + L"QZD100OR052B.DAT");
    int number = 0;
    // The number is taken from the file name: 27.DAT gives 27, where the unchanged base model
    // gives 1.
    EXPECT_EQ(data.GetFileId15Number(&number), 1);
    EXPECT_EQ(number, 27);

    Settings s = SettingsFor(kBase);
    // The expected library depends on the language found at run time, so the test asks the object
    // first and holds whichever answer it gets.
    const bool driverLanguage = s->Flnx().IsDriverLanguage(s->GetPrinterHandle()) != 0;
    EXPECT_EQ(s->GetWatermarkLibraryPath(path, MAX_PATH), 1);
    EXPECT_EQ(FileName(path), driverLanguage ? L"QZPVUE64.DLL" : L"QZPVUL64.DLL");
    EXPECT_EQ(data.GetWatermarkLibraryPath(path, MAX_PATH), 1);
    EXPECT_EQ(FileName(path), L"QZPVUL64.DLL") << "the other one when one is missing";
}

// ------------------------------------------------------------ INI access

TEST(IniAccess, DriverDataFileAndOthers) {
    Settings s = SettingsFor(kBase);
    wchar_t text[MAX_PATH] = {};
    // The result is the length without the terminator, 4 for "1.00". A null file means the driver
    // data file, and with a null default a missing key reads as the text ERROR_DEFAULT.
    EXPECT_EQ(s->GetIniString(L"VersionInformation", L"DriverVersion", text, MAX_PATH, nullptr, nullptr), 4);
    EXPECT_EQ(std::wstring(text), L"1.00");
    s->GetIniString(L"VersionInformation", L"Missing", text, MAX_PATH, nullptr, nullptr);
    EXPECT_EQ(std::wstring(text), L"ERROR_DEFAULT");
    s->GetIniString(L"VersionInformation", L"Missing", text, MAX_PATH, L"dflt", nullptr);
    EXPECT_EQ(std::wstring(text), L"dflt");
    // The stored value is 0 and the default 7, so a 0 here shows that the key was found and not
    // replaced by the default.
    EXPECT_EQ(s->GetIniInt(L"ModelInfo", L"NoBidComm", 7, nullptr), 0);
    EXPECT_EQ(s->GetIniInt(L"ModelInfo", L"Missing", 7, nullptr), 7);

    ScratchFolder scratch;
    const std::wstring other = scratch.File(L"other.ini");
    WritePrivateProfileStringW(L"S", L"K", L"value", other.c_str());
    WritePrivateProfileStringW(L"S", L"N", L"42", other.c_str());
    // A path as the last argument sends the read to that file instead of the driver data file.
    EXPECT_EQ(s->GetIniString(L"S", L"K", text, MAX_PATH, nullptr, other.c_str()), 5);
    EXPECT_EQ(std::wstring(text), L"value");
    EXPECT_EQ(s->GetIniInt(L"S", L"N", 0, other.c_str()), 42);
}

TEST(IniAccess, VersionAndAvoidClip) {
    const struct {
        const wchar_t* version;
        int result;
    } versions[] = {{L"1.00", 1}, {L"7", 0}, {L"", 0}};
    // These two stand on either side of the length limit: 31 characters are accepted and 32
    // refused. Neither holds a dot, so a version need not have one.
    const std::wstring long31(31, L'9'), long32(32, L'9');
    // The test rewrites keys in the data file, so it works on a printer of its own and leaves the
    // shared base model as it was.
    const std::wstring printer = VariantPrinter(L"IniValues", {});
    Settings on = SettingsOn(printer);
    CData& data = *on;
    ASSERT_EQ(data.IsValid(), 1);
    const std::wstring dataFile = DataFile(data);
    // The second call, with three nulls, makes Windows flush its cached copy of the INI file, so
    // that the next read sees the new value.
    auto setKey = [&](const wchar_t* section, const wchar_t* key, const wchar_t* value) {
        WritePrivateProfileStringW(section, key, value, dataFile.c_str());
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, dataFile.c_str());
    };
    wchar_t text[MAX_PATH];
    for (const auto& c : versions) {
        setKey(L"VersionInformation", L"DriverVersion", c.version);
        EXPECT_EQ(data.GetDriverIniString(text, MAX_PATH), c.result) << std::wstring(c.version).size();
    }
    setKey(L"VersionInformation", L"DriverVersion", long31.c_str());
    EXPECT_EQ(data.GetDriverIniString(text, MAX_PATH), 1);
    setKey(L"VersionInformation", L"DriverVersion", long32.c_str());
    EXPECT_EQ(data.GetDriverIniString(text, MAX_PATH), 0);

    setKey(L"AvoidClip", L"Lcid", L"");
    EXPECT_EQ(data.IsAvoidClipLocale(L"0411", 5), 0);
    setKey(L"AvoidClip", L"Lcid", L"0411,0804");
    // The second argument counts the terminator: 5 for "0411", 7 for "0x0804". The 0x form still
    // matches the entry 0804, while 0409 does not match although it begins like both entries.
    EXPECT_EQ(data.IsAvoidClipLocale(L"0411", 5), 1);
    EXPECT_EQ(data.IsAvoidClipLocale(L"0x0804", 7), 1);
    EXPECT_EQ(data.IsAvoidClipLocale(L"0409", 5), 0);
    EXPECT_EQ(data.IsAvoidClipLocale(L"1", 2), 0) << "no two characters to look for";
}

// ------------------------------------------------------------ registry store

TEST(RegistryAccess, ForwardsByValueId) {
    Settings s = SettingsFor(kBase);
    const std::wstring& printer = PrinterOf(kBase);
    PrinterValues values(printer, {L"VXRT_INFO"});
    const DWORD five = 5;
    EXPECT_EQ(s->RegWritePortValue(150, &five, 4, kViewBoth), 0);
    DWORD read = 0, size = 4;
    EXPECT_EQ(s->RegReadPortValue(150, &read, &size, kViewDefault), 0);
    EXPECT_EQ(read, 5u);
    const DWORD six = 6;
    // With null key and value names the id 150 alone picks the value, the same one the port calls
    // use. Writing 6 over the 5 shows that the second read is a fresh one.
    EXPECT_EQ(s->RegWriteValue(nullptr, nullptr, 150, REG_DWORD, &six, 4, kViewBoth), 0);
    EXPECT_EQ(s->RegReadValue(nullptr, nullptr, 150, &read, &size, kViewDefault), 0);
    EXPECT_EQ(read, 6u);

    const wchar_t named[] = L"{guid text}";
    // The size is in bytes and includes the terminator: 12 wide characters, 24 bytes.
    EXPECT_EQ(s->RegSetIdValueAt(nullptr, L"QzTestApp", 278, REG_SZ, named, sizeof named, kViewDefault), 0);
    wchar_t text[64] = {};
    // The size still belongs to the DWORD reads, too small for the text, so it is set to the whole
    // buffer again.
    size = sizeof text;
    EXPECT_EQ(s->RegQueryIdValueAt(nullptr, L"QzTestApp", 278, text, &size, kViewDefault), 0);
    EXPECT_EQ(std::wstring(text), named);
    EXPECT_EQ(s->RegDeleteValue(nullptr, L"QzTestApp", 278, kViewDefault), 0);
    EXPECT_NE(s->RegQueryIdValueAt(nullptr, L"QzTestApp", 278, text, &size, kViewDefault), 0);
}

TEST(RegistryAccess, ExplicitKeysAndDeletes) {
    Settings s = SettingsFor(kBase);
    const wchar_t kKey[] = L"SOFTWARE\\QzSettingsTest\\Empty";
    const wchar_t kTree[] = L"SOFTWARE\\QzSettingsTest\\Tree";
    EXPECT_EQ(s->RegCreateKey(kKey, 100, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, nullptr), 0);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kKey, 0));
    const DWORD value = 9;
    // 2 is ERROR_FILE_NOT_FOUND. The same write succeeds below, once RegCreateKey has made the
    // key.
    EXPECT_EQ(s->RegWriteUserValue(kTree, L"Value", 100, REG_DWORD, &value, 4, kViewDefault), 2)
        << "the direct write opens an existing key only";
    EXPECT_EQ(s->RegCreateKey(kTree, 100, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, nullptr), 0);
    EXPECT_EQ(s->RegWriteUserValue(kTree, L"Value", 100, REG_DWORD, &value, 4, kViewDefault), 0);
    DWORD read = 0, size = 4;
    EXPECT_EQ(s->RegReadUserValue(kTree, L"Value", 100, &read, &size, kViewDefault), 0);
    EXPECT_EQ(read, 9u);

    // One value is enough to make the key count as not empty; it has no subkeys.
    EXPECT_EQ(s->RegDeleteKeyIfEmpty(kTree, 100, kViewDefault), ERROR_ACCESS_DENIED) << "not empty";
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kTree, 0));
    EXPECT_EQ(s->RegDeleteKeyIfEmpty(kKey, 100, kViewDefault), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey, 0));
    EXPECT_EQ(s->RegDeleteKeyTree(kTree, 11, kViewDefault), 2) << "id 11 deletes no tree";
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kTree, 0));
    // The key still holds its value, yet the answer is 2 and not ERROR_ACCESS_DENIED: the id
    // decides here, not the contents.
    EXPECT_EQ(s->RegDeleteKeyIfEmpty(kTree, 3, kViewDefault), 2);
    EXPECT_EQ(s->RegDeleteKeyTree(nullptr, 100, kViewDefault), 2);
    EXPECT_EQ(s->RegDeleteKeyTree(kTree, 100, kViewDefault), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kTree, 0));
    // RegDeleteKeyW removes a key only when it has no subkeys, so the parent goes last, after both
    // test keys.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QzSettingsTest");

    // The buffer is declared before the object that points into it, so it is destroyed after it.
    std::vector<BYTE> record(kDevModeSize);
    CData uninitialised(reinterpret_cast<DEVMODEW*>(record.data()), nullptr, L"P", L"M");
    EXPECT_EQ(uninitialised.RegDeleteKeyIfEmpty(kKey, 100, kViewDefault), 2) << "no store without a printer";
}

TEST(RegistryAccess, CalibrationFlag) {
    Settings s = SettingsFor(kBase);
    wchar_t key[MAX_PATH];
    EXPECT_EQ(s->GetQuillmereKey(key, MAX_PATH, L"DEV7"), 1);
    EXPECT_EQ(std::wstring(key), L"SOFTWARE\\VEXOR\\PRINTER\\CCM\\DEV7\\XXXXXXXXXXXXXXXXXX");
    HKEY handle = nullptr;
    // The key and its Flag value are made with the Windows calls directly, so the read below is
    // tested without relying on the object's own writes.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr), 0);
    const DWORD flag = 3;
    RegSetValueExW(handle, L"Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), 4);
    RegCloseKey(handle);
    DWORD read = 0, size = 4;
    // This call reads: it fills the buffer with the device's Flag value, and fails once the key is
    // gone.
    EXPECT_EQ(s->SetQuillmereValue(L"DEV7", &read, &size, kViewDefault), 0);
    EXPECT_EQ(read, 3u);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
    EXPECT_NE(s->SetQuillmereValue(L"DEV7", &read, &size, kViewDefault), 0);
}

// ------------------------------------------------------------ source names

TEST(SourceNames, CutToTheirSlots) {
    const struct {
        const wchar_t* file;
        std::vector<std::wstring> names;
    } cases[] = {
        {kBase, {L"Feeder", std::wstring(QZ_TEXT_30, QZ_TEXT_30 + 23), L"Rear", L"Manual"}},
        {kOptions, {L"Feeder", std::wstring(QZ_TEXT_30, QZ_TEXT_30 + 23), L"Rear", L"Manual", L""}},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        // The filler shows a missing terminator: a name that was not ended would run on into the #
        // signs.
        std::vector<wchar_t> names(16 * kSourceNameSlot, L'#');
        // The module handle is that of the test program, so the names come from its own string
        // resources.
        const int count = s->LoadStringListA(names.data(), GetModuleHandleW(nullptr));
        // The loop below indexes the expected names by this count, so a wrong count has to end the
        // test here.
        ASSERT_EQ(count, static_cast<int>(c.names.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(std::wstring(names.data() + static_cast<size_t>(i) * kSourceNameSlot), c.names[i]) << i;
        // Without a buffer the call only counts the names.
        EXPECT_EQ(s->LoadStringListA(nullptr, nullptr), count);
    }
    Settings s = SettingsFor(kBase);
    std::vector<wchar_t> names(16 * kSourceNameSlot);
    // A null module makes the object use the UI resource module of its driver. The second name is
    // cut to 23 characters, which with the terminator take 24.
    EXPECT_EQ(s->LoadStringListA(names.data(), nullptr), 4);
    EXPECT_EQ(std::wstring(names.data() + kSourceNameSlot), L"Sheet Feeder - Borderle");

    // All four keys that name a UI resource module are taken away, the 64-bit ones and the plain
    // ones, so that none is left to fall back on and no name can be loaded.
    const std::wstring printer =
        VariantPrinter(L"NoUiModule", {FileKey(L"UIRESModuleI64", nullptr), FileKey(L"UIRES2ModuleI64", nullptr),
                                       FileKey(L"UIRESModuleI", nullptr), FileKey(L"UIRES2ModuleI", nullptr)});
    EXPECT_EQ(SettingsOn(printer)->LoadStringListA(names.data(), nullptr), 0);
}

}  // namespace
