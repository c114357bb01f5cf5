// One provider called from eight threads at once answers every thread as
// it answers one.
#include <gtest/gtest.h>

#include <process.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "ProviderSupport.h"
#include "tests/common/TestSupport.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 3;

// What one thread gets from a round of every road.
struct Answers {
    std::wstring ticket;        // meaning of the DEVMODE's ticket
    std::vector<BYTE> devMode;  // the ticket converted back over another base
    std::wstring capabilities;  // meaning of the capabilities
    std::wstring validated;     // meaning of an empty ticket once validated
    HRESULT validation = E_FAIL;
};

// The snapshot default of a capabilities document: the printer's stored
// record as the driver passes it on.
std::vector<BYTE> SnapshotDefault(const std::wstring& meaning) {
    const size_t property = meaning.find(L"DefaultValue");
    if (property == std::wstring::npos) return {};
    const size_t start = meaning.find(L">", meaning.find(L"<", property)) + 1;
    const size_t end = meaning.find(L"<", start);
    return BytesOf(meaning.substr(start, end - start));
}

Answers Round(IPrintTicketProvider* provider, const std::vector<BYTE>& record, const std::vector<BYTE>& base) {
    Answers a;
    ComRef<IXMLDOMDocument2> ticket = ToTicket(provider, record);
    a.ticket = MeaningOf(XmlText(ticket.get()));
    a.devMode = ToDevMode(provider, ticket.get(), base).record;
    ComRef<IXMLDOMDocument2> capabilities;
    if (SUCCEEDED(provider->GetPrintCapabilities(nullptr, capabilities.Put())))
        a.capabilities = MeaningOf(XmlText(capabilities.get()));
    ComRef<IXMLDOMDocument2> empty = LoadXml(EmptyTicketXml());
    a.validation = provider->ValidatePrintTicket(empty.get());
    a.validated = MeaningOf(XmlText(empty.get()));
    return a;
}

struct Shared {
    IPrintTicketProvider* provider;
    std::vector<BYTE> record, base;
    HANDLE start;  // manual-reset: every thread starts at once
    std::vector<Answers> answers[kThreads];
    std::atomic<int> next{0};
};

unsigned __stdcall Worker(void* context) {
    auto* shared = static_cast<Shared*>(context);
    const int me = shared->next++;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    WaitForSingleObject(shared->start, 60000);
    for (int round = 0; round < kRounds; ++round)
        shared->answers[me].push_back(Round(shared->provider, shared->record, shared->base));
    CoUninitialize();
    return 0;
}

TEST(Threads, EightAtOnce) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    Shared shared;
    shared.provider = provider.get();
    shared.record = DefaultRecord();
    Poke<short>(shared.record, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
    shared.base = StoredRecord();
    const Answers alone = Round(provider.get(), shared.record, shared.base);
    ASSERT_EQ(alone.validation, kSPtConflictResolved);
    ASSERT_EQ(alone.devMode.size(), 1016u);
    ASSERT_FALSE(alone.capabilities.empty());
    // The spooler leaves the bytes past the record's names undefined; none
    // of them reaches a document.
    std::vector<BYTE> snapshot = SnapshotDefault(alone.capabilities);
    ASSERT_GE(snapshot.size(), sizeof(DEVMODEW));
    const std::vector<BYTE> asRead = snapshot;
    ClearPastNames(snapshot);
    EXPECT_TRUE(SameRecord(asRead, snapshot));

    shared.start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE threads[kThreads];
    for (HANDLE& t : threads)
        t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Worker, &shared, 0, nullptr));
    SetEvent(shared.start);
    EXPECT_EQ(WaitForMultipleObjects(kThreads, threads, TRUE, 600000), WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(shared.start);
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(shared.answers[i].size(), static_cast<size_t>(kRounds)) << i;
        for (const Answers& a : shared.answers[i]) {
            EXPECT_EQ(a.ticket, alone.ticket) << "thread " << i;
            EXPECT_TRUE(SameRecord(a.devMode, alone.devMode)) << "thread " << i;
            EXPECT_EQ(a.capabilities, alone.capabilities) << "thread " << i;
            EXPECT_EQ(a.validated, alone.validated) << "thread " << i;
            EXPECT_EQ(a.validation, alone.validation) << "thread " << i;
        }
    }
}

}  // namespace
