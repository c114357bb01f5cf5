// The stand-ins' log, which the tests read to see what was asked: lines of
// writers on several threads at once all arrive whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standins/common/StandinLog.h"

namespace {

// Shares both reading and writing, so a handle still open for writing with compatible sharing does
// not make the open fail. A file that cannot be opened gives empty text, which the test then
// reports as lost lines.
std::string ReadAll(const std::wstring& path) {
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

TEST(StandinLogTest, LinesOfConcurrentWritersArriveWhole) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"qz-standin-log-test.log";
    // A log left by an earlier run would repeat the expected lines, and the repeats would count as
    // broken.
    DeleteFileW(path.c_str());
    SetEnvironmentVariableW(L"QZ_STANDIN_LOG", path.c_str());
    constexpr int kThreads = 4, kLines = 1500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) StandinLog(L"WRITER", L"%d line %d of a length that takes a while", t, i);
        });
    // All writers must have ended before the log is read, or lines still to come would look lost.
    for (std::thread& writer : writers) writer.join();
    SetEnvironmentVariableW(L"QZ_STANDIN_LOG", nullptr);

    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            expected.insert("WRITER " + std::to_string(t) + " line " + std::to_string(i) +
                            " of a length that takes a while");
    std::istringstream lines(ReadAll(path));
    DeleteFileW(path.c_str());
    int whole = 0, other = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Erasing makes each expected line count once: a repeat finds nothing and goes to other,
        // like a torn line. Two lines run together would give other 1 and whole 5998 instead of
        // 6000.
        if (expected.erase(line)) ++whole;
        else ++other;
    }
    EXPECT_EQ(other, 0) << "lines broken or mixed";
    EXPECT_EQ(whole, kThreads * kLines) << "lines lost";
}

}  // namespace
