// The session's roads without a window: the size queries, the copies of
// DM_COPY and SET_RESULT that never write more than the caller declared, the
// printer's property block, the help caption, the device sheet's header and
// the reasons the sheet functions refuse.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <random>
#include <vector>

#include "SessionSupport.h"
#include "driverentry/PrinterInterface.h"
#include "sheets/HelpLink.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/SettingsSupport.h"

namespace {

// A handle no printer has: what must not be touched fails when it is.
HANDLE const kNoPrinter = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0xBAD0));

// The private bytes start where the record's own dmSize says the public part ends, so this works
// for a public part of 188 bytes as well as for one of 220.
const BYTE* Private(const BYTE* record) { return record + reinterpret_cast<const DEVMODEW*>(record)->dmSize; }

}  // namespace

// The answer 1016 is the public part of 220 bytes and the 796 private ones. The printer handle is
// invalid throughout, so a query that needed the printer would fail instead of answering.
TEST(NoWindow, SizeQueriesAnswerTheRecordsSize) {
    DocumentPropertyHeader header{};
    header.cbSize = sizeof header;
    header.hPrinter = kNoPrinter;
    // The null info selects the road without a window, and the header's mode of 0 makes the call a
    // size query. The size comes back twice, as the result and in cbOut.
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1016);
    EXPECT_EQ(header.cbOut, 1016u);
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);

    // Zeroed and checked after the calls: a mode of 0 writes nothing, even when an output record
    // is passed.
    BYTE out[kRecordBytes] = {};
    EXPECT_EQ(DrvDocumentProperties(nullptr, kNoPrinter, nullptr, reinterpret_cast<DEVMODEW*>(out), nullptr, 0), 1016);
    EXPECT_EQ(DrvDocumentProperties(nullptr, kNoPrinter, nullptr, nullptr, nullptr, DM_COPY), 1016);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, kNoPrinter, nullptr, nullptr, nullptr), 1016);
    for (BYTE b : out) ASSERT_EQ(b, 0);

    // A mode without an output record answers the declared size.
    header.fMode = DM_COPY;
    // A number unlike the real size, so that 77 coming back shows it was taken from the header and
    // not worked out.
    header.cbOut = 77;
    EXPECT_EQ(DocumentPropertiesNoUi(&header), 77);
    // A printer the session cannot be made for.
    header.pdmOut = reinterpret_cast<DEVMODEW*>(out);
    // With an output record there is something to copy, so a session is needed and the invalid
    // printer now matters.
    EXPECT_EQ(DocumentPropertiesNoUi(&header), -1);
}

