// The VXDD_ commands over an application's record that names another model
// than the printer's driver, in the caller record or at byte 224 of its
// DEVMODE: the settings are the printer's own driver's, and the name makes
// no folder or key.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "appapi/VxddExports.h"
#include "appapi/VxddRecord.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/PlacesSnapshot.h"
#include "tests/common/SettingsSupport.h"

namespace {

const char* const kForeignModels[] = {"..\\..\\QZEVIL1", "../../QZEVIL2", "C:\\QZEVIL3", "..\\QZEVIL4"};

constexpr size_t kModelNameAt = 224, kModelNameBytes = 64;
constexpr size_t kOutputPaperAt = 778;
constexpr short kFirstUserPaper = 768;
// The six lengths and the paper id that command 30 answers.
constexpr size_t kPaperAnswerBytes = 14;

const PrinterNames& ForeignPrinter() {
    static const PrinterNames names = OwnNameVariantPrinter(L"VxddForeign", {});
    return names;
}

std::string Ansi(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring ModelNameOf(const DEVMODEW* devMode) {
    const auto* name = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(devMode) + kModelNameAt);
    return std::wstring(name, wcsnlen(name, kModelNameBytes / sizeof(wchar_t)));
}

// A caller record without a session, its DEVMODE behind it, against a page
// without access.
class ForeignCallerRecord {
public:
    explicit ForeignCallerRecord(const std::string& model) : m_buffer(kSize + kVxddDevModeBytes, 0) {
        const SHORT size = kSize;
        std::memcpy(m_buffer.data() + kVxddSizeOffset, &size, sizeof size);
        const std::string printer = Ansi(ForeignPrinter().printer);
        std::memcpy(m_buffer.data() + kVxddModelNameOffset, model.c_str(), model.size() + 1);
        std::memcpy(m_buffer.data() + kVxddPrinterNameOffset, printer.c_str(), printer.size() + 1);
    }
    void* get() const { return m_buffer.data(); }
    DEVMODEW* devMode() const { return reinterpret_cast<DEVMODEW*>(m_buffer.data() + kSize); }

private:
    static constexpr int kSize = kVxddSessionThreshold - 1;
    GuardedBuffer m_buffer;
};

// The commands a caller starts with: the default record, the copies and the
// paper, which reads the user custom file for a user paper.
void RunCommands(const ForeignCallerRecord& record) {
    EXPECT_EQ(VXDD_GetOrgDevMode(record.get(), record.devMode()), 1);
    EXPECT_EQ(ModelNameOf(record.devMode()), ForeignPrinter().driver) << "the default of the printer's driver";
    SHORT copies = 0;
    EXPECT_EQ(VXDD_GetData(record.get(), 10, reinterpret_cast<INT_PTR>(&copies)), kVxddOk);
    GuardedBuffer paper(kPaperAnswerBytes);
    EXPECT_EQ(VXDD_GetData(record.get(), 30, reinterpret_cast<INT_PTR>(paper.data())), kVxddOk);
}

TEST(VxddForeignModel, SettingsOfThePrintersDriverAndNothingMadeByTheName) {
    // What the printer's own name makes (its model key and folder) is made
    // before the places are looked at.
    RunCommands(ForeignCallerRecord(Ansi(ForeignPrinter().driver)));
    for (const char* model : kForeignModels) {
        SCOPED_TRACE(model);
        const PlacesSnapshot before;
        {
            SCOPED_TRACE("in the caller record");
            RunCommands(ForeignCallerRecord(model));
        }
        {
            SCOPED_TRACE("in the DEVMODE");
            ForeignCallerRecord record(Ansi(ForeignPrinter().driver));
            ASSERT_EQ(VXDD_GetOrgDevMode(record.get(), record.devMode()), 1);
            auto* bytes = reinterpret_cast<BYTE*>(record.devMode());
            std::memset(bytes + kModelNameAt, 0, kModelNameBytes);
            for (size_t i = 0; model[i] != 0; ++i) reinterpret_cast<wchar_t*>(bytes + kModelNameAt)[i] = model[i];
            std::memcpy(bytes + kOutputPaperAt, &kFirstUserPaper, sizeof kFirstUserPaper);
            GuardedBuffer paper(kPaperAnswerBytes);
            EXPECT_EQ(VXDD_GetData(record.get(), 30, reinterpret_cast<INT_PTR>(paper.data())), kVxddOk);
            EXPECT_EQ(ModelNameOf(record.devMode()), ForeignPrinter().driver);
            short outputPaper = 0;
            std::memcpy(&outputPaper, bytes + kOutputPaperAt, sizeof outputPaper);
            EXPECT_NE(outputPaper, kFirstUserPaper) << "the private part is the printer's default";
        }
        const std::vector<std::wstring> placed = PlacesSnapshot().MadeSince(before);
        EXPECT_TRUE(placed.empty()) << PlacesText(placed);
    }
}

}  // namespace
