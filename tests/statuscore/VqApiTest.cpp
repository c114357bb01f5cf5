// The communication-library binding against the simulated printer: one load
// per process, channel listing, selection and opening, the caches, and what
// a failing or faulting library gives.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "statuscore/BaseInfo.h"
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "VqApiTestSupport.h"
#include "statuscore/VqApi.h"

namespace {

using namespace ConfigPrinter;

// Nests two holders and follows the log. The library loads and initialises with the first, stays
// while either is left, and is released and unloaded once with the last.
TEST_F(VqApiTest, TwoHoldersLoadAndInitialiseTheLibraryOnce) {
    UseLibrary(kVqLibrary);
    Script(kTwoPrinters);
    {
        CVqApi first;
        EXPECT_TRUE(first.IsEnable());
        {
            CVqApi second;
            EXPECT_TRUE(second.IsEnable());
            EXPECT_EQ(VqApiBase().GetUseCount(), 2);
            // The base has this entry for itself; holders get null in its place, while VQSend is
            // passed on to them.
            EXPECT_EQ(second.Entries().VQGetAvailableChannel, nullptr) << "asked through the base only";
            EXPECT_NE(second.Entries().VQSend, nullptr);
        }
        EXPECT_TRUE(first.IsEnable()) << "the first holder keeps it";
        EXPECT_EQ(Count("library unloaded"), 0);
    }
    // With both holders gone the base is back at its empty state: not enabled, no module, and -1
    // for the handle.
    EXPECT_FALSE(VqApiBase().IsEnable());
    EXPECT_EQ(VqApiBase().GetModule(), nullptr);
    EXPECT_EQ(VqApiBase().GetVqApiHandle(), -1);
    EXPECT_EQ(Count(" library loaded"), 1);
    EXPECT_EQ(Count(" VQInitialize "), 1);
    EXPECT_EQ(Count(" VQRelease "), 1);
    EXPECT_EQ(Count(" library unloaded"), 1);
    // Every line of the log carries this library's name, so no other library wrote to it.
    EXPECT_EQ(Count(kVqLogName), static_cast<int>(Log().Lines().size()));

    // The log is not cleared in between, so the second load brings the count to 2.
    CVqApi again;
    EXPECT_TRUE(again.IsEnable()) << "the next holder loads it anew";
    EXPECT_EQ(Count(" library loaded"), 2);
}

// Runs one holder and one channel object for each driver value, and tells from the log which
// library was loaded and whether it was initialised.
TEST_F(VqApiTest, TheDriverValueNamesTheLibraryElseVQAPIDLL) {
    Script(kTwoPrinters);
    // Kept as named strings because the table below stores pointers into them.
    const std::string kLoaded = std::string(kVqLogName) + " library loaded";
    const std::string kPartialLoaded = std::string(kVqPartialLogName) + " library loaded";
    struct Case {
        const char* name;
        std::wstring value;
        // The fallback serves a file that is missing or not named. In the second case it is
        // present too, yet the binding stays disabled: a library that loads but lacks an entry is
        // not replaced by it.
        bool fallbackPresent;
        bool enabled;
        const char* loaded;  // log name of the library that loaded, or null
    };
    const Case cases[] = {
        {"named library", kVqLibrary, false, true, kLoaded.c_str()},
        {"library without VQSend", kVqPartialLibrary, true, false, kPartialLoaded.c_str()},
        {"missing file, fallback", L"QZNONE.DLL", true, true, "VQAPI library loaded"},
        {"empty value, fallback", L"", true, true, "VQAPI library loaded"},
        {"missing file, no fallback", L"QZNONE.DLL", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseLibrary(c.value);
        FallbackLibrary fallback(c.fallbackPresent);
        // Cleared once the libraries are in place, so the counts below belong to this case alone.
        Log().Clear();
        {
            CVqApi vq;
            EXPECT_EQ(!!vq.IsEnable(), c.enabled);
            CVqApiChannel channel(VQ_KIND_PRINTER, kPrinter, 4, kVqStatusMode);
            EXPECT_EQ(channel.IsSelected(), c.enabled ? 1 : 0);
            EXPECT_EQ(channel.OpenChannel(), c.enabled ? 1 : 0);
            channel.CloseChannel();
            // A binding that is not enabled still answers every call made here: an empty device
            // id, -1 from the base's listing and opening, and kVqNoBinding from the status and
            // close calls.
            if (!c.enabled) {
                EXPECT_EQ(vq.GetDeviceID(VQ_KIND_PRINTER, kPrinter).GetLength(), 0);
                EXPECT_EQ(VqApiBase().VQGetAvailableChannel(VQ_KIND_PRINTER, kPrinter), -1);
                EXPECT_EQ(VqApiBase().VQOpenChannel(VQ_KIND_PRINTER, kPrinter, 4), -1);
                EXPECT_EQ(vq.VQGetStatus(1, nullptr, nullptr), kVqNoBinding);
                EXPECT_EQ(vq.VQCloseChannel(1), kVqNoBinding);
            }
        }
        if (c.loaded) {
            EXPECT_EQ(Count(c.loaded), 1);
        }
        EXPECT_EQ(Count(" VQInitialize "), c.enabled ? 1 : 0) << "an incomplete library is not initialised";
        // Holds for the incomplete library too, which was loaded but must not stay.
        EXPECT_EQ(VqApiBase().GetModule(), nullptr);
    }
}

// A holder for a printer loads the library that its printer's driver
// names, whatever printer an export set last; a holder for none loads the
// one of that printer.
TEST_F(VqApiTest, TheHoldersPrinterNamesTheLibrary) {
    // Supplies a printer whose driver's data file names no communication library.
    ASSERT_TRUE(InstallBrokerTestPrinters());
    Script(kTwoPrinters);
    // Without this the printer that names no library could get the fallback, and its holder would
    // be enabled after all.
    FallbackLibrary fallback(false);
    // A printer whose driver names no communication library.
    ASSERT_EQ(StatusProfile().printerInfo.SetPrinterInformation(L"QZ Broker Default Printer", L"QZ Broker Default",
                                                                  L"FILE:", L"QZ-B", L"", L"", nullptr),
              0);
    {
        // The blocks keep one holder alive at a time. A library still held from an earlier block
        // would hide which one the next holder picks.
        CVqApi anyPrinter;
        EXPECT_FALSE(anyPrinter.IsEnable()) << "the record's printer names none";
    }
    {
        CVqApi own(kPrinter);
        EXPECT_TRUE(own.IsEnable());
    }
    {
        CVqApiChannel channel(VQ_KIND_PRINTER, kPrinter, 4, kVqStatusMode);
        EXPECT_EQ(channel.IsSelected(), 1) << "a channel holds the binding for its printer";
    }
    // One load for the holder and one for the channel object, because the library went when the
    // first block ended; the holder without a printer added none.
    EXPECT_EQ(Count((std::string(kVqLogName) + " library loaded").c_str()), 2);
    // The record is shared by the whole process, so it is set back to the configured printer for
    // the tests that follow.
    EXPECT_EQ(StatusProfile().printerInfo.SetPrinterInformation(kPrinter, kDriver, L"FILE:", kModel, L"", L"", nullptr),
              0);
}

// Without an install folder the driver value, and the fallback name, are
// looked for only beside the code that loads them and in the system folder:
// a library of the name planted in the current folder or along PATH, or
// named by a relative path, is never loaded; a full path stands.
TEST_F(VqApiTest, ALibraryIsLoadedOnlyByFullPathOrFromThisCodesFolder) {
    Script(kTwoPrinters);
    const std::wstring planted = TempFolder() + L"qzsc-planted";
    CreateDirectoryW(planted.c_str(), nullptr);
    CreateDirectoryW((planted + L"\\sub").c_str(), nullptr);
    // One copy for each way in: the driver's name, the fallback's name, and a relative path
    // through a subfolder.
    const std::wstring copies[] = {planted + L"\\QZPLANT.DLL", planted + L"\\VQAPI.DLL", planted + L"\\sub\\QZPLANT.DLL"};
    for (const std::wstring& copy : copies) ASSERT_TRUE(CopyFileW(ProgramFolderFile(kVqLibrary).c_str(), copy.c_str(), FALSE));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(planted.c_str()));
    // 32767 characters is the limit of an environment variable on Windows, so a long PATH is saved
    // whole.
    wchar_t path[32767] = {};
    GetEnvironmentVariableW(L"PATH", path, 32767);
    const std::wstring oldPath = path;
    // The planted folder goes in front, so a search along PATH would find its copies first.
    SetEnvironmentVariableW(L"PATH", (planted + L";" + oldPath).c_str());

    struct Case {
        const char* name;
        std::wstring value;
        bool enabled;
        int plantedLoads;  // loads of a planted copy
    };
    // The three planted names must load nothing. The full path to the same QZPLANT.DLL does load,
    // which shows that the copy works and that it was the search that passed it over. The last
    // case loads the real library, so its count of planted loads stays 0.
    const Case cases[] = {
        {"a name of the current folder and PATH", L"QZPLANT.DLL", false, 0},
        {"the fallback name in the current folder and PATH only", L"", false, 0},
        {"a relative path", L"sub\\QZPLANT.DLL", false, 0},
        {"a full path", planted + L"\\QZPLANT.DLL", true, 1},
        {"a name beside this code", kVqLibrary, true, 0},
    };
    FallbackLibrary fallback(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No install folder: the value is taken as it stands.
        WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("VQAPI32", Quoted(c.value))});
        Log().Clear();
        {
            CVqApi vq;
            EXPECT_EQ(!!vq.IsEnable(), c.enabled);
        }
        // A copy logs under its own file name, which sets the planted ones apart from kVqLibrary.
        EXPECT_EQ(Count("QZPLANT library loaded") + Count("VQAPI library loaded"), c.plantedLoads);
        EXPECT_EQ(VqApiBase().GetModule(), nullptr);
    }
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());
    // Windows does not remove a folder that is a process's current one, so the old folder is
    // restored first. The files and then the subfolder follow, as RemoveDirectoryW takes only
    // empty folders.
    SetCurrentDirectoryW(previous);
    for (const std::wstring& copy : copies) DeleteFileW(copy.c_str());
    RemoveDirectoryW((planted + L"\\sub").c_str());
    RemoveDirectoryW(planted.c_str());
}

