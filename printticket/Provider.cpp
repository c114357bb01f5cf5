/*
 * Serves the provider's COM class: DllGetClassObject hands out a factory, the factory creates
 * providers, and a provider passes its conversion, capabilities and validation calls to a
 * PtSession made for that one call. What lasts between calls is the printer handle, which
 * BindPrinter stores and the later operations use, so binding has to come first. Two global
 * counters, one for server locks and one for live factories and providers, decide whether the
 * library may be unloaded.
 */
#include "Provider.h"

#include <memory>
#include <new>

#include "Session.h"

namespace {

// Changed only by LockServer.
LONG g_lServerLocks = 0;
// Factories and providers alive: the library must stay while one lives.
LONG g_lLiveObjects = 0;

// Returns the value the increment itself produced; reading the counter afterwards could pick up
// another thread's change.
ULONG AddRefOf(LONG& count) { return static_cast<ULONG>(InterlockedIncrement(&count)); }

template <class Object>
ULONG ReleaseOf(Object* object, LONG& count) {
    // The decrement's own result decides, so exactly one thread sees 0 and deletes. count is a
    // member of the object and is gone after the delete, which is why the return uses the local
    // copy.
    const LONG left = InterlockedDecrement(&count);
    if (left == 0) delete object;
    return static_cast<ULONG>(left);
}

// One operation on a session of its own, destroyed on every path; nothing
// thrown inside crosses the COM boundary.
template <class Work>
HRESULT RunSession(HANDLE printer, Work work) {
    try {
        // The constructor runs inside the try block too, so an exception from it also becomes
        // E_FAIL. The non-throwing new reports lack of memory as null, with the same result.
        std::unique_ptr<PtSession> session(new (std::nothrow) PtSession(printer));
        if (!session) return E_FAIL;
        return work(*session);
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

// ------------------------------------------------------------ factory

IOemCF::IOemCF() { InterlockedIncrement(&g_lLiveObjects); }
// Pairs with the constructor's increment, so the count follows the object's lifetime and not its
// number of references.
IOemCF::~IOemCF() { InterlockedDecrement(&g_lLiveObjects); }

HRESULT STDMETHODCALLTYPE IOemCF::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    // IUnknown and IClassFactory yield the same pointer, as COM requires for comparing object
    // identity. The reference added here belongs to the caller.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE IOemCF::AddRef() { return AddRefOf(m_cRef); }
ULONG STDMETHODCALLTYPE IOemCF::Release() { return ReleaseOf(this, m_cRef); }

HRESULT STDMETHODCALLTYPE IOemCF::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    // Aggregation is refused before anything is allocated.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    IPTProvider* provider = new (std::nothrow) IPTProvider;
    if (provider == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = provider->QueryInterface(iid, out);
    // Gives up the creator's reference and relies on m_cRef starting at 1. After a successful
    // query the count goes from 2 to 1 and the caller holds the provider; after a refused
    // interface it goes from 1 to 0 and the provider is deleted.
    provider->Release();
    return hr;
}

// Calls must come in pairs, since one lock without its unlock keeps DllCanUnloadNow at S_FALSE.
HRESULT STDMETHODCALLTYPE IOemCF::LockServer(BOOL lock) {
    if (lock)
        InterlockedIncrement(&g_lServerLocks);
    else
        InterlockedDecrement(&g_lServerLocks);
    return S_OK;
}

// ------------------------------------------------------------ provider

IPTProvider::IPTProvider() { InterlockedIncrement(&g_lLiveObjects); }
IPTProvider::~IPTProvider() { InterlockedDecrement(&g_lLiveObjects); }

HRESULT STDMETHODCALLTYPE IPTProvider::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidPrintTicketProvider)) {
        *out = static_cast<IPrintTicketProvider*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE IPTProvider::AddRef() { return AddRefOf(m_cRef); }
ULONG STDMETHODCALLTYPE IPTProvider::Release() { return ReleaseOf(this, m_cRef); }

HRESULT STDMETHODCALLTYPE IPTProvider::GetSupportedVersions(HANDLE printer, INT** versions, INT* count) {
    // Uses the handle passed in and neither reads nor changes the bound printer, so it works
    // before BindPrinter.
    return RunSession(printer, [&](PtSession& session) { return session.GetVersions(versions, count); });
}

HRESULT STDMETHODCALLTYPE IPTProvider::BindPrinter(HANDLE printer, INT version, DWORD* shimOptions,
                                                   DWORD* devModeFlags, INT* namespaceCount, BSTR** namespaces) {
    // The handle is kept as given, without duplicating it, so it must stay valid for as long as
    // later calls use it. Binding again replaces it.
    m_hPrinter = printer;
    const HRESULT hr = RunSession(printer, [&](PtSession& session) {
        return session.BindPrinter(version, shimOptions, devModeFlags, namespaceCount, namespaces);
    });
    // A provider whose binding failed works on no printer until bound again.
    if (FAILED(hr)) m_hPrinter = nullptr;
    return hr;
}

HRESULT STDMETHODCALLTYPE IPTProvider::QueryDeviceNamespace(BSTR* defaultNamespace) {
    // The session goes unused here; the wrapper still turns an exception into E_FAIL.
    return RunSession(m_hPrinter, [&](PtSession&) -> HRESULT {
        if (defaultNamespace == nullptr) return E_INVALIDARG;
        CVXInkQueryPrintTicket query;
        *defaultNamespace = SysAllocString(query.PrivateNamespace());
        // SysAllocString returns null when memory runs out, which is reported as a failure.
        return *defaultNamespace != nullptr ? S_OK : E_FAIL;
    });
}

HRESULT STDMETHODCALLTYPE IPTProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG sizeIn,
                                                                   DEVMODEW* devModeIn, ULONG* sizeOut,
                                                                   DEVMODEW** devModeOut) {
    // Capturing by reference is sound because RunSession calls the lambda before it returns and
    // does not keep it.
    return RunSession(m_hPrinter, [&](PtSession& session) {
        return session.ConvertTicketToDevmode(ticket, sizeIn, devModeIn, sizeOut, devModeOut);
    });
}

HRESULT STDMETHODCALLTYPE IPTProvider::ConvertDevModeToPrintTicket(ULONG size, DEVMODEW* devMode,
                                                                   IXMLDOMDocument2* ticket) {
    return RunSession(m_hPrinter,
                      [&](PtSession& session) { return session.ConvertDevmodeToTicket(size, devMode, ticket); });
}

HRESULT STDMETHODCALLTYPE IPTProvider::GetPrintCapabilities(IXMLDOMDocument2* ticket,
                                                            IXMLDOMDocument2** capabilities) {
    return RunSession(m_hPrinter, [&](PtSession& session) { return session.GetCapabilities(ticket, capabilities); });
}

HRESULT STDMETHODCALLTYPE IPTProvider::ValidatePrintTicket(IXMLDOMDocument2* ticket) {
    return RunSession(m_hPrinter, [&](PtSession& session) { return session.Validate(ticket); });
}

// ------------------------------------------------------------ exports

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
    if (!IsEqualCLSID(clsid, kClsidPrintTicketProvider)) return CLASS_E_CLASSNOTAVAILABLE;
    IOemCF* factory = new (std::nothrow) IOemCF;
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    // Same reference handling as in CreateInstance: the factory survives if the query succeeded
    // and is deleted if it did not.
    factory->Release();
    return hr;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
    // Exchanging 0 for 0 leaves the value unchanged and serves as an atomic read.
    const LONG locks = InterlockedCompareExchange(&g_lServerLocks, 0, 0);
    const LONG live = InterlockedCompareExchange(&g_lLiveObjects, 0, 0);
    // Both counts must be 0. A client that has released its factory but still holds one provider
    // leaves live at 1, and the answer is S_FALSE.
    return locks == 0 && live == 0 ? S_OK : S_FALSE;
}
