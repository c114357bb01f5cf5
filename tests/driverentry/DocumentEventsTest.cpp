// DrvDocumentEvent of the built driver library as GDI calls it in a
// printing application: the job's record at device-context creation, the
// temporary folders at the start of a document, the preview program and
// job monitor once the spooler has the job, and the items reset at its end.
// The events write the printer's items, so they run on printers of their
// own.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddiui.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventSupport.h"
#include "driverentry/PrinterInterface.h"
#include "driverentry/StatusLink.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Sends document events to the driver through Events() and checks what each leaves behind. For
// device-context creation, the record handed back is compared with one that Merged() builds in
// this process from the same input, plus the bit 0x20 where the job should be marked. For document
// start and end, the tests seed or delete printer items, send the event and read the items back,
// or search the log for started programs. The printers are shared between tests, so a test sets
// the state it relies on first. kJobOptions is the byte offset of the options DWORD that carries
// the mark.
constexpr size_t kJobOptions = 460;

// The static is initialised on the first call, so later tests in the process get the same printer
// with whatever items earlier ones left on it.
const std::wstring& LocalPrinter() {
    static const std::wstring name = EventPrinter(L"Document Events");
    return name;
}

// Changes the print system's record of a printer (level 2) as `change`
// says.
void ChangePrinter(const std::wstring& printer, const std::function<void(PRINTER_INFO_2W&)>& change) {
    HANDLE handle = nullptr;
    // Writing level 2 data back with SetPrinterW needs administrative access to the printer, which
    // a handle opened with default access may not have.
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, &access));
    DWORD needed = 0;
    // With no buffer this call only reports the size needed; the second call fills the block. The
    // strings lie in that same block, so the pointers in the structure hold only while the block
    // lives.
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    EXPECT_TRUE(GetPrinterW(handle, 2, block.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    // A string that `change` points the structure at must outlive the callback, because
    // SetPrinterW reads it only afterwards.
    change(*info);
    // A null descriptor tells SetPrinterW to leave the printer's security as it is.
    info->pSecurityDescriptor = nullptr;
    EXPECT_TRUE(SetPrinterW(handle, 2, block.data(), 0)) << GetLastError();
    ClosePrinter(handle);
}

// A printer whose port list has a second entry on a web-services port.
const std::wstring& WsdPrinter() {
    static const std::wstring name = [] {
        const std::wstring printer = EventPrinter(L"Document Events WSD");
        HKEY ports = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports", 0, nullptr,
                            0, KEY_SET_VALUE, nullptr, &ports, nullptr) == ERROR_SUCCESS) {
            // The port name is entered before the printer is pointed at it. Its data is an empty
            // string, so the size is that of the terminator alone.
            RegSetValueExW(ports, L"WSD-0001", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
            RegCloseKey(ports);
        }
        // Declared outside the callback because the structure only borrows the pointer: a string
        // local to the callback would be gone when SetPrinterW reads it. A printer on LPT1: ends
        // up with the list "LPT1:,WSD-0001".
        std::wstring portList;
        ChangePrinter(printer, [&portList](PRINTER_INFO_2W& info) {
            portList = std::wstring(info.pPortName) + L",WSD-0001";
            info.pPortName = portList.data();
        });
        return printer;
    }();
    return name;
}

// A printer that the print system reports as a network printer (attribute
// 0x10) on ports none of which is a web-services port.
const std::wstring& NetworkPrinter() {
    static const std::wstring name = [] {
        const std::wstring printer = EventPrinter(L"Document Events Network");
        ChangePrinter(printer, [](PRINTER_INFO_2W& info) { info.Attributes |= PRINTER_ATTRIBUTE_NETWORK; });
        return printer;
    }();
    return name;
}

// The record GDI gets for the given one, and the event's answer.
struct Created {
    int answer = 0;
    // Stays empty when the event hands back no block, so a caller that checks the size stops
    // before reading fields.
    std::vector<BYTE> record;
};

