// The print system's PrintTicket client: the driver library of an installed
// printer loaded from the printer driver folder, its provider got through
// DllGetClassObject (no registration), and the MSXML 6.0 documents handed
// to it. Shared by the host program and the provider's tests.
#pragma once
#include <windows.h>
#include <msxml2.h>

#include <string>
#include <vector>

#include "DriverLibrary.h"
#include "printticket/ComRef.h"
#include "printticket/PrintTicketProvider.h"

struct TicketDriver {
    DriverExports exports;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

// The printer's driver library with its COM exports; it stays loaded
// while `driver` holds it.
bool LoadTicketDriver(const wchar_t* printerName, TicketDriver& driver, std::wstring& error);

// A provider made by the library's class factory; empty on failure, the
// failing result in result.
ComRef<IPrintTicketProvider> NewProvider(const TicketDriver& driver, HRESULT* result = nullptr);

// An MSXML 6.0 document, empty or loaded from text (empty when the text
// does not parse); the document's text as MSXML writes it.
ComRef<IXMLDOMDocument2> NewXmlDocument();
ComRef<IXMLDOMDocument2> LoadXml(const std::wstring& text);
std::wstring XmlText(IXMLDOMDocument2* document);

// A ticket with no settings, as a client starts one.
std::wstring EmptyTicketXml();

// COM on the calling thread while it lives: uninitialised at the end only
// when this initialised it (a thread already in another apartment keeps it).
class ComApartment {
public:
    explicit ComApartment(DWORD mode) : m_result(CoInitializeEx(nullptr, mode)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// The printer's stored DEVMODE, dmSize + dmDriverExtra bytes (empty when it
// has none), and the driver's default record (CDM_DRIVER_DEFAULT).
std::vector<BYTE> PrinterDevMode(HANDLE printer);
// The DEVMODE a PRINTER_INFO_2 block points to, its header and the bytes it
// declares all within the block; empty otherwise.
std::vector<BYTE> DevModeWithin(const BYTE* block, size_t size);
std::vector<BYTE> DriverDefaultDevMode(const DriverExports& exports, const wchar_t* printerName);

// A DEVMODE block the provider handed out, freed with CoTaskMemFree.
struct TaskDevMode {
    DEVMODEW* record = nullptr;
    ULONG size = 0;
    ~TaskDevMode() { CoTaskMemFree(record); }
    std::vector<BYTE> bytes() const {
        const BYTE* at = reinterpret_cast<const BYTE*>(record);
        return record != nullptr ? std::vector<BYTE>(at, at + size) : std::vector<BYTE>();
    }
};