// Each row feeds a record with certain declared sizes and expects the smaller of the caller's and
// the driver's in the output: 2000 private bytes come back as 796, but 100 stay 100. The contents
// are compared with the driver's own record, taken once at the start.
TEST(NoWindow, CopyGivesTheSmallerRecordsHeader) {
    const std::vector<BYTE> own = DriverRecord(Handle());
    const struct {
        const char* name;
        WORD inSize, inExtra;  // 0, 0: no input record
        WORD outSize, outExtra;
        bool foreign = false;  // of another driver: its name, version and private bytes
    } cases[] = {
        {"the driver's own record", 220, 796, 220, 796},
        {"fewer private bytes", 220, 100, 220, 100},
        {"no private bytes", 220, 0, 220, 0},
        {"a smaller public part", 188, 796, 188, 796},
        {"more private bytes than the driver's", 220, 2000, 220, 796},
        {"no input record", 0, 0, 220, 796},
        {"another driver's record", 220, 40, 220, 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> in(own);
        // Larger than the largest input declared below, 220 + 2000 = 2220 bytes, with zeros after
        // the record.
        in.resize(4096, 0);
        if (c.inSize) {
            // The caller's record: the driver's own cut to the sizes it declares.
            std::vector<BYTE> cut(own.begin(), own.begin() + 220);
            // The public part is cut before the private bytes are appended, so that they begin
            // right at the declared dmSize: at byte 188 in the shorter record, not at 220.
            cut.resize(c.inSize);
            // At most 796 bytes are taken, as the driver's record ends there. A row that declares
            // 2000 gets the other 1204 as zeros from the resize that follows.
            cut.insert(cut.end(), own.begin() + 220, own.begin() + 220 + (c.inExtra < 796 ? c.inExtra : 796));
            cut.resize(static_cast<size_t>(c.inSize) + c.inExtra, 0);
            std::memcpy(in.data(), cut.data(), cut.size());
            auto* record = reinterpret_cast<DEVMODEW*>(in.data());
            // The copied bytes still carry the driver's 220 and 796, so the declared sizes are set
            // after the copy.
            record->dmSize = c.inSize;
            record->dmDriverExtra = c.inExtra;
            if (c.foreign) {
                // Name, version and private bytes all differ from the driver's, yet the checks
                // below are the same for this row: the output must carry the driver's name and
                // version and none of the 0x5A bytes.
                wcscpy(record->dmDeviceName, L"Another driver");
                record->dmDriverVersion = 0x0107;
                std::memset(in.data() + c.inSize, 0x5A, c.inExtra);
            }
        }
        // Exactly as large as the expected record, 984 bytes for the row with 188 + 796, although
        // the driver's own record takes 1016.
        GuardedBuffer out(static_cast<size_t>(c.outSize) + c.outExtra);
        ASSERT_NE(out.data(), nullptr);
        EXPECT_EQ(DrvDocumentProperties(nullptr, Handle(), const_cast<wchar_t*>(Printer().c_str()), out.record(),
                                        c.inSize ? reinterpret_cast<DEVMODEW*>(in.data()) : nullptr, DM_COPY),
                  IDOK);
        EXPECT_EQ(out.record()->dmSize, c.outSize);
        EXPECT_EQ(out.record()->dmDriverExtra, c.outExtra);
        EXPECT_EQ(out.record()->dmDriverVersion, reinterpret_cast<const DEVMODEW*>(own.data())->dmDriverVersion);
        EXPECT_STREQ(out.record()->dmDeviceName, reinterpret_cast<const DEVMODEW*>(own.data())->dmDeviceName);
        // The private bytes are the session's, as many as the caller keeps.
        EXPECT_EQ(std::memcmp(Private(out.data()), Private(own.data()), c.outExtra), 0);
    }
}

// One session serves all rows and is passed in through UserData, where the sheet function looks
// for it. For each row the whole expected buffer is built: fill bytes, then the part copied from
// the session's record, then the sizes that belong to the caller. Comparing every byte shows both
// a copy that is too short and one that is too long.
TEST(NoWindow, SetResultCopiesNoMoreThanTheCallerDeclared) {
    SheetSession* session = CreateSheetSession(Handle(), nullptr, 2);
    ASSERT_NE(session, nullptr);
    // Points into the session, so it is valid only until DestroySheetSession at the end of the
    // test.
    const BYTE* own = session->devMode;
    constexpr BYTE kFill = 0xA5;
    const struct {
        const char* name;
        LRESULT result;
        // A cbOut other than 0 limits the copy. With 0 the limit is the sum of the sizes in the
        // caller's record, 220 + 100 = 320, and a record that declares nothing gets all 1016
        // bytes.
        DWORD mode, cbOut;
        WORD declaredSize, declaredExtra;  // the caller's record header, for cbOut 0
        size_t buffer, copied;
        int byte70 = -1;  // the caller's byte 70 afterwards, when not its own
    } cases[] = {
        {"cancel", CPSUI_CANCEL, DM_COPY, 1016, 0, 0, 1016, 0},
        {"a mode that asks for no copy", CPSUI_OK, DM_PROMPT, 1016, 0, 0, 1016, 0},
        {"the whole record", CPSUI_OK, DM_COPY, 1016, 0, 0, 1016, 1016},
        {"an update", CPSUI_OK, DM_UPDATE, 1016, 0, 0, 1016, 1016},
        {"a smaller buffer", CPSUI_OK, DM_COPY, 500, 0, 0, 500, 500},
        {"a larger buffer", CPSUI_OK, DM_COPY, 4000, 0, 0, 4000, 1016},
        {"no size: the record's own", CPSUI_OK, DM_COPY, 0, 220, 796, 1016, 1016},
        {"no size: fewer private bytes", CPSUI_OK, DM_COPY, 0, 220, 100, 320, 320},
        {"no size: more than the driver's", CPSUI_OK, DM_COPY, 0, 220, 3000, 3220, 1016},
        {"no size: a blank record", CPSUI_OK, DM_COPY, 0, 0, 0, 1016, 1016},
        // Records shorter than the public header: the size is the caller's
        // again; dmDriverExtra (bytes 70-71) is put back only when the
        // record holds it whole, so a 71-byte record keeps the session's
        // byte 70, the low byte of its 796.
        {"no size: a record of 70 bytes", CPSUI_OK, DM_COPY, 0, 70, 0, 72, 70},
        {"no size: a record of 71 bytes", CPSUI_OK, DM_COPY, 0, 71, 0, 72, 71, 796 & 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer out(c.buffer, kFill);
        ASSERT_NE(out.data(), nullptr);
        // With a cbOut the sizes in the buffer stay as fill bytes, so those rows can only pass
        // when the limit comes from cbOut.
        if (c.cbOut == 0) {
            // The two sizes occupy bytes 68 to 71. That is why the records of 70 and 71 declared
            // bytes still have a buffer of 72: the test itself writes both fields.
            out.record()->dmSize = c.declaredSize;
            out.record()->dmDriverExtra = c.declaredExtra;
        }
        DocumentPropertyHeader header{};
        header.cbSize = sizeof header;
        header.hPrinter = Handle();
        header.pdmOut = out.record();
        header.cbOut = c.cbOut;
        header.fMode = c.mode;
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        info.lParamInit = reinterpret_cast<LPARAM>(&header);
        info.UserData = reinterpret_cast<ULONG_PTR>(session);
        SETRESULT_INFO result{};
        result.cbSize = sizeof result;
        result.Result = c.result;
        // The call answers 1 in each row, a cancelled sheet and a mode without copy included; only
        // the buffer tells them apart.
        EXPECT_EQ(DrvDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&result)), 1);
        const std::vector<BYTE> bytes = out.bytes();
        std::vector<BYTE> expected(bytes.size(), kFill);
        std::memcpy(expected.data(), own, c.copied);
        // The blank record is left out: it declared no sizes of its own, so the session's 220 and
        // 796 remain in it.
        if (c.cbOut == 0 && c.declaredSize != 0) {
            // The caller's sizes stay.
            reinterpret_cast<DEVMODEW*>(expected.data())->dmSize = c.declaredSize;
            reinterpret_cast<DEVMODEW*>(expected.data())->dmDriverExtra = c.declaredExtra;
        }
        // 796 is 0x031C, so byte 70 becomes 0x1C, while byte 71 lies beyond the 71 copied bytes
        // and keeps the caller's 0.
        if (c.byte70 >= 0) expected[70] = static_cast<BYTE>(c.byte70);
        EXPECT_TRUE(bytes == expected);
        if (c.cbOut == 0 && c.declaredSize != 0) {
            EXPECT_EQ(out.record()->dmSize, c.declaredSize);
        }
    }
    // Without an output record there is nothing to copy to.
    DocumentPropertyHeader header{};
    header.fMode = DM_COPY;
    PROPSHEETUI_INFO info{};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.UserData = reinterpret_cast<ULONG_PTR>(session);
    SETRESULT_INFO ok{};
    ok.cbSize = sizeof ok;
    ok.Result = CPSUI_OK;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&ok)), 1);
    DestroySheetSession(session);
}