// Plays both halves of GDI's call: the PRE event hands back a block, the bytes are copied out, and
// the POST event gets the block's address to release it. The copy must come first, since the block
// is not to be read after POST.
Created CreateDc(const std::wstring& printer, DEVMODEW* given) {
    DOCEVENT_CREATEDCPRE pre = {const_cast<wchar_t*>(L"QZDRUI64.DLL"), const_cast<wchar_t*>(printer.c_str()), given,
                                FALSE};
    DEVMODEW* block = nullptr;
    Created created;
    // The output buffer is the pointer variable itself, so its size is that of an address and not
    // of a record.
    created.answer = Events().document(HandleOf(printer), nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre,
                                       sizeof block, &block);
    if (block != nullptr) {
        // The block is global memory, whose size may be rounded up on allocation, so the check is
        // for at least the record's size.
        EXPECT_GE(GlobalSize(block), kDevModeSize);
        created.record.assign(reinterpret_cast<BYTE*>(block), reinterpret_cast<BYTE*>(block) + kDevModeSize);
    }
    EXPECT_EQ(Events().document(HandleOf(printer), nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof block, &block, 0,
                                nullptr),
              DOCUMENTEVENT_SUCCESS);
    return created;
}

// The record a settings object of this process makes of the same input.
std::vector<BYTE> Merged(const std::wstring& printer, const DEVMODEW* given) {
    // A settings object made here, outside the event, gives the reference result. Without a given
    // record no merge takes place and the object's initial record is returned.
    std::unique_ptr<CData> data(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
    EXPECT_TRUE(data);
    if (!data) return {};
    if (given != nullptr) data->MergeDevMode(given, HandleOf(printer));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(data->GetPublicDevMode());
    // The bytes are copied into the returned vector before the settings object that owns them is
    // destroyed.
    return {bytes, bytes + kDevModeSize};
}

// Builds a public record with no private driver data, as dmDriverExtra stays 0. The argument
// changes only the size the record claims: with 156 the buffer still has the full length of
// DEVMODEW, so the event has to go by dmSize.
std::vector<BYTE> ForeignRecord(WORD size) {
    std::vector<BYTE> record(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
    wcscpy(dm->dmDeviceName, L"Another Printer Driver");
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = size;
    // Only the fields named here count as set; the zeros elsewhere in the record are not requests.
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmPaperSize = DMPAPER_LETTER;
    return record;
}

enum class Port { Local, Wsd, Network };

struct CreateCase {
    const char* name;
    Port port;
    // Applied only to an own record; for the foreign kinds the test does not read it.
    bool preview;
    int kind;  // 0 own record, 1 another driver's, 2 another driver's of an older size
    // Whether the event should add 0x20 to the job options on top of the plain merge.
    bool marked;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Null means no
    // further change.
    void (*adjust)(CDevMode&);  // own record: what else it asks for
};

// The printers are made on demand: a run filtered to local cases never sets up the web-services
// port or the network attribute.
const std::wstring& PrinterOn(Port port) {
    switch (port) {
        case Port::Wsd: return WsdPrinter();
        case Port::Network: return NetworkPrinter();
        default: return LocalPrinter();
    }
}

class CreateDcPre : public testing::TestWithParam<CreateCase> {};

// Sends one input down two paths, the event and Merged(), and expects equal bytes apart from the
// mark. For NetworkWithWatermark, the own record gets the watermark style word 1, both paths merge
// it, and 0x20 is then set in the expected options before the comparison.
TEST_P(CreateDcPre, HandsBackTheMergedRecord) {
    const CreateCase& c = GetParam();
    const std::wstring& printer = PrinterOn(c.port);
    std::vector<BYTE> given = c.kind == 0 ? OwnRecord(printer) : ForeignRecord(c.kind == 1 ? 220 : 156);
    if (c.kind == 0) {
        // The view works directly on the bytes of `given`, so these changes are part of what both
        // the event and Merged() receive.
        CDevMode view(reinterpret_cast<DEVMODEW*>(given.data()));
        view.ChangeJobOptions(dmflags::job::kPreview, c.preview ? 1 : 0);
        if (c.adjust != nullptr) c.adjust(view);
    }
    auto* dm = reinterpret_cast<DEVMODEW*>(given.data());
    const Created created = CreateDc(printer, dm);
    ASSERT_EQ(created.answer, DOCUMENTEVENT_SUCCESS);
    ASSERT_EQ(created.record.size(), kDevModeSize);
    const auto* out = reinterpret_cast<const DEVMODEW*>(created.record.data());
    EXPECT_EQ(out->dmSize + out->dmDriverExtra, kDevModeSize);
    // dmDeviceName has room for CCHDEVICENAME characters including the terminator, so a printer
    // name of 32 or more characters is expected cut to its first 31.
    EXPECT_EQ(std::wstring(out->dmDeviceName), printer.substr(0, CCHDEVICENAME - 1));

    std::vector<BYTE> expected = Merged(printer, dm);
    // The bit is OR-ed in, which keeps the other options in the comparison; a marked job must
    // differ from the merge in this bit alone.
    if (c.marked) PokeAt<DWORD>(expected, kJobOptions, PeekAt<DWORD>(expected, kJobOptions) | 0x20);
    std::vector<BYTE> got = created.record;
    // Both records get the same clearing, so whatever it wipes cannot make them differ.
    ClearPastNames(expected);
    ClearPastNames(got);
    // Compared on its own first, so that a wrong mark shows up as one DWORD and not only as a
    // difference somewhere in the whole record.
    EXPECT_EQ(PeekAt<DWORD>(got, kJobOptions), PeekAt<DWORD>(expected, kJobOptions));
    EXPECT_EQ(got, expected);
    if (c.kind != 0) {
        // The expected record comes from the same kind of merge, so a merge that ignored its input
        // would pass the byte comparison. The landscape orientation set in ForeignRecord() guards
        // against that.
        EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE) << "the caller's fields are merged";
    }
}

// Neighbouring cases differ in little, which ties the mark to its cause: the preview leaves a job
// on the local port unmarked but marks it on the web-services and network printers. The names
// become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateDcPre,
    testing::Values(CreateCase{"OwnRecordLocalPort", Port::Local, false, 0, false, nullptr},
                    CreateCase{"OwnRecordPreviewLocalPort", Port::Local, true, 0, false, nullptr},
                    CreateCase{"ForeignRecord", Port::Local, false, 1, false, nullptr},
                    CreateCase{"ForeignRecordOfAnOlderSize", Port::Local, false, 2, false, nullptr},
                    CreateCase{"WsdPortWithPreview", Port::Wsd, true, 0, true, nullptr},
                    CreateCase{"WsdPortWithoutPreview", Port::Wsd, false, 0, false, nullptr},
                    // On a web-services port only the preview marks the job:
                    // what marks it on a network printer does not.
                    CreateCase{"WsdPortWithAWatermarkAndAnOutputPaperNotListed", Port::Wsd, false, 0, false,
                               [](CDevMode& r) {
                                   r.SetWatermarkStyleWord(0x1);
                                   r.SetOutputPaper(DMPAPER_A3);
                               }},
                    // A network printer marks the job for its preview, a
                    // watermark or an output paper the model's list lacks.
                    CreateCase{"NetworkWithPreview", Port::Network, true, 0, true, nullptr},
                    CreateCase{"NetworkWithWatermark", Port::Network, false, 0, true,
                               [](CDevMode& r) { r.SetWatermarkStyleWord(0x1); }},
                    CreateCase{"NetworkWithTheModelsPapers", Port::Network, false, 0, false, nullptr},
                    CreateCase{"NetworkWithAnOutputPaperNotListed", Port::Network, false, 0, true,
                               [](CDevMode& r) { r.SetOutputPaper(DMPAPER_A3); }}),
    [](const testing::TestParamInfo<CreateCase>& info) { return info.param.name; });

