// The answers of the built driver library while the files and registry
// values behind them change: what the library keeps between calls must
// never outlive its source, whatever thread asks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EntrySupport.h"
#include "modeldata/CfgDat.h"
#include "modeldata/Reg.h"
#include "tests/common/TestSupport.h"

namespace {

constexpr DWORD kUnanswered = static_cast<DWORD>(-1);
constexpr DWORD kLongWait = 120000;

std::vector<BYTE> BuiltModelFile(const wchar_t* name) { return ReadFileBytes(ModelFolder() + name); }

FILETIME HoursAgo(int hours, int plusSeconds) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(hours) * 3600 * 10000000ULL;
    t.QuadPart += static_cast<ULONGLONG>(plusSeconds) * 10000000ULL;
    return FILETIME{t.LowPart, t.HighPart};
}

// Writes bytes to path whole, in one step that no reader sees half done:
// a file beside it, given its last-write time (null: now), then moved over
// the old one. A reader that has the old file open holds the move back.
bool ReplaceFile(const std::wstring& path, const std::vector<BYTE>& bytes, const FILETIME* lastWrite) {
    const std::wstring temporary = path + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (ok && lastWrite != nullptr) ok = SetFileTime(file, nullptr, nullptr, lastWrite) != FALSE;
    CloseHandle(file);
    for (int attempt = 0; ok && attempt < 100000; ++attempt) {
        if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        SwitchToThread();
    }
    DeleteFileW(temporary.c_str());
    return false;
}

// A printer of the demo model whose model file is its own, written by the
// test.
struct ChangingPrinter {
    std::wstring name;
    std::wstring modelPath;
    HANDLE handle = nullptr;
};

ChangingPrinter InstallChangingPrinter(const wchar_t* name, const wchar_t* fileName) {
    ChangingPrinter p;
    p.name = VariantPrinter(name, {FileKey(L"CfgFileI", fileName), FileKey(L"CfgFileI052B", nullptr)});
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof(folder), &needed);
    p.modelPath = std::wstring(folder) + L"\\3\\" + fileName;
    p.handle = HandleOf(p.name);
    return p;
}

DWORD PaperCount(const std::wstring& printer) {
    return Driver().capabilities(HandleOf(printer), const_cast<wchar_t*>(printer.c_str()), DC_PAPERS, nullptr,
                                 nullptr);
}

std::vector<WORD> Papers(const std::wstring& printer) {
    const DWORD count = PaperCount(printer);
    if (count == kUnanswered || count > 1000) return {};
    std::vector<WORD> papers(count + 1, 0xFFFF);
    const DWORD again = Driver().capabilities(HandleOf(printer), const_cast<wchar_t*>(printer.c_str()), DC_PAPERS,
                                              papers.data(), nullptr);
    if (again == kUnanswered || again > count) return {};
    papers.resize(again);
    return papers;
}

// The first paper's id changed: a file of the same size as the model's
// that answers otherwise.
std::vector<BYTE> WithFirstPaperId(std::vector<BYTE> image, WORD id) {
    DWORD infoAt = 0;
    WORD variants = 0;
    std::memcpy(&infoAt, image.data() + 4, sizeof infoAt);
    std::memcpy(&variants, image.data() + infoAt + 44, sizeof variants);
    std::memcpy(image.data() + infoAt + 128 + 32 * variants, &id, sizeof id);
    return image;
}

