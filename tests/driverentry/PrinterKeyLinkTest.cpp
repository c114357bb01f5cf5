// The pre-print printer's key, which every user may delete and make again
// as a registry link, made a link to a key outside the maker's tree: the
// upgrade, the initialisation, the pre-print status and the end-of-document
// reset, which may run as the system, make nothing there and change
// nothing there, in either registry view.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddiui.h>

#include <cstring>
#include <string>
#include <vector>

#include "EventSupport.h"
#include "driverentry/PrinterInterface.h"
#include "host/PrePrintPrinter.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/RegistryLinks.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kPrinterKey[] = L"SOFTWARE\\VEXOR\\PRINTER\\VEXOR QZ-100 Pre-print\\VEXOR QZ-100 Pre-print";
constexpr wchar_t kModelKey[] = L"SOFTWARE\\VEXOR\\PRINTER\\VEXOR QZ-100 Pre-print";
constexpr wchar_t kKept[] = L"SOFTWARE\\QZ Test Kept Pre-print Keys";
constexpr wchar_t kTargetParent[] = L"SOFTWARE\\QZLinkTarget";
constexpr wchar_t kTarget[] = L"SOFTWARE\\QZLinkTarget\\Made";
constexpr wchar_t kTargetNative[] = L"\\REGISTRY\\MACHINE\\SOFTWARE\\QZLinkTarget\\Made";
constexpr DWORD kKeep = 42;

const std::wstring& PrePrintPrinter() {
    static const std::wstring name = [] {
        const PrinterSetup setup = PrePrintPrinterSetup();
        InstallReport report;
        EXPECT_TRUE(InstallPrinter(setup, report)) << Utf8(report.error);
        return setup.printerName;
    }();
    return name;
}

bool Exists(const wchar_t* path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void DeleteTree(const wchar_t* path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, view, 0);
}

bool CopyTree(const wchar_t* from, const wchar_t* to, REGSAM view) {
    HKEY source = nullptr, copy = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, from, 0, KEY_READ | view, &source) != ERROR_SUCCESS) return false;
    bool copied = RegCreateKeyExW(HKEY_LOCAL_MACHINE, to, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &copy,
                                  nullptr) == ERROR_SUCCESS;
    if (copied) copied = RegCopyTreeW(source, nullptr, copy) == ERROR_SUCCESS;
    if (copy) RegCloseKey(copy);
    RegCloseKey(source);
    return copied;
}

// The target's values by name: what a write through the link would add or
// change.
std::vector<std::pair<std::wstring, std::vector<BYTE>>> TargetValues() {
    std::vector<std::pair<std::wstring, std::vector<BYTE>>> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTarget, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        BYTE data[1024];
        DWORD nameLength = 256, size = sizeof data;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, nullptr, data, &size) != ERROR_SUCCESS) break;
        values.emplace_back(name, std::vector<BYTE>(data, data + size));
    }
    RegCloseKey(key);
    return values;
}

// The model's keys of both views, as the other tests of the pre-print
// printer find them: kept aside before a suite, put back after it, as the
// roads write the model key and the suite takes the printer key apart.
void KeepModelKeys() {
    PrePrintPrinter();
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        DeleteTree(kKept, view);
        CopyTree(kModelKey, kKept, view);
    }
}

void RestoreModelKeys() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        DeleteLink(kPrinterKey, view);
        DeleteTree(kModelKey, view);
        if (CopyTree(kKept, kModelKey, view)) DeleteTree(kKept, view);
    }
    DeleteTree(kTargetParent, KEY_WOW64_64KEY);
}

// The printer key of one view made a link, the target's parent made and
// the target removed; the link goes at the end.
class LinkedPrinterKey {
public:
    explicit LinkedPrinterKey(REGSAM view) : m_view(view) {
        DeleteTree(kPrinterKey, view);
        DeleteTree(kTargetParent, KEY_WOW64_64KEY);
        HKEY parent = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTargetParent, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                            &parent, nullptr) == ERROR_SUCCESS)
            RegCloseKey(parent);
        m_linked = MakeLink(kPrinterKey, view, kTargetNative);
    }
    ~LinkedPrinterKey() { DeleteLink(kPrinterKey, m_view); }
    LinkedPrinterKey(const LinkedPrinterKey&) = delete;
    LinkedPrinterKey& operator=(const LinkedPrinterKey&) = delete;
    bool Made() const { return m_linked; }

private:
    REGSAM m_view;
    bool m_linked = false;
};

// A key made through the link lands at the target: the link works.
bool LinkMakesTheTarget(REGSAM view) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPrinterKey, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    const bool made = Exists(kTarget, KEY_WOW64_64KEY);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTarget, KEY_WOW64_64KEY, 0);
    return made && !Exists(kTarget, KEY_WOW64_64KEY);
}