// A network printer marks the job for what the user custom file holds: a
// stored user setting applied (settings mode 2 with the id of a setting
// the file holds), or a user's paper as the document's paper, which the
// model's paper list lacks.
TEST(CreateDcPre, NetworkPrinterMarksTheUsersRecords) {
    const std::wstring& printer = NetworkPrinter();
    std::unique_ptr<CData> data(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
    ASSERT_TRUE(data);
    FreshUserFile users(*data);
    std::vector<BYTE> setting(kUserSettingSize, 0);
    int settingId = 0;
    // The id handed back here goes into the first record below, so the setting must be stored
    // before that record is built.
    ASSERT_EQ(data->AddUserSetting(L"Office", L"", setting.data(), &settingId, 0), 1);
    users.AddPaper(L"Postcard", 1, 1000, 1480);
    constexpr short kUserPaper = 768;

    struct Kept {
        size_t offset;
        short value;
    };
    // Adjusts a fresh own record, sends it through the event and expects the merged options plus
    // 0x20. An ASSERT inside a lambda leaves only the lambda, so the second case still runs when
    // the first fails.
    auto marks = [&](const char* name, const std::function<void(std::vector<BYTE>&)>& adjust,
                     std::initializer_list<Kept> kept) {
        SCOPED_TRACE(name);
        std::vector<BYTE> given = OwnRecord(printer);
        adjust(given);
        auto* dm = reinterpret_cast<DEVMODEW*>(given.data());
        const Created created = CreateDc(printer, dm);
        ASSERT_EQ(created.answer, DOCUMENTEVENT_SUCCESS);
        const std::vector<BYTE> merged = Merged(printer, dm);
        // Checks that the merge has not replaced the values under test. If it put a listed paper
        // in place of the user's, for instance, the mark would no longer be tested for the reason
        // the case names.
        for (const Kept& k : kept)
            ASSERT_EQ(PeekAt<short>(merged, k.offset), k.value) << "the merge keeps byte " << k.offset;
        EXPECT_EQ(PeekAt<DWORD>(created.record, kJobOptions), PeekAt<DWORD>(merged, kJobOptions) | 0x20);
    };
    marks("a stored user setting", [&](std::vector<BYTE>& r) {
        PokeAt<short>(r, 452, 2);
        PokeAt<DWORD>(r, 956, static_cast<DWORD>(settingId));  // the id of the setting applied
    }, {{452, 2}});
    // Fitted to A4, which the list has: only the document's paper is not.
    marks("a user's paper fitted to A4", [&](std::vector<BYTE>& r) {
        // dmPaperSize counts only when dmFields has its bit, so the bit is added while the other
        // fields stay flagged as they were.
        PokeAt<DWORD>(r, offsetof(DEVMODEW, dmFields), PeekAt<DWORD>(r, offsetof(DEVMODEW, dmFields)) | DM_PAPERSIZE);
        PokeAt<short>(r, offsetof(DEVMODEW, dmPaperSize), kUserPaper);
        PokeAt<DWORD>(r, 888, 0x7);  // fitted to an output paper of its own
        PokeAt<short>(r, 778, DMPAPER_A4);
    }, {{offsetof(DEVMODEW, dmPaperSize), kUserPaper}, {778, DMPAPER_A4}});
}

TEST(CreateDcPre, WithoutARecordTheModelsOwn) {
    const Created created = CreateDc(LocalPrinter(), nullptr);
    ASSERT_EQ(created.answer, DOCUMENTEVENT_SUCCESS);
    std::vector<BYTE> expected = Merged(LocalPrinter(), nullptr), got = created.record;
    ClearPastNames(expected);
    ClearPastNames(got);
    EXPECT_EQ(got, expected);
}

// For this event the input is the address of a pointer to the record, where creation passes a
// DOCEVENT_CREATEDCPRE structure. The landscape orientation in the answer shows that the pointer
// was followed.
TEST(CreateDcPre, ResetDcTakesThePointedRecord) {
    std::vector<BYTE> given = ForeignRecord(220);
    DEVMODEW* pointer = reinterpret_cast<DEVMODEW*>(given.data());
    DEVMODEW* block = nullptr;
    ASSERT_EQ(Events().document(HandleOf(LocalPrinter()), nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof pointer,
                                &pointer, sizeof block, &block),
              DOCUMENTEVENT_SUCCESS);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->dmOrientation, DMORIENT_LANDSCAPE);
    // The block from the PRE event is handed over for release, so nothing may read it after this
    // call.
    EXPECT_EQ(Events().document(HandleOf(LocalPrinter()), nullptr, DOCUMENTEVENT_RESETDCPOST, sizeof block, &block,
                                0, nullptr),
              DOCUMENTEVENT_SUCCESS);
}