// Uses one channel object for a row of selections, so each also shows what the one before leaves
// behind. The later part covers an open channel and the other kinds.
TEST_F(VqApiTest, SelectionTakesTheFirstEntryOfTheChannelAndChecksItsMode) {
    UseLibrary(kVqLibrary);
    Script(kTwoPrinters);
    struct Case {
        DWORD channel;
        WORD mode;
        int result;
        DWORD selected;
        WORD selectedMode;
    };
    // Channel 0x10000005 has mode 0x0007 and serves both status and commands. Channel 4 has 0x8004
    // and serves status, so asking it for commands gives 0.
    const Case cases[] = {
        {0x10000005, kVqStatusMode, 1, 0x10000005, 0x0007},
        {0x10000005, kVqCommandMode, 1, 0x10000005, 0x0007},
        {4, kVqStatusMode, 1, 4, 0x8004},
        {4, kVqCommandMode, 0, 0, 0},
        {0x02000001, kVqStatusMode, 0, 0, 0},  // listed twice: only the first entry counts
        {0x10010003, kVqStatusMode, 0, 0, 0},  // not listed
    };
    CVqApiChannel channel(VQ_KIND_PRINTER, kPrinter);
    EXPECT_EQ(channel.GetChannelCount(), -1) << "not listed before a selection";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(channel.SelectChannel(c.channel, c.mode), c.result);
        // A refused selection clears the one before it: the fourth case follows a successful one
        // and still expects channel 0 and mode 0.
        EXPECT_EQ(channel.GetSelectedChannel(), c.selected);
        EXPECT_EQ(channel.GetSelectedMode(), c.selectedMode);
        EXPECT_EQ(channel.OpenChannel() > 0, c.result == 1);
        channel.CloseChannel();
    }
    // Entries are counted, not different channels, so the channel listed twice counts twice.
    EXPECT_EQ(channel.GetChannelCount(), 4);
    // The line with buffer=no is the call that asks for the size; one of them for six selections
    // means the list was fetched once and kept.
    EXPECT_EQ(Count("VQGetAvailableChannel kind=1 name=QZ Status Config Printer buffer=no"), 1) << "listed once";

    ASSERT_EQ(channel.SelectChannel(0x10000005, kVqStatusMode), 1);
    int handle = channel.OpenChannel();
    EXPECT_GT(handle, 0);
    EXPECT_EQ(channel.GetHandle(), handle);
    // The refusal leaves the open channel's selection in place, unlike the refusals in the table.
    EXPECT_EQ(channel.SelectChannel(4, kVqStatusMode), -1) << "refused while open";
    EXPECT_EQ(channel.GetSelectedChannel(), 0x10000005u);
    EXPECT_EQ(channel.VQReceiveCancel(handle), 0);
    channel.CloseChannel();
    EXPECT_EQ(channel.GetHandle(), -1);
    EXPECT_EQ(Count(("VQCloseChannel handle=" + std::to_string(handle) + " -> 0").c_str()), 1);
    channel.CloseChannel();
    // Three selections of the table could be opened and closed, and the channel just above makes
    // four. The closes after failed selections, and the second close here, did not reach the
    // library.
    EXPECT_EQ(Count("VQCloseChannel"), 4) << "a closed channel is not closed again";

    // A port is asked with kind 0; kind 2 leaves the object without a name.
    CVqApiChannel port(VQ_KIND_PORT, L"USB001", 0x10000005, kVqStatusMode);
    EXPECT_EQ(port.IsSelected(), 1);
    // Without a name there is nothing to list or open, so both calls give 0 instead of an error
    // code.
    CVqApiChannel other(2, kPrinter, 4, kVqStatusMode);
    EXPECT_EQ(other.GetName(), nullptr);
    EXPECT_EQ(other.VQGetAvailableChannel(), 0);
    EXPECT_EQ(other.OpenChannel(), 0);
}

