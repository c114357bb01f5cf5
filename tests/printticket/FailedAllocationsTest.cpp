// The provider's roads with one allocation of the driver's code failing at
// a time: a call that fails hands nothing out, on every road.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PtTestSupport.h"
#include "printticket/Provider.h"
#include "tests/common/FailingAllocations.h"

namespace {

ComRef<IPTProvider> BoundDemoProvider() {
    ComRef<IPTProvider> provider(new IPTProvider);
    DWORD shim = 0, flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    EXPECT_EQ(provider->BindPrinter(DemoHandle(), 1, &shim, &flags, &count, &namespaces), S_OK);
    for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    return provider;
}

// The call arms the failure itself. Every allocation it makes is failed in
// turn when there are few; of many, the first ones and an even spread of
// the rest.
template <class Call>
void WalkFailures(Call call) {
    ASSERT_TRUE(SUCCEEDED(call(-1)));
    const long total = failing_allocations::g_seen;
    ASSERT_GT(total, 0);
    const long step = std::max(1L, total / 300);
    for (long at = 0; at < total; at += at < 40 ? 1 : step) call(at);
}

TEST(FailedAllocations, NothingHandedOutOnFailure) {
    ComRef<IPTProvider> provider = BoundDemoProvider();
    ComRef<IXMLDOMDocument2> ticket = Ticket(
        L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>");
    WalkFailures([&](long at) {
        IXMLDOMDocument2* capabilities = nullptr;
        HRESULT hr;
        {
            FailingAllocation failing(at);
            hr = provider->GetPrintCapabilities(ticket.get(), &capabilities);
        }
        if (FAILED(hr)) {
            EXPECT_EQ(capabilities, nullptr) << "allocation " << at;
        }
        if (capabilities != nullptr) capabilities->Release();
        return hr;
    });
    std::vector<BYTE> base = DemoRecord();
    WalkFailures([&](long at) {
        DEVMODEW* out = nullptr;
        ULONG size = 0;
        HRESULT hr;
        {
            FailingAllocation failing(at);
            hr = provider->ConvertPrintTicketToDevMode(ticket.get(), static_cast<ULONG>(base.size()),
                                                       reinterpret_cast<DEVMODEW*>(base.data()), &size, &out);
        }
        if (FAILED(hr)) {
            EXPECT_EQ(out, nullptr) << "allocation " << at;
        }
        CoTaskMemFree(out);
        return hr;
    });
}

}  // namespace