TEST(DocumentEvents, BadCallsAndOtherEscapes) {
    HANDLE printer = HandleOf(LocalPrinter());
    // The names and the record are all null, so the failures below cannot come from the content of
    // a record.
    DOCEVENT_CREATEDCPRE pre = {nullptr, nullptr, nullptr, FALSE};
    DEVMODEW* block = nullptr;
    // No room for the record's address.
    EXPECT_EQ(Events().document(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 2, &block),
              DOCUMENTEVENT_FAILURE);
    EXPECT_EQ(Events().document(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof block, nullptr),
              DOCUMENTEVENT_FAILURE);
    // The call with too little room had this variable's address and must not have written to it.
    EXPECT_EQ(block, nullptr);
    // A printer that cannot be opened has no settings object.
    EXPECT_EQ(Events().document(nullptr, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof block, &block),
              DOCUMENTEVENT_FAILURE);
    // Without a printer the start of a document answers UNSUPPORTED, while its end still answers
    // SUCCESS.
    EXPECT_EQ(Events().document(nullptr, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_UNSUPPORTED);
    EXPECT_EQ(Events().document(nullptr, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    // A POST event without a record frees nothing.
    EXPECT_EQ(Events().document(printer, nullptr, DOCUMENTEVENT_CREATEDCPOST, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    // Besides the events the driver leaves alone, 0 and 99 stand for numbers that are no event at
    // all.
    for (int escape : {DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ABORTDOC, DOCUMENTEVENT_DELETEDC,
                       DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_ENDDOCPOST, DOCUMENTEVENT_QUERYFILTER, 0, 99})
        EXPECT_EQ(Events().document(printer, nullptr, escape, 0, nullptr, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED)
            << escape;
}

// An entry counts when it begins with exactly "WSD-", in capitals, at the start of the list or
// straight after a comma. "USB001, WSD-1" fails because of the space, "LPT1:,,WSD-" passes over
// its empty entry, and a bare "WSD" lacks the hyphen. With a count of 8 the list "USB001,WSD-1" is
// read only as far as its W, so no prefix is complete.
TEST(DocumentEvents, WsdPortsAreTheirOwnPrefix) {
    struct Case {
        const wchar_t* ports;
        bool wsd;
    } cases[] = {{L"WSD-1234", true},        {L"USB001,WSD-ab", true}, {L"wsd-1234", false}, {L"USB001, WSD-1", false},
                 {L"WSD", false},            {L"", false},             {L"WSD-", true},       {L"LPT1:,,WSD-", true},
                 {L"NE01:,xWSD-1", false}};
    // 64 is more than the length of each list here, so these cases end at the terminator and not
    // at the count.
    for (const Case& c : cases) EXPECT_EQ(HasWsdPort(c.ports, 64), c.wsd) << Utf8(c.ports);
    // The count bounds the read.
    EXPECT_FALSE(HasWsdPort(L"USB001,WSD-1", 8));
    EXPECT_FALSE(HasWsdPort(nullptr, 10));
}

// The user's temporary folder is recorded for the printer at the start of
// a document.
TEST(DocumentEvents, StartDocRecordsTheTemporaryFolders) {
    const std::wstring& printer = LocalPrinter();
    std::unique_ptr<CData> data(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
    ASSERT_TRUE(data);
    // Removed first, so that a value found afterwards can only have come from the event.
    DeleteItem(*data, kRegTempFilePathUser);
    const wchar_t* stale = L"C:\\stale\\";
    // Registry string sizes are in bytes and include the terminator: the 9 characters of the path
    // give (9 + 1) * 2 = 20.
    SetPrinterItem(data.get(), kRegTempFilePath, REG_SZ, stale, static_cast<DWORD>((wcslen(stale) + 1) * 2));
    ASSERT_EQ(Events().document(HandleOf(printer), nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    auto item = [&](RegValueId id) {
        wchar_t text[MAX_PATH] = {};
        // One character is held back from the size, so the zeroed buffer stays terminated even if
        // the stored text has no terminator of its own.
        DWORD size = sizeof text - sizeof(wchar_t);
        return GetPrinterItem(data.get(), id, text, &size) ? std::wstring(text) : std::wstring(L"(none)");
    };
    EXPECT_EQ(item(kRegTempFilePathUser), TempFolder());
    EXPECT_EQ(item(kRegTempFilePath), stale) << "an existing folder item is kept";
}

// The start of a document deletes the registry broker's audit file where
// the browser's protected mode keeps its virtualised copy: the internet
// cache's "virtualized" folder, then the common application-data folder
// with its drive's colon left out.
TEST(DocumentEvents, StartDocDeletesTheVirtualizedAuditFile) {
    wchar_t cache[MAX_PATH] = {}, common[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, cache)));
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common)));
    // The path below takes the drive letter from index 0 and the rest from index 2, so
    // "C:\ProgramData" becomes "C\ProgramData" under the virtualized folder. That only works for a
    // path that starts with a drive.
    ASSERT_EQ(common[1], L':');
    const std::wstring folder = std::wstring(cache) + L"\\virtualized\\" + common[0] + (common + 2) + L"\\VEXOR\\PRINTER";
    // Creates the missing parent folders too. A folder left by an earlier run is as good as a new
    // one.
    const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ASSERT_TRUE(created == ERROR_SUCCESS || created == ERROR_ALREADY_EXISTS) << created;
    const std::wstring file = folder + L"\\QZKAPA01.AUD";
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    // The handle was opened without sharing, so the event could not delete the file while it
    // stayed open.
    CloseHandle(made);
    ASSERT_EQ(Events().document(HandleOf(LocalPrinter()), nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "the audit file is gone";
}

// ------------------------------------------------------------ the job's programs

class StartDocPost : public testing::Test {
protected:
    void SetUp() override { Use(LocalPrinter()); }
    // Sets the printer name, record, driver folder and data file together, so the expected command
    // lines match the printer in use. A test may call it again after SetUp() to move to another
    // model.
    void Use(const std::wstring& name) {
        printerName = name;
        const std::wstring& printer = printerName;
        record = OwnRecord(printer);
        folder = DriverFolderOf(HandleOf(printer));
        wchar_t dataFile[MAX_PATH];
        ASSERT_TRUE(QueryDriverDataFile(HandleOf(printer), dataFile));
        dataPath = dataFile;
    }
    // A job of the spooler on a handle whose defaults carry the record.
    DWORD Run(bool preview, bool realJob) {
        // The view writes into the fixture's record, which then becomes the default of the handle
        // opened below. The event gets no record as an argument, only that handle and the job's
        // number.
        CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
        view.ChangeJobOptions(dmflags::job::kPreview, preview ? 1 : 0);
        view.ChangeJobOptions(dmflags::job::kProgressMonitor, 1);
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW defaults = {nullptr, reinterpret_cast<DEVMODEW*>(record.data()), PRINTER_ACCESS_USE};
        EXPECT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printerName.c_str()), &printer, &defaults));
        DOC_INFO_1W document = {const_cast<wchar_t*>(L"event test"), nullptr, const_cast<wchar_t*>(L"RAW")};
        // Without a real job the number is invented and no document is started on the handle.
        DWORD job = realJob ? StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document)) : 987654;
        EXPECT_NE(job, 0u);
        EXPECT_EQ(Events().document(printer, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr),
                  DOCUMENTEVENT_SUCCESS);
        // The document is written and ended only after the event, so the spooler still has the job
        // open while the event handles it.
        if (realJob) {
            DWORD written = 0;
            WritePrinter(printer, const_cast<char*>("job"), 3, &written);
            EndDocPrinter(printer);
        }
        ClosePrinter(printer);
        return job;
    }
    std::vector<BYTE> record;
    std::wstring printerName, folder, dataPath;
};

TEST_F(StartDocPost, StartsThePreviewProgramAndTheJobMonitor) {
    StandinLogCapture log;
    // Both are made before Run(), so that they are in place before either program can start.
    RecorderStart preview(L"QZPREP01"), monitor(L"QZSREP01");
    const DWORD job = Run(true, true);
    ASSERT_TRUE(preview.Wait());
    ASSERT_TRUE(monitor.Wait());
    // The job number follows the name without a separator, and commas divide the rest. For job 12
    // the argument is VEXORPPEXESMNAME12, then the data file, the printer's name, 2 and 0.
    const std::wstring expected = L"\"" + folder + L"QZPREP01.EXE\" VEXORPPEXESMNAME" + std::to_wstring(job) + L"," +
                                  dataPath + L"," + LocalPrinter() + L",2,0";
    EXPECT_EQ(StartedLines(log, "QZPREP01"), std::vector<std::string>{Utf8(expected)});
    const auto lines = StartedLines(log, "QZSREP01");
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the command line open.
    EXPECT_EQ(lines[0].rfind(Utf8(L"\"" + folder + L"QZSREP01.EXE\" /FU \""), 0), 0u) << lines[0];
    const std::string file = "/P \"" + Utf8(LocalPrinter()) + "\"";
    EXPECT_EQ(log.Count({"QZSREP01 file|", file.c_str()}), 1u);
    EXPECT_EQ(log.Count({"QZSREP01 file|", ("/J \"" + std::to_string(job) + "\"").c_str()}), 1u);
    EXPECT_EQ(log.Count({"QZSREP01 file|", "/VXM \"1\""}), 1u);
}

// The command line's last field is 1 for a model with the information
// flag 0x80 at +20 (the no-watermarks model).
TEST_F(StartDocPost, ThePreviewCommandCarriesTheModelsFlag) {
    // Replaces what SetUp() prepared, so the record, folder and data file all belong to the
    // flagged model. The expected line therefore uses printerName and not LocalPrinter().
    Use(EventPrinter(L"Document Events flag 80",
                     {FileKey(L"CfgFileI", L"QZDEMO-no-watermarks.CFG"), FileKey(L"CfgFileI052B", nullptr)}));
    StandinLogCapture log;
    RecorderStart preview(L"QZPREP01"), monitor(L"QZSREP01");
    const DWORD job = Run(true, true);
    ASSERT_TRUE(preview.Wait());
    ASSERT_TRUE(monitor.Wait());
    const std::wstring expected = L"\"" + folder + L"QZPREP01.EXE\" VEXORPPEXESMNAME" + std::to_wstring(job) + L"," +
                                  dataPath + L"," + printerName + L",2,1";
    EXPECT_EQ(StartedLines(log, "QZPREP01"), std::vector<std::string>{Utf8(expected)});
}

TEST_F(StartDocPost, AJobTheSpoolerDoesNotKnowIsMonitoredWithoutPreview) {
    StandinLogCapture log;
    RecorderStart monitor(L"QZSREP01");
    Run(true, false);
    // The monitor's start proves that the event got as far as starting programs, so the missing
    // preview line is a choice and not an early return.
    ASSERT_TRUE(monitor.Wait());
    EXPECT_TRUE(StartedLines(log, "QZPREP01").empty());
    EXPECT_EQ(log.Count({"QZSREP01 file|", "/J \"987654\""}), 1u);
    EXPECT_EQ(log.Count({"QZSREP01 file|", "/VXM \"1\""}), 1u) << "a job that cannot be read counts as monitored";
}

TEST_F(StartDocPost, NoPreviewWhenTheRecordAsksNone) {
    StandinLogCapture log;
    RecorderStart monitor(L"QZSREP01");
    // The job is real here and only the preview option is off, so the option alone accounts for
    // the missing program.
    Run(false, true);
    ASSERT_TRUE(monitor.Wait());
    EXPECT_TRUE(StartedLines(log, "QZPREP01").empty());
}

// ------------------------------------------------------------ end of document

struct EndDocCase {
    const char* name;
    // Null selects the shared local printer.
    const wchar_t* modelFile;
    DWORD stacker, position, temperature, remain, bin;  // after; 7 unchanged
};

class EndDoc : public testing::TestWithParam<EndDocCase> {};

TEST_P(EndDoc, ResetsTheJobItems) {
    const EndDocCase& c = GetParam();
    const std::wstring& printer = c.modelFile != nullptr ? PrinterOf(c.modelFile) : LocalPrinter();
    std::unique_ptr<CData> data(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
    ASSERT_TRUE(data);
    BYTE status[20];
    // A non-zero pattern, so that the zeros expected afterwards can only come from the reset.
    std::memset(status, 0xAA, sizeof status);
    ASSERT_TRUE(SetPrinterItem(data.get(), kRegVqPrnStatus, REG_BINARY, status, sizeof status));
    // 7 differs from both reset values in the table, 0 and 0xFFFFFFFF, so an untouched item is
    // told apart from a reset one.
    const DWORD seven = 7, five = 5;
    for (RegValueId id : {kRegVqStacker, kRegVqPgPos, kRegVqOvTemp, kRegPaperRemain, kRegBinInfo})
        SetPrinterItem(data.get(), id, REG_DWORD, &seven, sizeof seven);
    // This value goes through the port functions instead of the printer items, and into both
    // registry views. It is expected to be 0 afterwards whichever model the case uses.
    data->RegWritePortValue(kRegPpck, &five, sizeof five, kViewBoth);

    EXPECT_EQ(Events().document(HandleOf(printer), nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    // The size is both input and output, so it is set to the buffer's length before the read.
    DWORD size = sizeof status;
    ASSERT_TRUE(GetPrinterItem(data.get(), kRegVqPrnStatus, status, &size));
    EXPECT_EQ(std::vector<BYTE>(status, status + 20), std::vector<BYTE>(20, 0));
    auto item = [&](RegValueId id) {
        DWORD value = 0, bytes = sizeof value;
        // 0xDEAD stands for an item that could not be read. It matches no expected value, so a
        // deleted item fails the test.
        return GetPrinterItem(data.get(), id, &value, &bytes) ? value : 0xDEADu;
    };
    EXPECT_EQ(item(kRegVqStacker), c.stacker);
    EXPECT_EQ(item(kRegVqPgPos), c.position);
    EXPECT_EQ(item(kRegVqOvTemp), c.temperature);
    EXPECT_EQ(item(kRegPaperRemain), c.remain);
    EXPECT_EQ(item(kRegBinInfo), c.bin);
    DWORD ppck = 0xDEAD;
    size = sizeof ppck;
    EXPECT_EQ(data->RegReadPortValue(kRegPpck, &ppck, &size, kViewDefault), ERROR_SUCCESS);
    EXPECT_EQ(ppck, 0u);
}

// Without the flags the five items keep their 7. With them, four become 0xFFFFFFFF and the bin
// information becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Models, EndDoc,
    testing::Values(EndDocCase{"ModelWithoutTheFlags", nullptr, 7, 7, 7, 7, 7},
                    EndDocCase{"ModelWithTheFlags", L"QZDEMO-preprint.CFG", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                               0xFFFFFFFF, 0}),
    [](const testing::TestParamInfo<EndDocCase>& info) { return info.param.name; });

TEST(EndDoc, AMissingStatusItemStaysMissing) {
    const std::wstring& printer = LocalPrinter();
    std::unique_ptr<CData> data(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
    ASSERT_TRUE(data);
    // Another test may have left this item on the shared printer, so it is deleted explicitly.
    DeleteItem(*data, kRegVqPrnStatus);
    EXPECT_EQ(Events().document(HandleOf(printer), nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr),
              DOCUMENTEVENT_SUCCESS);
    BYTE status[20];
    DWORD size = sizeof status;
    // The reset may only overwrite an existing status; writing zeros regardless would create the
    // item and make this read succeed.
    EXPECT_FALSE(GetPrinterItem(data.get(), kRegVqPrnStatus, status, &size));
}

}  // namespace