// Walks the fixed candidate list past its end. Five channels come before the zeros, and the fifth,
// 0x02000001, is the one whose replies have form 2. An index below zero gives 0 as well, which is
// how callers see the end.
TEST_F(VqApiTest, StatusChannelCandidatesInTheirOrder) {
    const DWORD ids[] = {0x00000004, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0, 0};
    const int forms[] = {1, 1, 1, 1, 2, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(CVqApiChannel::EnumStatusChannel(i), ids[i]) << i;
        EXPECT_EQ(CVqApiChannel::StatusReplyForm(i), forms[i]) << i;
    }
    EXPECT_EQ(CVqApiChannel::EnumStatusChannel(-1), 0u);
}

TEST_F(VqApiTest, AStatusChannelIsSelectedAndOpenedAndItsReplyRead) {
    UseLibrary(kVqLibrary);
    Script(kTwoPrinters);
    CVqApiChannel channel(VQ_KIND_PRINTER, kPrinter);
    int index = 0;
    // Takes the first candidate that the printer lists with a fitting mode. The loop also ends on
    // the 0 after the last candidate, and the check on index below would then fail.
    while (CVqApiChannel::EnumStatusChannel(index) && channel.SelectChannel(CVqApiChannel::EnumStatusChannel(index),
                                                                            kVqStatusMode) != 1)
        ++index;
    ASSERT_EQ(index, 0) << "channel 4 is the first candidate";
    int handle = channel.OpenChannel();
    ASSERT_GT(handle, 0);
    // A reply is read in two calls: the one without a buffer sets the size, and the second fills a
    // buffer of that size and returns the number of bytes, 16 for this reply.
    int size = 0;
    EXPECT_EQ(channel.VQGetStatus(handle, nullptr, &size), kVqSizeReturned);
    std::string reply(static_cast<size_t>(size), '\0');
    EXPECT_EQ(channel.VQGetStatus(handle, reinterpret_cast<BYTE*>(reply.data()), &size), size);
    EXPECT_EQ(reply, std::string("@BDC ST\r\nST:04;\x0c"));
    channel.CloseChannel();
}

