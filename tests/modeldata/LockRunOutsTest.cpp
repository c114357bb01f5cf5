// Locks any user may hold: the shared files' and the tool library's. A
// bounded wait that ran out is remembered for the process for five
// minutes; within them a load does not wait for that lock, reads on
// without it and makes or replaces nothing, and a lock let go is taken at
// once; five minutes after the run-out a load waits again. Another thread
// holds each lock, as another session's process would (Wine makes no
// second session); the interval's clock is the test's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/FileUtils.h"
#include "modeldata/ModelData.h"
#include "tests/common/RefusedWrites.h"
#include "tests/common/TestSupport.h"

namespace {

constexpr ULONGLONG kFiveMinutes = 5 * 60 * 1000;

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

enum class SharedFile { UserCustom, Watermark };

// What a holder of the lock would make or replace.
enum class FileState { Missing, AnotherVersion, PastItsBound };

struct RunOutCase {
    const char* name;
    SharedFile file;
    FileState state;
};

class SharedFileRunOut : public testing::TestWithParam<RunOutCase> {
protected:
    void SetUp() override {
        printerName = VariantPrinter(L"LockRunOut", {});
        printer = std::make_unique<TestPrinterHandle>(printerName);
        auto model = Object();
        wchar_t out[MAX_PATH] = {};
        ASSERT_EQ(GetParam().file == SharedFile::UserCustom ? model->Flnx().GetUcfFilePath(out, MAX_PATH, nullptr)
                                                            : model->Flnx().GetWatFilePath(out, MAX_PATH, 2),
                  1);
        path = out;
        RemoveFiles();
        const bool userCustom = GetParam().file == SharedFile::UserCustom;
        if (GetParam().state == FileState::AnotherVersion) {
            // A version the layout does not know: 0x1000 for the user
            // custom file's word, 0x0FFF for the watermark file's.
            std::vector<BYTE> old(64, 0x11);
            if (userCustom) PokeAt<WORD>(old, 0, 0x1000);
            else PokeAt<DWORD>(old, 2, 0x0FFF);
            ASSERT_TRUE(WriteFileBytes(path, old));
        } else if (GetParam().state == FileState::PastItsBound) {
            // The file as made, claiming one profile name past the short
            // names (the count after the demo's 4 settings and 8 papers)
            // or one user mark past the largest capacity.
            ASSERT_EQ(Load(), 1);
            std::vector<BYTE> file = ReadFileBytes(path);
            if (userCustom) PokeAt<DWORD>(file, 16 + 4 * 1456 + 8 * 192, 0x10001);
            else PokeAt<int>(file, 10, 0x10000);
            ASSERT_TRUE(WriteFileBytes(path, file));
        }
        before = ReadFileBytes(path);
    }
    void TearDown() override { RemoveFiles(); }

    void RemoveFiles() {
        DeleteFileW(path.c_str());
        for (const auto& name : FilesMatching(FolderOf(path), L"*.old-version*"))
            DeleteFileW((FolderOf(path) + L"\\" + name).c_str());
    }
    std::unique_ptr<PrinterModelData> Object() {
        return std::make_unique<PrinterModelData>(printerName, printer->get());
    }
    // A fresh settings object's first question of the file: 1 when loaded.
    int Load() {
        auto model = Object();
        int count = -1;
        return GetParam().file == SharedFile::UserCustom ? model->GetPaperCount(&count) : model->GetMarkCount(&count);
    }
    void ExpectNothingWritten() {
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_EQ(FileIsMissing(path.c_str()), GetParam().state == FileState::Missing);
        EXPECT_TRUE(FilesMatching(FolderOf(path), L"*.old-version*").empty()) << "nothing kept aside";
    }

    RunOutClockHeld clock;
    std::wstring printerName, path;
    std::unique_ptr<TestPrinterHandle> printer;
    std::vector<BYTE> before;
};

TEST_P(SharedFileRunOut, WaitedForOnceInFiveMinutes) {
    auto lock = std::make_unique<SharedFileLockHeld>(path);
    ASSERT_TRUE(lock->held());
    const LONG waits = SharedFileLock::WaitsRunOut();
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - waits, 1) << "the first object waits the bound";
    ExpectNothingWritten();

