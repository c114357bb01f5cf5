// Job attributes, the print query, the colour-profile query and the
// library's initialisation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EntrySupport.h"
#include "tests/common/SettingsSupport.h"

// The driver library's own entry point, built into this test as well.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// The default record with three copies and, when asked, the reverse page
// order (option flag 128 at byte 456).
std::vector<BYTE> RecordWith(short copies, bool reverse) {
    std::vector<BYTE> record = ModelDefaultRecord(DemoPrinter());
    PokeAt<short>(record, 86, copies);
    PokeAt<DWORD>(record, 456, PeekAt<DWORD>(record, 456) | (reverse ? 128u : 0u));
    return record;
}

TEST(JobAttributes, FromTheMergedRecord) {
    for (bool reverse : {false, true})
        for (DWORD level : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "level " << level << (reverse ? ", reverse" : ""));
            std::vector<BYTE> record = RecordWith(3, reverse);
            JobAttributes2 attributes;
            std::memset(&attributes, 0xEE, sizeof attributes);
            ASSERT_EQ(Driver().jobAttributes(HandleOf(DemoPrinter()), reinterpret_cast<DEVMODEW*>(record.data()),
                                             level, reinterpret_cast<BYTE*>(&attributes)),
                      TRUE);
            EXPECT_EQ(attributes.common.dwJobNumberOfPagesPerSide, 1u);
            EXPECT_EQ(attributes.common.dwDrvNumberOfPagesPerSide, 1u);
            EXPECT_EQ(attributes.common.dwNupBorderFlags, kNoBorderPrint);
            EXPECT_EQ(attributes.common.dwJobPageOrderFlags, reverse ? kReversePrint : 0u);
            EXPECT_EQ(attributes.common.dwDrvPageOrderFlags, reverse ? kReversePrint : 0u);
            EXPECT_EQ(attributes.common.dwJobNumberOfCopies, 3u);
            EXPECT_EQ(attributes.common.dwDrvNumberOfCopies, 3u);
            EXPECT_EQ(attributes.dwColorOptimization, level == 2 ? 0u : 0xEEEEEEEEu) << "level 1 has no such field";
        }
}

// Records of every public size and private length, ending where a read
// past them faults: copies are taken only where the size covers them, and
// the capabilities still answer.
TEST(JobAttributes, RecordsOfEverySize) {
    for (WORD size : {76, 86, 88, 156, 188, 220})
        for (WORD extra : {0, 8, 796, 1200}) {
            SCOPED_TRACE(testing::Message() << "dmSize " << size << ", dmDriverExtra " << extra);
            GuardedBuffer buffer(size + extra, 0x5A);
            std::memset(buffer.data(), 0, size);
            DEVMODEW* record = buffer.record();
            record->dmSpecVersion = 0x401;
            record->dmDriverVersion = 0x520;
            record->dmSize = size;
            record->dmDriverExtra = extra;
            record->dmFields = DM_COPIES;
            if (size >= 88) record->dmCopies = 2;
            JobAttributes2 attributes{};
            ASSERT_EQ(Driver().jobAttributes(HandleOf(DemoPrinter()), record, 2, reinterpret_cast<BYTE*>(&attributes)),
                      TRUE);
            EXPECT_EQ(attributes.common.dwJobNumberOfCopies, size >= 88 ? 2u : 1u);
            EXPECT_EQ(Driver().capabilities(HandleOf(DemoPrinter()), nullptr, DC_PAPERS, nullptr, record), 5u);
        }
}

TEST(JobAttributes, Refused) {
    std::vector<BYTE> record = RecordWith(1, false);
    auto* devMode = reinterpret_cast<DEVMODEW*>(record.data());
    JobAttributes2 attributes{};
    auto* out = reinterpret_cast<BYTE*>(&attributes);
    HANDLE demo = HandleOf(DemoPrinter());
    EXPECT_EQ(Driver().jobAttributes(demo, devMode, 3, out), FALSE);
    EXPECT_EQ(Driver().jobAttributes(demo, devMode, 0, out), FALSE);
    EXPECT_EQ(Driver().jobAttributes(demo, nullptr, 1, out), FALSE);
    EXPECT_EQ(Driver().jobAttributes(demo, devMode, 1, nullptr), FALSE);
    EXPECT_EQ(Driver().jobAttributes(nullptr, devMode, 1, out), FALSE);
}

TEST(SmallExports, AnswersOfTheirOwn) {
    DevQueryPrintInfo query{sizeof(DevQueryPrintInfo), 1, HandleOf(DemoPrinter()), nullptr, nullptr, 0, 0};
    EXPECT_EQ(Driver().queryPrint(&query), TRUE);
    ULONG size = 0;
    FLONG flags = 0;
    EXPECT_EQ(Driver().colorProfile(HandleOf(DemoPrinter()), nullptr, 0, nullptr, &size, &flags), FALSE);
    EXPECT_EQ(Driver().initialize(Driver().module.get(), DLL_PROCESS_ATTACH), TRUE);
}

// The library's entry point keeps the module handle whoever loads the
// library, and DllInitialize keeps it when the print subsystem calls it;
// only a process attach stores it.
TEST(SmallExports, InitialisationKeepsTheModuleHandle) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    HINSTANCE other = GetModuleHandleW(L"kernel32.dll");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(DllMain(self, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(DriverModuleHandle(), nullptr);
    EXPECT_EQ(DllMain(other, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(DriverModuleHandle(), other) << "the entry point";
    EXPECT_EQ(DllInitialize(self, DLL_THREAD_ATTACH), TRUE);
    EXPECT_EQ(DriverModuleHandle(), other);
    EXPECT_EQ(DllInitialize(self, DLL_PROCESS_ATTACH), TRUE);
    EXPECT_EQ(DriverModuleHandle(), self) << "DllInitialize";
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr), TRUE);
    EXPECT_EQ(DllInitialize(nullptr, DLL_PROCESS_DETACH), TRUE);
    EXPECT_EQ(DriverModuleHandle(), self);
}

}  // namespace
