/*
 * Loads the demo printer's driver once and hands tests its provider, printer handle and records.
 * Driver() and Printer() keep their objects in function statics, so the tests of a process share
 * one library and one handle, while BoundProvider() makes a provider per call. ToDevMode() and
 * ToTicket() wrap the two conversions and take their records by value, so the provider works on a
 * copy and the caller's bytes stay as they were.
 */
#include "ProviderSupport.h"

#include <winspool.h>

#include "host/PrinterInstall.h"
#include "tests/common/TestSupport.h"

const TicketDriver& Driver() {
    static TicketDriver driver;
    static bool loaded = [] {
        std::wstring error;
        const bool ok = LoadTicketDriver(DemoPrinter(), driver, error);
        EXPECT_TRUE(ok) << std::string(error.begin(), error.end());
        return ok;
    }();
    // EXPECT_TRUE only records the failure, so the process ends here before a caller can use a
    // driver that did not load.
    if (!loaded) std::abort();
    return driver;
}

HANDLE Printer() {
    static TestPrinterHandle handle(DemoPrinter());
    return handle.get();
}

ComRef<IPrintTicketProvider> BoundProvider() {
    HRESULT hr = S_OK;
    ComRef<IPrintTicketProvider> provider = NewProvider(Driver(), &hr);
    EXPECT_EQ(hr, S_OK);
    if (!provider) return provider;
    DWORD shim = 0, flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    EXPECT_EQ(provider->BindPrinter(Printer(), 1, &shim, &flags, &count, &namespaces), S_OK);
    // The strings and the array holding them are separate allocations, so each string goes first
    // and the array after.
    for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    return provider;
}

std::vector<BYTE> DefaultRecord() { return DriverDefaultDevMode(Driver().exports, DemoPrinter()); }

std::vector<BYTE> StoredRecord() { return PrinterDevMode(Printer()); }

Conversion ToDevMode(IPrintTicketProvider* provider, IXMLDOMDocument2* ticket, std::vector<BYTE> base) {
    Conversion c;
    TaskDevMode out;
    c.result = provider->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(base.size()),
                                                     base.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(base.data()),
                                                     &out.size, &out.record);
    c.nullOut = out.record == nullptr;
    c.record = out.bytes();
    return c;
}

ComRef<IXMLDOMDocument2> ToTicket(IPrintTicketProvider* provider, std::vector<BYTE> record, HRESULT* result) {
    ComRef<IXMLDOMDocument2> ticket = LoadXml(EmptyTicketXml());
    const HRESULT hr = provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(record.size()),
                                                            reinterpret_cast<DEVMODEW*>(record.data()), ticket.get());
    // The ticket is returned even when the conversion failed; only the result tells.
    if (result != nullptr) *result = hr;
    return ticket;
}