// A new session takes its block from the printer's stored value or, when that does not qualify,
// starts a fresh one. Each row stores a value, creates a session and compares the block with one
// of the two.
TEST(NoWindow, PropertyBlockOfTheRightVersionOnly) {
    const std::wstring& printer = Printer();
    Settings settings = SettingsFor(kBase);
    const DWORD sources = static_cast<DWORD>(settings->GetSourceList(nullptr));
    // The fresh block is zero but for the version in the first two bytes, low byte first (1312 is
    // 0x0520, so 0x20, 0x05), and the result of GetSourceList at byte 4.
    std::vector<BYTE> fresh(kPropertyBlockBytes, 0);
    fresh[0] = 1312 & 0xFF;
    fresh[1] = 1312 >> 8;
    std::memcpy(fresh.data() + 4, &sources, sizeof sources);

    // The filler changes from byte to byte, so a block copied from the wrong offset would not
    // match. The version goes over the first two bytes only when the value has room for it.
    auto block = [](WORD version, size_t size) {
        std::vector<BYTE> value(size);
        for (size_t i = 0; i < size; ++i) value[i] = static_cast<BYTE>(i * 7 + 3);
        if (size >= 2) std::memcpy(value.data(), &version, sizeof version);
        return value;
    };
    const struct {
        const char* name;
        // Tells a value that is absent from one that is stored with no bytes; both lead to the
        // fresh block.
        bool stored;
        std::vector<BYTE> value;
        bool taken;
    } cases[] = {
        {"none", false, {}, false},
        {"version 1312", true, block(1312, 88), true},
        {"version 1311", true, block(1311, 88), false},
        {"shorter than the block", true, block(1312, 40), false},
        {"longer than the block", true, block(1312, 200), true},
        {"one byte", true, block(0, 1), false},
        {"empty", true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row stored, without which the rows would depend on their order.
        RemovePrinterDataValue(printer, L"VXProperty");
        if (c.stored) SetPrinterDataValue(Handle(), L"VXProperty", REG_BINARY, c.value.data(), static_cast<DWORD>(c.value.size()));
        SheetSession* session = CreateSheetSession(Handle(), nullptr, 1);
        ASSERT_NE(session, nullptr);
        const std::vector<BYTE> got(session->propertyBlock, session->propertyBlock + kPropertyBlockBytes);
        // The rows marked as taken hold at least 88 bytes, so the slice stays within the value; of
        // the 200 bytes only the first 88 are expected.
        if (c.taken)
            EXPECT_TRUE(got == std::vector<BYTE>(c.value.begin(), c.value.begin() + kPropertyBlockBytes));
        else
            EXPECT_TRUE(got == fresh);
        DestroySheetSession(session);
    }
    RemovePrinterDataValue(printer, L"VXProperty");
}

// Random values of the printer's block, of any length and content: the
// block is taken exactly when it is long enough and of its version, and
// then only its first 88 bytes.
TEST(NoWindow, PropertyBlockFuzz) {
    // The fixed seed gives the same values on every run, so a failing round can be repeated.
    std::mt19937 random(1312);
    for (int round = 0; round < 150; ++round) {
        std::vector<BYTE> value(random() % 300);
        for (BYTE& b : value) b = static_cast<BYTE>(random());
        // Random bytes would hit the version only about once in 65536 values, so about half of the
        // values get it written in; otherwise the accepting branch would hardly run.
        if (value.size() >= 2 && random() % 2) {
            value[0] = 1312 & 0xFF;
            value[1] = 1312 >> 8;
        }
        SetPrinterDataValue(Handle(), L"VXProperty", REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
        // The 16 extra bytes keep their 0xEE unless the read goes past the block. They are checked
        // in refused rounds too.
        BYTE block[kPropertyBlockBytes + 16];
        std::memset(block, 0xEE, sizeof block);
        const bool taken = ReadPropertyBlock(Handle(), block);
        // The length is tested first, so the two version bytes are read only from a value that has
        // them.
        const bool valid = value.size() >= kPropertyBlockBytes && value[0] == (1312 & 0xFF) && value[1] == (1312 >> 8);
        ASSERT_EQ(taken, valid) << round << " of " << value.size() << " bytes";
        if (taken) {
            EXPECT_EQ(std::memcmp(block, value.data(), kPropertyBlockBytes), 0);
        }
        for (size_t i = kPropertyBlockBytes; i < sizeof block; ++i) ASSERT_EQ(block[i], 0xEE) << "written past the block";
    }
    RemovePrinterDataValue(Printer(), L"VXProperty");
}

// The number before .LNG in LangIDI is compared with the user's language. The same language, or
// its neutral form, gives the driver's own caption; another language or sublanguage, or an empty
// value, gives "&Help".
TEST(NoWindow, HelpCaptionByTheDriversLanguage) {
    ScratchFolder scratch;
    // The rows are built from the language of the machine that runs the test. For a user with 1031
    // (0x0407) the neutral form is 7 and the other sublanguage is 2055 (0x0807).
    const LANGID user = GetUserDefaultLangID();
    // A German user gets French here, so that the other language never coincides with the user's.
    const WORD other = PRIMARYLANGID(user) == LANG_GERMAN ? LANG_FRENCH : LANG_GERMAN;
    const WORD otherSub = SUBLANGID(user) == SUBLANG_DEFAULT ? SUBLANG_SYS_DEFAULT : SUBLANG_DEFAULT;
    const std::wstring own = L"\uFF8D\uFF99\uFF8C\uFF9F(&W)";
    const struct {
        const char* name;
        std::wstring value;
        const wchar_t* caption;
    } cases[] = {
        {"the user's language", std::to_wstring(user) + L".LNG", own.c_str()},
        {"the user's language, neutral", std::to_wstring(MAKELANGID(PRIMARYLANGID(user), 0)) + L".LNG", own.c_str()},
        {"another sublanguage", std::to_wstring(MAKELANGID(PRIMARYLANGID(user), otherSub)) + L".LNG", L"&Help"},
        {"another language", std::to_wstring(MAKELANGID(other, SUBLANG_DEFAULT)) + L".LNG", L"&Help"},
        {"a folder before the file", L"lang\\" + std::to_wstring(user) + L".LNG", own.c_str()},
        {"no value", L"", L"&Help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring file = scratch.File(L"driver.vif");
        WriteTextFile(file, L"[User Mode Printer Driver Information]\r\nLangIDI=" + c.value + L"\r\n");
        EXPECT_EQ(std::wstring(HelpCaptionFor(file.c_str())), c.caption);
    }
    // No file at all is not the same as a file with an empty value: a null path, and a printer
    // whose file cannot be found, give the driver's own caption.
    EXPECT_EQ(std::wstring(HelpCaptionFor(nullptr)), own);
    EXPECT_EQ(std::wstring(ChooseHelpCaption(kNoPrinter)), own);
}

// BuildDeviceHeader learns whether settings may be changed by writing a value to the printer.
// Success leaves VXPermission as a DWORD of 1 and the flags at 0; failure sets
// kDeviceNoPermission. The value is removed first, so that what is read back comes from this call.
TEST(NoWindow, DeviceHeaderWritesThePermission) {
    RemovePrinterDataValue(Printer(), L"VXPermission");
    DevicePropertyHeader header;
    BuildDeviceHeader(Handle(), &header);
    EXPECT_EQ(header.cbSize, 24);
    EXPECT_EQ(header.Flags, 0);
    EXPECT_EQ(header.hPrinter, Handle());
    EXPECT_EQ(header.pszPrinterName, nullptr);
    DWORD type = 0, value = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(Handle(), const_cast<wchar_t*>(L"VXPermission"), &type, reinterpret_cast<BYTE*>(&value),
                              sizeof value, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 1u);
    // A refused write: the settings may not be changed.
    BuildDeviceHeader(kNoPrinter, &header);
    EXPECT_EQ(header.Flags, kDeviceNoPermission);
    RemovePrinterDataValue(Printer(), L"VXPermission");
}

// Both sheet functions get the same calls, with one info structure reused, so the fields set in
// one step are still there in the next.
TEST(NoWindow, ReasonsTheSheetFunctionsRefuse) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    PROPSHEETUI_INFO_HEADER sheet{};
    sheet.cbSize = sizeof sheet;
    for (auto function : {DrvDocumentPropertySheets, DrvDevicePropertySheets}) {
        // Not among the reasons the platform defines.
        info.Reason = 7;
        EXPECT_EQ(function(&info, 0), -1);
        // The reason is known, but the call has nowhere to put its answer; with a header to fill,
        // the same reason succeeds.
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        EXPECT_EQ(function(&info, 0), -1);
        EXPECT_EQ(function(&info, reinterpret_cast<LPARAM>(&sheet)), 1);
        EXPECT_EQ(sheet.hInst, DriverModuleHandle());
        EXPECT_EQ(sheet.IconID, 0u);
        // A destroy without a session has nothing to free.
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        info.UserData = 0;
        EXPECT_EQ(function(&info, 0), 1);
        // The init fails for want of a header, and UserData must stay 0 so that no later call
        // takes it for a session.
        info.Reason = PROPSHEETUI_REASON_INIT;
        info.lParamInit = 0;
        EXPECT_EQ(function(&info, 0), -1);
        EXPECT_EQ(info.UserData, 0u);
    }
    EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
    // The device sheet's session needs the printer's driver.
    DevicePropertyHeader device{};
    device.cbSize = sizeof device;
    device.hPrinter = kNoPrinter;
    // The reason is still INIT from the loop, so the next call tries to create a session for the
    // invalid printer.
    info.lParamInit = reinterpret_cast<LPARAM>(&device);
    // Cleared so that the error read afterwards is one set by this call.
    SetLastError(0);
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    // The device sheet's title is the printer's name from its header.
    device.pszPrinterName = const_cast<wchar_t*>(L"QZ title");
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(DrvDevicePropertySheets(&info, reinterpret_cast<LPARAM>(&sheet)), 1);
    // Compares addresses, not text: the title is the caller's own string, which must therefore
    // live as long as the title is used.
    EXPECT_EQ(sheet.pTitle, device.pszPrinterName);
}
