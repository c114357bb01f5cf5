// The library's COM server: the class factory and the provider object. The
// provider keeps nothing between calls but the printer it is bound to;
// every operation runs on a session of its own.
//
// Threads: the print system may call one provider from several threads at
// once. Reference counts, the server lock count and the count of live
// objects change only through interlocked operations; the bound printer is
// an atomic pointer written by BindPrinter and read by every operation.
// Nothing else is shared.
#pragma once
#include <windows.h>

#include <atomic>

#include "PrintTicketProvider.h"

class IOemCF : public IClassFactory {
public:
    IOemCF();
    virtual ~IOemCF();
    IOemCF(const IOemCF&) = delete;
    IOemCF& operator=(const IOemCF&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    LONG m_cRef = 1;
};

class IPTProvider : public IPrintTicketProvider {
public:
    IPTProvider();
    virtual ~IPTProvider();
    IPTProvider(const IPTProvider&) = delete;
    IPTProvider& operator=(const IPTProvider&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE printer, INT** versions, INT* count) override;
    HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE printer, INT version, DWORD* shimOptions, DWORD* devModeFlags,
                                          INT* namespaceCount, BSTR** namespaces) override;
    HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* defaultNamespace) override;
    HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG sizeIn, DEVMODEW* devModeIn,
                                                          ULONG* sizeOut, DEVMODEW** devModeOut) override;
    HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG size, DEVMODEW* devMode,
                                                          IXMLDOMDocument2* ticket) override;
    HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* ticket,
                                                   IXMLDOMDocument2** capabilities) override;
    HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* ticket) override;

private:
    LONG m_cRef = 1;
    std::atomic<HANDLE> m_hPrinter{nullptr};  // the caller's; never closed here
};

extern "C" {
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out);
HRESULT WINAPI DllCanUnloadNow();
}