TEST_F(VqApiTest, CachesAreKeptPerPrinterAndTheDeviceIdOutlivesTheLoad) {
    // Device ids are kept for the whole process: this printer is asked
    // about by no other test.
    const wchar_t kCachePrinter[] = L"QZ Status Cache Printer";
    UseLibrary(kVqLibrary);
    Script(std::string(kTwoPrinters) + "[printer QZ Status Cache Printer]\ndeviceid MFG:VX;MDL:QZ-C;\n");
    {
        CVqApi vq;
        // Starts at 1, so that the 0 below shows that the call has written its result.
        int answer = 1;
        EXPECT_EQ(Text(vq.GetDeviceID(VQ_KIND_PRINTER, kCachePrinter, &answer)), L"MFG:VX;MDL:QZ-C;");
        EXPECT_EQ(answer, 0);
        // The name is given in lower case and still finds the other printer.
        EXPECT_EQ(Text(vq.GetDeviceID(VQ_KIND_PRINTER, L"qz status other printer")), L"MFG:VX;MDL:QZ-OTHER;");
        // The text is that of the latest answer, whichever printer it was for.
        EXPECT_EQ(Text(vq.GetDeviceIdText()), L"MFG:VX;MDL:QZ-OTHER;");
        // Asked again after another printer, to show that the kept ids do not replace one another;
        // the log below shows a single size call for it.
        EXPECT_EQ(Text(vq.GetDeviceID(VQ_KIND_PRINTER, kCachePrinter)), L"MFG:VX;MDL:QZ-C;");
        EXPECT_EQ(vq.GetDeviceID(VQ_KIND_PRINTER, nullptr).GetLength(), 0);

        CVqApiChannel first(VQ_KIND_PRINTER, kPrinter, 4, kVqStatusMode);
        CVqApiChannel second(VQ_KIND_PRINTER, L"QZ Status Other Printer", 4, kVqStatusMode);
        // A second object for the first printer. Its list comes from the cache, so the log has one
        // listing for each printer although three objects were made.
        CVqApiChannel firstAgain(VQ_KIND_PRINTER, kPrinter, 4, kVqStatusMode);
        EXPECT_EQ(first.GetChannelCount(), 4);
        EXPECT_EQ(second.GetChannelCount(), 1);
        EXPECT_EQ(second.IsSelected(), 0) << "the other printer's channel 4 cannot give status";
        EXPECT_EQ(firstAgain.GetChannelList(), first.GetChannelList());
    }
    EXPECT_EQ(Count("VQGetDeviceID kind=1 name=QZ Status Cache Printer buffer=no"), 1);
    EXPECT_EQ(Count("VQGetAvailableChannel kind=1 name=QZ Status Config Printer buffer=no"), 1);
    EXPECT_EQ(Count("VQGetAvailableChannel kind=1 name=QZ Status Other Printer buffer=no"), 1);

    // The last holder went with the block above, so this one loads the library anew. The device id
    // still needs no call, while the channel list is asked for a second time.
    CVqApi reloaded;
    EXPECT_EQ(Text(reloaded.GetDeviceID(VQ_KIND_PRINTER, kCachePrinter)), L"MFG:VX;MDL:QZ-C;");
    CVqApiChannel channel(VQ_KIND_PRINTER, kPrinter, 4, kVqStatusMode);
    EXPECT_EQ(Count("VQGetDeviceID kind=1 name=QZ Status Cache Printer buffer=no"), 1) << "device id kept";
    EXPECT_EQ(Count("VQGetAvailableChannel kind=1 name=QZ Status Config Printer buffer=no"), 2)
        << "the channel list went with the last holder";
}

