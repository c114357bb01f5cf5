/*
 * Loads a printer's driver library, makes its PrintTicket provider straight from the library's
 * class factory, and prepares the XML documents and DEVMODE records that go in and out of it. A
 * caller first fills a TicketDriver and then passes it to NewProvider; the library has to stay
 * loaded as long as the provider is in use. COM must be initialised on the thread before a
 * provider or a document is made. Failures come back as empty values, with a text or an HRESULT
 * where the caller can take one.
 */
#include "TicketClient.h"

#include <winspool.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ExportBinder.h"

// On failure error says why, and driver may already be partly filled. BindExports returns the name
// of an export it could not find, or null when both were bound; the name is widened character by
// character, which suits plain ASCII names.
bool LoadTicketDriver(const wchar_t* printerName, TicketDriver& driver, std::wstring& error) {
    if (!LoadDriverLibrary(printerName, driver.exports, error)) return false;
    const char* missing = BindExports(driver.exports.module, {{"DllGetClassObject", driver.getClassObject},
                                                              {"DllCanUnloadNow", driver.canUnloadNow}});
    if (missing != nullptr) error = driver.exports.path + L" lacks " + std::wstring(missing, missing + strlen(missing));
    return missing == nullptr;
}

ComRef<IPrintTicketProvider> NewProvider(const TicketDriver& driver, HRESULT* result) {
    ComRef<IPrintTicketProvider> provider;
    ComRef<IClassFactory> factory;
    HRESULT hr = driver.getClassObject(kClsidPrintTicketProvider, IID_IClassFactory,
                                       reinterpret_cast<void**>(factory.Put()));
    if (SUCCEEDED(hr))
        hr = factory->CreateInstance(nullptr, kIidPrintTicketProvider, reinterpret_cast<void**>(provider.Put()));
    if (result != nullptr) *result = hr;
    if (FAILED(hr)) provider.Reset();
    return provider;
}

ComRef<IXMLDOMDocument2> NewXmlDocument() {
    ComRef<IXMLDOMDocument2> document;
    if (FAILED(CoCreateInstance(kClsidDomDocument60, nullptr, CLSCTX_INPROC_SERVER, kIidXmlDomDocument2,
                                reinterpret_cast<void**>(document.Put()))))
        return {};
    // With async off, loadXML has finished parsing when it returns, so LoadXml can trust its
    // result at once.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    return document;
}

ComRef<IXMLDOMDocument2> LoadXml(const std::wstring& text) {
    ComRef<IXMLDOMDocument2> document = NewXmlDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // loadXML reports text that does not parse with S_FALSE, which SUCCEEDED would let through;
    // hence the comparison with S_OK.
    if (!document || document->loadXML(Bstr(text.c_str()).get(), &loaded) != S_OK || !loaded) return {};
    return document;
}

std::wstring XmlText(IXMLDOMDocument2* document) {
    Bstr text;
    if (document == nullptr || FAILED(document->get_xml(text.Put()))) return L"";
    return std::wstring(text.c_str(), text.length());
}

std::wstring EmptyTicketXml() {
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           L"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
           L"version=\"1\"/>";
}

std::vector<BYTE> PrinterDevMode(HANDLE printer) {
    DWORD needed = 0;
    // This call is expected to fail; it only asks for the size.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W)) return {};
    std::vector<BYTE> block(needed);
    if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return {};
    return DevModeWithin(block.data(), block.size());
}

std::vector<BYTE> DevModeWithin(const BYTE* block, size_t size) {
    if (block == nullptr || size < sizeof(PRINTER_INFO_2W)) return {};
    // The pointer comes from inside the block, so it is checked as a plain number before anything
    // is read through it.
    const DEVMODEW* record = reinterpret_cast<const PRINTER_INFO_2W*>(block)->pDevMode;
    const auto at = reinterpret_cast<uintptr_t>(record), start = reinterpret_cast<uintptr_t>(block);
    constexpr size_t kHeader = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    // The header first, then what it declares.
    if (record == nullptr || at < start || at - start > size || size - (at - start) < kHeader) return {};
    const size_t bytes = static_cast<size_t>(record->dmSize) + record->dmDriverExtra;
    // Compared by subtraction, so no sum can overflow. In a block of 1000 bytes with the record at
    // 200, dmSize 220 and 580 extra bytes make 800 and just fit; 581 would give an empty result.
    if (bytes > size - (at - start)) return {};
    const BYTE* first = reinterpret_cast<const BYTE*>(record);
    return std::vector<BYTE>(first, first + bytes);
}

std::vector<BYTE> DriverDefaultDevMode(const DriverExports& exports, const wchar_t* printerName) {
    // convert takes a writable name, so it gets a copy.
    std::wstring name = printerName;
    LONG count = 0;
    // Without an output buffer, the call only stores the needed size in count.
    exports.convert(name.data(), nullptr, nullptr, &count, kDriverDefaultDevMode);
    if (count <= 0) return {};
    std::vector<BYTE> record(static_cast<size_t>(count));
    if (!exports.convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(record.data()), &count,
                         kDriverDefaultDevMode))
        return {};
    return record;
}