    clock.Advance(kFiveMinutes - 1);
    for (int object = 0; object < 3; ++object) {
        SCOPED_TRACE(object);
        EXPECT_EQ(Load(), 0);
        EXPECT_EQ(SharedFileLock::WaitsRunOut() - waits, 1) << "no wait within the interval";
        ExpectNothingWritten();
    }
    clock.Advance(1);
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - waits, 2) << "five minutes after the run-out, a wait again";
    ExpectNothingWritten();

    // Within the interval of that run-out a lock let go is taken at once:
    // the file is made, or made again with its copy aside.
    lock.reset();
    clock.Advance(1);
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - waits, 2);
    EXPECT_FALSE(FileIsMissing(path.c_str()));
    EXPECT_NE(ReadFileBytes(path), before);
    EXPECT_EQ(FilesMatching(FolderOf(path), L"*.old-version*").size(),
              GetParam().state == FileState::Missing ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, SharedFileRunOut,
                         testing::Values(
                             RunOutCase{"UserCustomMissing", SharedFile::UserCustom, FileState::Missing},
                             RunOutCase{"UserCustomOfAnotherVersion", SharedFile::UserCustom, FileState::AnotherVersion},
                             RunOutCase{"UserCustomPastItsBound", SharedFile::UserCustom, FileState::PastItsBound},
                             RunOutCase{"WatermarkMissing", SharedFile::Watermark, FileState::Missing},
                             RunOutCase{"WatermarkOfAnotherVersion", SharedFile::Watermark, FileState::AnotherVersion},
                             RunOutCase{"WatermarkPastItsBound", SharedFile::Watermark, FileState::PastItsBound}),
                         [](const testing::TestParamInfo<RunOutCase>& info) { return std::string(info.param.name); });

// The tool library's lock of a printer, held by another thread until told.
class UiCoreMutexHeld {
public:
    explicit UiCoreMutexHeld(const std::wstring& name)
        : m_taken(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        m_thread = std::thread([this, name] {
            HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
            SetEvent(m_taken);
            WaitForSingleObject(m_release, 60000);
            if (mutex != nullptr) {
                ReleaseMutex(mutex);
                CloseHandle(mutex);
            }
        });
        WaitForSingleObject(m_taken, 30000);
    }
    ~UiCoreMutexHeld() {
        SetEvent(m_release);
        m_thread.join();
        CloseHandle(m_taken);
        CloseHandle(m_release);
    }
    UiCoreMutexHeld(const UiCoreMutexHeld&) = delete;
    UiCoreMutexHeld& operator=(const UiCoreMutexHeld&) = delete;

private:
    HANDLE m_taken, m_release;
    std::thread m_thread;
};

TEST(ToolLibraryRunOut, WaitedForOnceInFiveMinutes) {
    RunOutClockHeld clock;
    const DWORD oldBound = UiCoreMutex::SetWaitBound(200);
    auto holder = std::make_unique<UiCoreMutexHeld>(L"VXUICORE_QZ run-out printer");
    const LONG waits = UiCoreMutex::WaitsRunOut();
    auto lock = [] {
        UiCoreMutex mutex;
        return mutex.Lock(L"QZ run-out printer");
    };
    EXPECT_EQ(lock(), static_cast<long>(WAIT_TIMEOUT));
    EXPECT_EQ(UiCoreMutex::WaitsRunOut() - waits, 1) << "the first call waits the bound";
    clock.Advance(kFiveMinutes - 1);
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(lock(), static_cast<long>(WAIT_TIMEOUT));
        EXPECT_EQ(UiCoreMutex::WaitsRunOut() - waits, 1) << "no wait within the interval";
    }
    clock.Advance(1);
    EXPECT_EQ(lock(), static_cast<long>(WAIT_TIMEOUT));
    EXPECT_EQ(UiCoreMutex::WaitsRunOut() - waits, 2) << "five minutes after the run-out, a wait again";
    // Another printer's lock is not this one's.
    {
        UiCoreMutex other;
        EXPECT_EQ(other.Lock(L"QZ run-out printer 2"), static_cast<long>(WAIT_OBJECT_0));
    }
    holder.reset();
    EXPECT_EQ(lock(), static_cast<long>(WAIT_OBJECT_0)) << "let go: taken at once within the interval";
    UiCoreMutex::SetWaitBound(oldBound);
}

// The memory is fixed: a name that runs out again keeps its one place
// with the later time, and past its names the oldest run-out gives its
// place.
TEST(RunOutMemory, HoldsItsNamesAndGivesTheOldestsPlace) {
    RunOutClockHeld clock;
    const auto name = [](size_t n) { return L"QZ lock " + std::to_wstring(n); };
    for (size_t n = 0; n + 1 < kRememberedRunOuts; ++n) {
        clock.Advance(10);
        RememberRunOut(name(n).c_str());
    }
    // One place left; lock 1 runs out again, then a last lock takes it.
    clock.Advance(10);
    RememberRunOut(name(1).c_str());
    clock.Advance(10);
    RememberRunOut(name(kRememberedRunOuts - 1).c_str());
    for (size_t n = 0; n < kRememberedRunOuts; ++n) EXPECT_TRUE(RanOutLately(name(n).c_str())) << n;
    // Full: lock 0, the oldest, gives its place.
    clock.Advance(10);
    RememberRunOut(name(kRememberedRunOuts).c_str());
    EXPECT_FALSE(RanOutLately(name(0).c_str())) << "the oldest place taken by the last name";
    for (size_t n : {size_t{1}, size_t{2}, kRememberedRunOuts}) EXPECT_TRUE(RanOutLately(name(n).c_str())) << n;
    EXPECT_FALSE(RanOutLately(L"QZ lock never")) << "a name never run out";
    EXPECT_FALSE(RanOutLately(L"qz lock 1")) << "names as kernel objects tell them apart";
}

}  // namespace