TEST(Caches, ChangedModelFilesAndRegistryValuesAreSeenOnTheNextCall) {
    const std::vector<BYTE> base = BuiltModelFile(kBase), plus = BuiltModelFile(kPlus);
    ASSERT_GT(base.size(), 1024u);
    ASSERT_FALSE(plus.empty());
    const std::vector<BYTE> marked = WithFirstPaperId(base, 0x0123);
    const std::vector<BYTE> damaged(base.begin(), base.begin() + 64);
    ChangingPrinter p = InstallChangingPrinter(L"Caches Between Calls", L"QZT_BETWEEN.CFG");
    ASSERT_NE(p.handle, nullptr);

    // What each file answers, read while it is new: nothing keeps a file
    // written in the last moments.
    std::vector<std::vector<WORD>> answers;
    for (const auto* image : {&base, &plus, &marked}) {
        ASSERT_TRUE(ReplaceFile(p.modelPath, *image, nullptr));
        answers.push_back(Papers(p.name));
        ASSERT_FALSE(answers.back().empty());
    }
    ASSERT_EQ(answers[1].size(), answers[0].size() + 1) << "the second variant has one paper more";
    ASSERT_EQ(answers[2].size(), answers[0].size());
    ASSERT_NE(answers[2], answers[0]);

    const FILETIME earlier = HoursAgo(2, 0), later = HoursAgo(2, 7);
    const struct {
        const char* what;
        const std::vector<BYTE>* image;
        const FILETIME* lastWrite;
        int answer;  // index into answers; -1 none
    } cases[] = {
        {"the first variant's file, dated long ago", &base, &earlier, 0},
        {"the same size, dated seconds later", &marked, &later, 2},
        {"another size, with the same date", &plus, &later, 1},
        {"the same size and date as the first had", &base, &earlier, 0},
        {"a damaged file", &damaged, &earlier, -1},
        {"the damaged file repaired", &plus, &earlier, 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ReplaceFile(p.modelPath, *c.image, c.lastWrite)) << c.what;
        if (c.answer < 0) {
            const DWORD answer = PaperCount(p.name);
            EXPECT_TRUE(answer == 0 || answer == kUnanswered) << c.what << ": " << answer;
            continue;
        }
        EXPECT_EQ(Papers(p.name), answers[c.answer]) << c.what;
        EXPECT_EQ(Papers(p.name), answers[c.answer]) << c.what << ", asked again";
    }

    // The printer's device key names the model's variant: written between
    // two calls, the next call reads the variant's file.
    const std::wstring keyed = VariantPrinter(L"Caches Device Key", {});
    const std::vector<WORD> plain = Papers(keyed);
    ASSERT_FALSE(plain.empty());
    CData data(nullptr, HandleOf(keyed), nullptr, nullptr);
    ASSERT_TRUE(data.IsValid());
    DeviceKeyLayout key = {};
    key.kind = 1;
    key.variantBytes = static_cast<DWORD>(data.GetVariantBitCount());
    for (int variant : {1, 0}) {
        ASSERT_EQ(data.GetModelKey(variant, key.modelKey), 1);
        ASSERT_EQ(data.Reg().SetIdValue(kDeviceKeyValueId, &key, sizeof key, kViewDefault), 0);
        EXPECT_EQ(Papers(keyed).size(), plain.size() + (variant == 1 ? 1 : 0)) << "after the key named variant "
                                                                                << variant;
    }
}

// The print system asks from many threads at once. Eight threads ask two
// printers for their papers while another thread keeps replacing one
// printer's model file with one variant's or the other's, each dated apart:
// every answer is whole and belongs to a file the printer had, the other
// printer's never change, and once the writer stops the answer is the last
// file's.
TEST(Caches, EightThreadsAskTwoPrintersWhileAModelFileChanges) {
    const std::vector<BYTE> base = BuiltModelFile(kBase), plus = BuiltModelFile(kPlus);
    ASSERT_FALSE(base.empty());
    ASSERT_FALSE(plus.empty());
    ChangingPrinter changing = InstallChangingPrinter(L"Caches Changing", L"QZT_CHANGING.CFG");
    const std::wstring steady = PrinterOf(kBase);
    ASSERT_NE(changing.handle, nullptr);

    // What each file answers, asked before the threads start (which also
    // makes the printers' own files, so that no thread sees them made).
    ASSERT_TRUE(ReplaceFile(changing.modelPath, plus, nullptr));
    const std::vector<WORD> plusPapers = Papers(changing.name);
    ASSERT_TRUE(ReplaceFile(changing.modelPath, base, nullptr));
    const std::vector<WORD> basePapers = Papers(changing.name);
    const std::vector<WORD> steadyPapers = Papers(steady);
    ASSERT_FALSE(basePapers.empty());
    ASSERT_NE(basePapers, plusPapers);
    ASSERT_EQ(steadyPapers, basePapers);

    constexpr int kReaders = 8;
    constexpr int kReplacements = 40;
    std::atomic<bool> writing{true};
    std::atomic<int> wrong{0}, asked{0};
    std::set<std::vector<WORD>> seen[kReaders];
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            WaitForSingleObject(start, kLongWait);
            // Each reader asks at least a few times after the writer stopped.
            for (int after = 0; after < 3;) {
                const bool during = writing;
                if (!during) ++after;
                const std::wstring& printer = (asked++ % 2 == 0) ? changing.name : steady;
                const std::vector<WORD> papers = Papers(printer);
                // A load that meets the file in the middle of its replacement
                // may fail (no answer); a mixed or stale answer never.
                const bool right = printer == steady ? papers == steadyPapers
                                                     : papers == basePapers || papers == plusPapers ||
                                                           (during && papers.empty());
                if (!right) ++wrong;
                if (printer != steady) seen[r].insert(papers);
            }
        });
    }
    bool replaced = true;
    std::thread writer([&] {
        WaitForSingleObject(start, kLongWait);
        for (int i = 0; i < kReplacements && replaced; ++i) {
            const FILETIME lastWrite = HoursAgo(1, i);
            replaced = ReplaceFile(changing.modelPath, i % 2 == 0 ? plus : base, &lastWrite);
        }
        writing = false;
    });
    SetEvent(start);
    writer.join();
    for (auto& reader : readers) reader.join();
    CloseHandle(start);

    EXPECT_TRUE(replaced) << "the model file could not be replaced";
    EXPECT_EQ(wrong.load(), 0) << "answers that belong to no file of the printer, of " << asked.load();
    // The last replacement wrote the first variant's file.
    EXPECT_EQ(Papers(changing.name), basePapers);
    EXPECT_EQ(Papers(steady), steadyPapers);
}

}  // namespace