// What the binding gives when the library answers badly, per scripted rule;
// each case asks a printer of its own, as device ids stay cached.
TEST_F(VqApiTest, BadAnswersOfTheLibraryGiveThePartsResults) {
    // A printer's count, selection and device id are checked together, so each case also shows
    // that a failure of one call leaves the other's result alone.
    struct Case {
        const char* rules;
        int channelCount;  // the base's answer for the printer
        // 1 when a list was obtained and -1 when none was; a 0 would mean a list without a fitting
        // channel.
        int selected;      // selecting channel 4 for status
        const wchar_t* deviceId;
        int deviceIdResult;
    };
    // "size" rules change the call without a buffer and "data" rules the one with it. In "size -4
    // size -8" the call answers -4 and gives -8 as the size. That size cannot be used, so the -4
    // stands as the result. Other failures pass through as they are, such as -3, -6 or the device
    // id's 5, and a fault becomes kVqException.
    const Case cases[] = {
        {"", 2, 1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:size -4 size -8", -4, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:size 0", 0, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:size -3", -3, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:data -6", -6, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:data 0", 0, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:data overflow", 2, 1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:size -4 size 4", -4, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:size -4 size 4\nfail VQGetAvailableChannel:data overflow", -1, -1,
         L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:data fault", kVqException, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetAvailableChannel:size fault", kVqException, -1, L"MDL:QZ-T;", 0},
        {"fail VQGetDeviceID:data 5", 2, 1, L"", 5},
        {"fail VQGetDeviceID:size -4 size -1", 2, 1, L"", -4},
        {"fail VQGetDeviceID:size -3", 2, 1, L"", -3},
        {"fail VQGetDeviceID:data overflow", 2, 1, L"MDL:QZ-T;", 0},
        {"fail VQGetDeviceID:data fault", 2, 1, L"", kVqException},
        {"fail VQGetDeviceID:size fault", 2, 1, L"", kVqException},
    };
    const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    std::string script;
    // The rules follow their own printer's section, so a case does not disturb the others although
    // one script serves them all.
    for (int i = 0; i < count; ++i) {
        script += "[printer Bad " + std::to_string(i) + "]\ndeviceid MDL:QZ-T;\nchannel 0x10000005 7\nchannel 4 4\n";
        script += std::string(cases[i].rules) + "\n";
    }
    Script(script);
    for (int i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.rules);
        const std::wstring name = L"Bad " + std::to_wstring(i);
        CVqApi vq;
        ASSERT_TRUE(vq.IsEnable());
        // Null at the start and set only together with a count above zero, so a caller can tell a
        // list from a failure by either.
        const VqChannelRecord* list = nullptr;
        EXPECT_EQ(VqApiBase().VQGetAvailableChannel(VQ_KIND_PRINTER, name.c_str(), &list), c.channelCount);
        EXPECT_EQ(list != nullptr, c.channelCount > 0);
        CVqApiChannel channel(VQ_KIND_PRINTER, name.c_str());
        EXPECT_EQ(channel.SelectChannel(4, kVqStatusMode), c.selected);
        int answer = 1;
        EXPECT_EQ(Text(vq.GetDeviceID(VQ_KIND_PRINTER, name.c_str(), &answer)), c.deviceId);
        EXPECT_EQ(answer, c.deviceIdResult);
        // Only a list is kept: after a failure the channel object asks again.
        const std::string asked = "VQGetAvailableChannel kind=1 name=Bad " + std::to_string(i) + " buffer=no";
        EXPECT_EQ(Count(asked.c_str()), c.channelCount > 0 ? 1 : 2);
    }
}