// The target made, holding Keep, and read through the link.
bool TargetHoldsKeep(REGSAM view) {
    if (RegSetKeyValueW(HKEY_LOCAL_MACHINE, kTarget, L"Keep", REG_DWORD, &kKeep, sizeof kKeep) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof value;
    return RegGetValueW(HKEY_LOCAL_MACHINE, kPrinterKey, L"Keep",
                        RRF_RT_REG_DWORD | (view == KEY_WOW64_32KEY ? RRF_SUBKEY_WOW6432KEY : RRF_SUBKEY_WOW6464KEY),
                        nullptr, &value, &size) == ERROR_SUCCESS &&
           value == kKeep;
}

void Upgrade() {
    std::wstring name = PrePrintPrinter();
    DriverUpgradeInfo1 info{name.data(), nullptr};
    Driver().upgrade(1, reinterpret_cast<BYTE*>(&info));
}

void Initialize() {
    std::wstring name = PrePrintPrinter();
    Events().printerEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
}

// With a reply of the simulated printer, so that the items are written.
void PrePrintStatus() {
    std::vector<BYTE> record = OwnRecord(PrePrintPrinter());
    PokeAt<DWORD>(record, 464, 0x40 | 0x200);
    GuardedBuffer caller(record.size());
    std::memcpy(caller.data(), record.data(), record.size());
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", (std::wstring(QZPP_SCRIPTS) + L"\\idle.vqs").c_str());
    Events().prePrint(caller.record(), HandleOf(PrePrintPrinter()));
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
}

void EndDocReset() {
    Events().document(HandleOf(PrePrintPrinter()), nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr);
}

struct LinkCase {
    const char* name;
    void (*road)();
    REGSAM view;
};

class PrinterKeyLink : public testing::TestWithParam<LinkCase> {
protected:
    static void SetUpTestSuite() { KeepModelKeys(); }
    static void TearDownTestSuite() { RestoreModelKeys(); }
};

TEST_P(PrinterKeyLink, NothingIsMadeOrWrittenAtTheTarget) {
    const LinkCase& c = GetParam();
    {
        SCOPED_TRACE("the target missing");
        LinkedPrinterKey link(c.view);
        ASSERT_TRUE(link.Made());
        ASSERT_TRUE(LinkMakesTheTarget(c.view));
        c.road();
        EXPECT_FALSE(Exists(kTarget, KEY_WOW64_64KEY)) << "the target was made through the link";
    }
    {
        SCOPED_TRACE("the target holding Keep");
        LinkedPrinterKey link(c.view);
        ASSERT_TRUE(link.Made());
        ASSERT_TRUE(TargetHoldsKeep(c.view));
        const auto before = TargetValues();
        c.road();
        EXPECT_EQ(TargetValues(), before) << "a value was added or changed through the link";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, PrinterKeyLink,
    testing::Values(LinkCase{"Upgrade64", Upgrade, KEY_WOW64_64KEY}, LinkCase{"Upgrade32", Upgrade, KEY_WOW64_32KEY},
                    LinkCase{"Initialize64", Initialize, KEY_WOW64_64KEY},
                    LinkCase{"Initialize32", Initialize, KEY_WOW64_32KEY},
                    LinkCase{"PrePrintStatus64", PrePrintStatus, KEY_WOW64_64KEY},
                    LinkCase{"PrePrintStatus32", PrePrintStatus, KEY_WOW64_32KEY},
                    LinkCase{"EndDocReset64", EndDocReset, KEY_WOW64_64KEY},
                    LinkCase{"EndDocReset32", EndDocReset, KEY_WOW64_32KEY}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// A record of another driver asking for every status bit: the pre-print
// status answers as for the printer's own default record, whose request
// word it then is.
class PrePrintCallerRecord : public testing::Test {
protected:
    static void SetUpTestSuite() { KeepModelKeys(); }
    static void TearDownTestSuite() { RestoreModelKeys(); }
};

TEST_F(PrePrintCallerRecord, AnotherDriversRecordAnswersAsThePrintersDefault) {
    const std::wstring& printer = PrePrintPrinter();
    const std::vector<BYTE> own = ModelDefaultRecord(printer);
    std::vector<BYTE> other = own;
    const wchar_t otherDriver[] = L"VEXOR QZ-100 Demo";
    std::memset(other.data() + 224, 0, 64);
    std::memcpy(other.data() + 224, otherDriver, sizeof otherDriver);
    PokeAt<DWORD>(other, 464, 0xFFFFFFFF);
    auto ask = [&](const std::vector<BYTE>& record) {
        GuardedBuffer caller(record.size());
        std::memcpy(caller.data(), record.data(), record.size());
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", (std::wstring(QZPP_SCRIPTS) + L"\\ink-low.vqs").c_str());
        const DWORD word = Events().prePrint(caller.record(), HandleOf(printer));
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
        return word;
    };
    // The first answer writes the reply's items; the same reply then leaves
    // the registry as it is.
    ask(own);
    const DWORD ownWord = ask(own);
    EXPECT_EQ(ask(other), ownWord) << std::hex << ownWord;
    EXPECT_EQ(ask(own), ownWord) << "the registry state stayed";
}

}  // namespace