// A size past 64 KiB is refused before any buffer is made: the data call
// never comes and the first answer stands, as for a failed allocation.
// Each case asks a printer of its own, as device ids stay cached.
TEST_F(VqApiTest, ASizePastTheBoundIsNeverAskedFor) {
    struct Case {
        const char* rules;
        int channelCount;
        const wchar_t* deviceId;
        int deviceIdResult;
        // A rule for one call must not stop the other: the channel cases still fetch the device
        // id, and the device id cases the channel list.
        bool channelData, deviceIdData;  // a data call was made
    };
    // 65536 is the largest size accepted, and its data call goes ahead; 65537 is the first one
    // refused. 2147483632 lies 16 below 2 to the 31st, close to the top of a signed 32-bit size.
    const Case cases[] = {
        {"fail VQGetAvailableChannel:size -4 size 2147483632", -4, L"MDL:QZ-T;", 0, false, true},
        {"fail VQGetAvailableChannel:size -4 size 65537", -4, L"MDL:QZ-T;", 0, false, true},
        {"fail VQGetAvailableChannel:size -4 size 65536", 2, L"MDL:QZ-T;", 0, true, true},
        {"fail VQGetDeviceID:size -4 size 2147483632", 2, L"", -4, true, false},
        {"fail VQGetDeviceID:size -4 size 65537", 2, L"", -4, true, false},
        {"fail VQGetDeviceID:size -4 size 65536", 2, L"MDL:QZ-T;", 0, true, true},
    };
    const int count = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    std::string script;
    for (int i = 0; i < count; ++i) {
        script += "[printer Huge " + std::to_string(i) + "]\ndeviceid MDL:QZ-T;\nchannel 0x10000005 7\nchannel 4 4\n";
        script += std::string(cases[i].rules) + "\n";
    }
    Script(script);
    for (int i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.rules);
        const std::wstring name = L"Huge " + std::to_wstring(i);
        // The space at the end keeps a name from matching as the start of a longer one.
        const std::string logName = "name=Huge " + std::to_string(i) + " ";
        CVqApi vq;
        ASSERT_TRUE(vq.IsEnable());
        const VqChannelRecord* list = nullptr;
        EXPECT_EQ(VqApiBase().VQGetAvailableChannel(VQ_KIND_PRINTER, name.c_str(), &list), c.channelCount);
        EXPECT_EQ(list != nullptr, c.channelCount > 0);
        int answer = 1;
        EXPECT_EQ(Text(vq.GetDeviceID(VQ_KIND_PRINTER, name.c_str(), &answer)), c.deviceId);
        EXPECT_EQ(answer, c.deviceIdResult);
        // The size is asked for once even when it is refused; the result is not tried for again.
        EXPECT_EQ(Count(("VQGetAvailableChannel kind=1 " + logName + "buffer=no").c_str()), 1);
        EXPECT_EQ(Count(("VQGetAvailableChannel kind=1 " + logName + "buffer=yes").c_str()), c.channelData ? 1 : 0);
        EXPECT_EQ(Count(("VQGetDeviceID kind=1 " + logName + "buffer=no").c_str()), 1);
        EXPECT_EQ(Count(("VQGetDeviceID kind=1 " + logName + "buffer=yes").c_str()), c.deviceIdData ? 1 : 0);
    }
}

TEST_F(VqApiTest, AFaultInsideTheLibraryYieldsMinus99AndTheProcessGoesOn) {
    UseLibrary(kVqLibrary);
    // The second section adds rules to a printer that kTwoPrinters already describes. With "times
    // 1" each fault strikes one call, so the next call of the same kind shows whether the binding
    // still works.
    Script(std::string(kTwoPrinters) +
           "[printer QZ Status Config Printer]\n"
           "fail VQGetStatus:size fault times 1\n"
           "fail VQOpenChannel fault times 1\n"
           "fail VQCloseChannel fault times 1\n");
    CVqApiChannel channel(VQ_KIND_PRINTER, kPrinter, 4, kVqStatusMode);
    EXPECT_EQ(channel.OpenChannel(), kVqException);
    EXPECT_EQ(channel.GetHandle(), -1) << "no channel open";
    // The same object opens on the second try, so the fault has not cost it its selection.
    int handle = channel.OpenChannel();
    ASSERT_GT(handle, 0);
    int size = 0;
    EXPECT_EQ(channel.VQGetStatus(handle, nullptr, &size), kVqException);
    // The guard keeps the code of the exception it caught, here an access violation.
    EXPECT_EQ(FaultGuardCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(channel.VQGetStatus(handle, nullptr, &size), kVqSizeReturned) << "the binding goes on";
    EXPECT_EQ(channel.VQCloseChannel(handle), kVqException);
    EXPECT_TRUE(channel.IsEnable());
    // One fault each for opening, reading the status and closing.
    EXPECT_EQ(Count("-> fault"), 3);
}

// Lets the first VQInitialize fault and the first VQRelease fail, and checks that neither keeps a
// later holder from getting a working library.
TEST_F(VqApiTest, AFailingStartOrReleaseLeavesNoStaleLibrary) {
    UseLibrary(kVqLibrary);
    Script(std::string(kTwoPrinters) + "[library]\nfail VQInitialize fault times 1\nfail VQRelease -1 times 1\n");
    {
        // This holder stays alive beside the retry. The library is therefore still loaded, and the
        // second holder repeats only the initialisation.
        CVqApi vq;
        EXPECT_FALSE(vq.IsEnable());
        // The faulting start's result is kept as the handle, and IsEnable does not take it for a
        // working one.
        EXPECT_EQ(VqApiBase().GetVqApiHandle(), kVqException);
        CVqApi retry;
        EXPECT_TRUE(retry.IsEnable()) << "a later holder initialises again";
        EXPECT_EQ(Count(" VQInitialize "), 2);
    }
    EXPECT_EQ(Count(" VQRelease -> -1"), 1);
    EXPECT_EQ(VqApiBase().GetModule(), nullptr) << "unloaded although its release failed";
    EXPECT_FALSE(VqApiBase().IsEnable());
    Script(kTwoPrinters);
    CVqApi again;
    EXPECT_TRUE(again.IsEnable()) << "loaded and initialised anew";
    // The two holders of the block shared one load, and the last holder made the second.
    EXPECT_EQ(Count(" library loaded"), 2);
}

}  // namespace
