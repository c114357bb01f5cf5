// qzhost ticket caps|to-ticket|to-devmode|validate [printer] [ticket file]
// qzhost ticket choose [printer]
// qzhost ticket papers [printer]
// qzhost ticket bench [printer] [seconds per road]
// Each verb loads the printer's driver library from the printer driver
// folder, gets its PrintTicket provider through DllGetClassObject, binds
// the printer and prints the documents it hands back.
#include "TicketCommands.h"

#include <windows.h>
#include <winspool.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "PrinterInstall.h"
#include "TicketClient.h"

namespace {

// Ticket files are outside input: no more than this is read.
constexpr DWORD kMaxTicketFileBytes = 16u << 20;

// Always ten characters: E_FAIL gives 0x80004005.
std::wstring Hex(HRESULT hr) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// Reads the whole file as UTF-8. A missing, oversized or partly read file gives false and leaves
// text as it was. An empty file succeeds with empty text, which then fails as XML in TicketFrom.
bool ReadTicketFile(const wchar_t* path, std::wstring& text) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    std::string bytes;
    // The limit of 16,777,216 bytes also keeps the size within the DWORD and int casts below.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxTicketFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    CloseHandle(file);
    if (!ok) return false;
    // The first call counts the characters and the second writes them. The byte count is given
    // explicitly, so no terminating null is counted.
    const int chars = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text.resize(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), chars);
    return true;
}

void PrintRecord(const wchar_t* verb, const wchar_t* what, const std::vector<BYTE>& bytes) {
    // A record shorter than the structure gets only its length printed, because reading its fields
    // would run past the end.
    if (bytes.size() < sizeof(DEVMODEW)) {
        wprintf(L"%ls: %ls: %zu bytes\n", verb, what, bytes.size());
        return;
    }
    const auto* r = reinterpret_cast<const DEVMODEW*>(bytes.data());
    wprintf(L"%ls: %ls: %zu bytes (dmSize %u, dmDriverExtra %u), orientation %d, paper %d, copies %d, "
            L"source %d, colour %d, duplex %d, media %lu\n",
            verb, what, bytes.size(), r->dmSize, r->dmDriverExtra, r->dmOrientation, r->dmPaperSize, r->dmCopies,
            r->dmDefaultSource, r->dmColor, r->dmDuplex, r->dmMediaType);
}

// The library, the printer and a provider bound to it, as a client holds
// them for one command.
class TicketSession {
public:
    // Goes through library, printer and provider in turn and returns with a message at the first
    // failure. The provider comes last, so ok() needs to test only that; the destructor still
    // closes a printer opened before a later step failed.
    TicketSession(const wchar_t* verb, const wchar_t* printerName)
        : m_com(COINIT_MULTITHREADED), m_verb(verb), m_name(printerName) {
        std::wstring error;
        if (!LoadTicketDriver(printerName, m_driver, error)) {
            fwprintf(stderr, L"ticket %ls: %ls\n", verb, error.c_str());
            return;
        }
        // OpenPrinterW takes a writable name, so it gets the session's own copy, not the caller's
        // pointer.
        if (!OpenPrinterW(m_name.data(), &m_printer, nullptr)) {
            fwprintf(stderr, L"ticket %ls: cannot open printer \"%ls\" (error %lu)\n", verb, printerName,
                     GetLastError());
            return;
        }
        HRESULT hr = S_OK;
        m_provider = NewProvider(m_driver, &hr);
        if (!m_provider) {
            fwprintf(stderr, L"ticket %ls: no provider (%ls)\n", verb, Hex(hr).c_str());
            return;
        }
        wprintf(L"ticket %ls: driver library %ls\n", verb, m_driver.exports.path.c_str());
        // Describe is more than output: it binds the provider to the printer, so it has to come
        // before any conversion.
        Describe();
    }
    // The provider is released before the printer handle it was bound to is closed. The driver
    // library goes later still, with the members.
    ~TicketSession() {
        m_provider.Reset();
        if (m_printer != nullptr) ClosePrinter(m_printer);
    }
    bool ok() const { return static_cast<bool>(m_provider); }
    IPrintTicketProvider* provider() const { return m_provider.get(); }
    HANDLE printer() const { return m_printer; }
    const wchar_t* verb() const { return m_verb; }
    const TicketDriver& driver() const { return m_driver; }
    const std::wstring& name() const { return m_name; }

    // The printer's stored record, or the driver's default without one.
    std::vector<BYTE> BaseRecord() const {
        std::vector<BYTE> record = PrinterDevMode(m_printer);
        return record.empty() ? DriverDefaultDevMode(m_driver.exports, m_name.c_str()) : record;
    }

    void PrintDocument(IXMLDOMDocument2* document) const {
        const std::wstring text = XmlText(document);
        wprintf(L"%ls\n", text.c_str());
    }

private:
    // What the print system asks before it converts anything.
    void Describe() {
        // The provider allocates the array and the caller frees it. The pointer starts as null,
        // which CoTaskMemFree accepts, so the failing path needs no branch.
        INT* versions = nullptr;
        INT count = 0;
        HRESULT hr = m_provider->GetSupportedVersions(m_printer, &versions, &count);
        wprintf(L"ticket %ls: supported versions %ls:", m_verb, Hex(hr).c_str());
        for (INT i = 0; SUCCEEDED(hr) && i < count; ++i) wprintf(L" %d", versions[i]);
        wprintf(L"\n");
        CoTaskMemFree(versions);
        DWORD shim = 0, flags = 0;
        INT namespaceCount = 0;
        BSTR* namespaces = nullptr;
        hr = m_provider->BindPrinter(m_printer, 1, &shim, &flags, &namespaceCount, &namespaces);
        wprintf(L"ticket %ls: bound at version 1 %ls: shim options %lu, DEVMODE flags %lu\n", m_verb,
                Hex(hr).c_str(), shim, flags);
        // Each namespace string is freed on its own here, then the array that held them.
        for (INT i = 0; SUCCEEDED(hr) && i < namespaceCount; ++i) {
            wprintf(L"ticket %ls: namespace %ls\n", m_verb, namespaces[i] != nullptr ? namespaces[i] : L"(none)");
            SysFreeString(namespaces[i]);
        }
        CoTaskMemFree(namespaces);
        Bstr device;
        hr = m_provider->QueryDeviceNamespace(device.Put());
        wprintf(L"ticket %ls: device namespace %ls %ls\n", m_verb, Hex(hr).c_str(), device.c_str());
    }

    ComApartment m_com;  // first made, last gone
    const wchar_t* m_verb;
    std::wstring m_name;
    TicketDriver m_driver;
    HANDLE m_printer = nullptr;
    ComRef<IPrintTicketProvider> m_provider;
};

// The ticket of a file, or an empty one.
ComRef<IXMLDOMDocument2> TicketFrom(const wchar_t* verb, const wchar_t* path) {
    std::wstring text = EmptyTicketXml();
    if (path != nullptr && !ReadTicketFile(path, text)) {
        fwprintf(stderr, L"ticket %ls: cannot read %ls\n", verb, path);
        return {};
    }
    ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
    if (!ticket) fwprintf(stderr, L"ticket %ls: %ls is not an XML document\n", verb, path ? path : L"the ticket");
    return ticket;
}

int Capabilities(TicketSession& s, const wchar_t* ticketFile) {
    ComRef<IXMLDOMDocument2> ticket;
    // The assignment inside the condition loads the ticket only when a file was named. Without
    // one, ticket stays null and the capabilities are asked for with no ticket.
    if (ticketFile != nullptr && !(ticket = TicketFrom(s.verb(), ticketFile))) return 1;
    ComRef<IXMLDOMDocument2> capabilities;
    HRESULT hr = s.provider()->GetPrintCapabilities(ticket.get(), capabilities.Put());
    wprintf(L"ticket caps: PrintCapabilities %ls%ls\n", ticket ? L"for the ticket " : L"", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    s.PrintDocument(capabilities.get());
    return 0;
}

// Starts from a new empty ticket at each call, which the provider then fills, so nothing of an
// earlier conversion remains in it. The record is not const only because the provider's method
// takes a writable pointer.
HRESULT ToTicket(TicketSession& s, std::vector<BYTE>& record, ComRef<IXMLDOMDocument2>& ticket) {
    ticket = LoadXml(EmptyTicketXml());
    if (!ticket) return E_FAIL;
    return s.provider()->ConvertDevModeToPrintTicket(static_cast<ULONG>(record.size()),
                                                    reinterpret_cast<DEVMODEW*>(record.data()), ticket.get());
}

// The provider allocates the result. It is copied to out before TaskDevMode frees it at the end of
// the function. out is replaced on failure too, and is empty when no record came back.
HRESULT ToDevMode(TicketSession& s, IXMLDOMDocument2* ticket, std::vector<BYTE>& base, std::vector<BYTE>& out) {
    TaskDevMode result;
    HRESULT hr = s.provider()->ConvertPrintTicketToDevMode(
        ticket, static_cast<ULONG>(base.size()), reinterpret_cast<DEVMODEW*>(base.data()), &result.size,
        &result.record);
    out = result.bytes();
    return hr;
}

int ConvertToTicket(TicketSession& s) {
    std::vector<BYTE> record = s.BaseRecord();
    PrintRecord(L"ticket to-ticket", L"the printer's DEVMODE", record);
    ComRef<IXMLDOMDocument2> ticket;
    HRESULT hr = ToTicket(s, record, ticket);
    wprintf(L"ticket to-ticket: ConvertDevModeToPrintTicket %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    s.PrintDocument(ticket.get());
    return 0;
}

// A ticket file over the printer's DEVMODE; without one, the round trip
// DEVMODE -> ticket -> DEVMODE over another base.
int ConvertToDevMode(TicketSession& s, const wchar_t* ticketFile) {
    // In the round trip this is the other base, deliberately not the record the ticket is made
    // from.
    std::vector<BYTE> base = s.BaseRecord();
    std::vector<BYTE> out;
    if (ticketFile != nullptr) {
        ComRef<IXMLDOMDocument2> ticket = TicketFrom(s.verb(), ticketFile);
        if (!ticket) return 1;
        HRESULT hr = ToDevMode(s, ticket.get(), base, out);
        wprintf(L"ticket to-devmode: ConvertPrintTicketToDevMode %ls\n", Hex(hr).c_str());
        if (FAILED(hr)) return 1;
        PrintRecord(s.verb(), L"DEVMODE", out);
        return 0;
    }
    // The original: the driver's default turned to landscape with three
    // copies, as the provider validates it (an empty ticket over it).
    std::vector<BYTE> changed = DriverDefaultDevMode(s.driver().exports, s.name().c_str());
    // Orientation and copies are written through the structure below, so the record must hold at
    // least all of it.
    if (changed.size() < sizeof(DEVMODEW)) return 1;
    auto* r = reinterpret_cast<DEVMODEW*>(changed.data());
    r->dmOrientation = DMORIENT_LANDSCAPE;
    r->dmCopies = 3;
    std::vector<BYTE> original;
    ComRef<IXMLDOMDocument2> empty = LoadXml(EmptyTicketXml());
    // The empty ticket chooses nothing, so what comes back is the changed record in the form the
    // provider itself writes. Comparing with the raw record instead would count the provider's own
    // adjustments as losses of the round trip.
    HRESULT hr = ToDevMode(s, empty.get(), changed, original);
    wprintf(L"ticket to-devmode: the driver default, landscape, 3 copies, validated %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    PrintRecord(s.verb(), L"original", original);
    ComRef<IXMLDOMDocument2> ticket;
    hr = ToTicket(s, original, ticket);
    wprintf(L"ticket to-devmode: DEVMODE -> ticket %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    s.PrintDocument(ticket.get());
    PrintRecord(s.verb(), L"other base (the printer's DEVMODE)", base);
    // The base differs from the original, so a setting the ticket fails to carry shows up as the
    // printer's value instead of the original one.
    hr = ToDevMode(s, ticket.get(), base, out);
    wprintf(L"ticket to-devmode: ticket -> DEVMODE over the other base %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    PrintRecord(s.verb(), L"result", out);
    // The count covers the shorter of the two records, while exact also needs equal lengths. With
    // 800 bytes on both sides and one differing, it prints 799 of 800 and the command returns 1.
    size_t same = 0;
    for (size_t i = 0; i < out.size() && i < original.size(); ++i) same += out[i] == original[i];
    const bool exact = out == original;
    wprintf(L"ticket to-devmode: round trip %ls: %zu of %zu bytes equal\n", exact ? L"exact" : L"NOT exact", same,
            original.size());
    return exact ? 0 : 1;
}

// The Feature name and the Option name of each Feature of a ticket's root,
// as written.
std::vector<std::pair<std::wstring, std::wstring>> FeatureOptions(IXMLDOMDocument2* ticket) {
    std::vector<std::pair<std::wstring, std::wstring>> found;
    ComRef<IXMLDOMElement> root;
    if (FAILED(ticket->get_documentElement(root.Put())) || !root) return found;
    auto attribute = [](IXMLDOMNode* node, std::wstring& value) {
        ComRef<IXMLDOMElement> element;
        VARIANT v;
        VariantInit(&v);
        value.clear();
        // getAttribute answers S_FALSE for a missing attribute, so the test is for S_OK and a
        // string. A node that is no element, such as a text node, leaves value empty.
        if (SUCCEEDED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element.Put()))) &&
            element && element->getAttribute(Bstr(L"name").get(), &v) == S_OK && v.vt == VT_BSTR)
            value = v.bstrVal;
        VariantClear(&v);
    };
    auto localName = [](IXMLDOMNode* node) {
        BSTR name = nullptr;
        std::wstring text;
        if (SUCCEEDED(node->get_baseName(&name)) && name != nullptr) text = name;
        SysFreeString(name);
        return text;
    };
    ComRef<IXMLDOMNodeList> children;
    long count = 0;
    if (FAILED(root->get_childNodes(children.Put())) || !children || FAILED(children->get_length(&count))) return found;
    for (long i = 0; i < count; ++i) {
        ComRef<IXMLDOMNode> child;
        // The base name has no prefix, so a Feature is found whichever prefix the provider binds
        // to the framework's namespace.
        if (FAILED(children->get_item(i, child.Put())) || !child || localName(child.get()) != L"Feature") continue;
        std::wstring feature, option;
        attribute(child.get(), feature);
        ComRef<IXMLDOMNode> first;
        // Only the first child is asked for its name.
        if (SUCCEEDED(child->get_firstChild(first.Put())) && first) attribute(first.get(), option);
        found.emplace_back(feature, option);
    }
    return found;
}

// A ticket choosing another source, quality, colour and orientation for
// the printer's DEVMODE, and the ticket written back from the result.
int Choose(TicketSession& s) {
    // The names are compared as text, prefix included, with those in the ticket written back. A
    // choice thus counts only when the provider writes the same prefixes, psk and vxns200.
    const std::vector<std::pair<std::wstring, std::wstring>> chosen = {
        {L"psk:PageInputBin", L"psk:Manual"},
        {L"psk:PageOutputColor", L"psk:Monochrome"},
        {L"psk:PageOutputQuality", L"vxns200:Level2"},
        {L"psk:PageOrientation", L"psk:Landscape"},
    };
    // The prefixes used inside the name values must be declared here as well, since the XML parser
    // does not treat a value such as psk:Manual as a qualified name and would not complain.
    std::wstring text =
        L"<?xml version=\"1.0\"?><psf:PrintTicket "
        L"xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
        L"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
        L"xmlns:vxns200=\"urn:vexor:qz:printschema:v200\" version=\"1\">";
    for (const auto& [feature, option] : chosen) {
        text += L"<psf:Feature name=\"" + feature + L"\"><psf:Option name=\"" + option + L"\"/></psf:Feature>";
        wprintf(L"ticket choose: the ticket chooses %ls %ls\n", feature.c_str(), option.c_str());
    }
    text += L"</psf:PrintTicket>";
    ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
    if (!ticket) return 1;
    std::vector<BYTE> base = s.BaseRecord(), out;
    PrintRecord(L"ticket choose", L"the printer's DEVMODE", base);
    HRESULT hr = ToDevMode(s, ticket.get(), base, out);
    wprintf(L"ticket choose: ConvertPrintTicketToDevMode %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    PrintRecord(L"ticket choose", L"DEVMODE", out);
    ComRef<IXMLDOMDocument2> written;
    // Made from the converted record alone, so a choice can appear in it only if the DEVMODE kept
    // it.
    hr = ToTicket(s, out, written);
    wprintf(L"ticket choose: DEVMODE -> ticket %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    const auto back = FeatureOptions(written.get());
    for (const auto& [feature, option] : back)
        wprintf(L"ticket choose: written back %ls %ls\n", feature.c_str(), option.c_str());
    bool all = true;
    for (const auto& choice : chosen) {
        bool seen = false;
        // The order of the Features does not matter, and Features the ticket did not choose are
        // ignored. One missing choice is enough for the result 1.
        for (const auto& pair : back) seen = seen || pair == choice;
        all = all && seen;
    }
    wprintf(L"ticket choose: every choice written back: %ls\n", all ? L"yes" : L"NO");
    return all ? 0 : 1;
}

int Validate(TicketSession& s, const wchar_t* ticketFile) {
    ComRef<IXMLDOMDocument2> ticket = TicketFrom(s.verb(), ticketFile);
    if (!ticket) return 1;
    // Works on the ticket document itself, so the text printed below is the ticket as validation
    // left it.
    HRESULT hr = s.provider()->ValidatePrintTicket(ticket.get());
    wprintf(L"ticket validate: ValidatePrintTicket %ls%ls\n", Hex(hr).c_str(),
            hr == kSPtConflictResolved ? L" (conflicts resolved)" : L"");
    if (FAILED(hr)) return 1;
    s.PrintDocument(ticket.get());
    return 0;
}

// ------------------------------------------------------------ benchmark

class Stopwatch {
public:
    Stopwatch() {
        QueryPerformanceFrequency(&m_frequency);
        QueryPerformanceCounter(&m_start);
    }
    double Seconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // Ticks over ticks per second: 5,000,000 ticks at a frequency of 10,000,000 are 0.5
        // seconds.
        return static_cast<double>(now.QuadPart - m_start.QuadPart) / static_cast<double>(m_frequency.QuadPart);
    }

private:
    LARGE_INTEGER m_frequency, m_start;
};

// Calls per second of work, run for about the given time.
template <class Work>
double Rate(double seconds, Work work) {
    Stopwatch watch;
    long calls = 0;
    do {
        if (!work()) return 0;
        ++calls;
    } while (watch.Seconds() < seconds);
    return calls / watch.Seconds();
}

// MSXML's own parse and serialisation of a document's text: the floor.
double XmlRate(double seconds, const std::wstring& text) {
    return Rate(seconds, [&] {
        ComRef<IXMLDOMDocument2> document = LoadXml(text);
        // An empty text counts as a failure and makes the rate 0.
        return document && !XmlText(document.get()).empty();
    });
}

void Report(const wchar_t* road, double rate, double floor) {
    // The ratio says how many MSXML rounds fit in the time of one call: 50 calls against a floor
    // of 400 give 8.0. A rate of 0 prints 0.0 instead of dividing by it.
    wprintf(L"ticket bench: %-10ls %9.1f calls/s; MSXML parse and serialise of its document %9.1f/s; "
            L"ratio %.1f\n",
            road, rate, floor, rate > 0 ? floor / rate : 0.0);
}

int Benchmark(TicketSession& s, const wchar_t* secondsText) {
    // Text that is no number reads as 0 and is turned down by the next line. The time applies to
    // each of the eight measurements, four roads and their four floors, so the default of 2
    // seconds takes at least 16 in all.
    const double seconds = secondsText != nullptr ? _wtof(secondsText) : 2.0;
    if (seconds <= 0) return 1;
    IPrintTicketProvider* provider = s.provider();
    std::vector<BYTE> record = s.BaseRecord();
    ComRef<IXMLDOMDocument2> ticket;
    if (FAILED(ToTicket(s, record, ticket))) return 1;
    // Taken before anything is measured, because validation works on the ticket itself. The three
    // roads that deal in tickets are thus held against the same text.
    const std::wstring ticketText = XmlText(ticket.get());

    ComRef<IXMLDOMDocument2> capabilities;
    // One call outside the measurement, to get the document whose text sets the floor for this
    // road.
    if (FAILED(provider->GetPrintCapabilities(nullptr, capabilities.Put()))) return 1;
    const double caps = Rate(seconds, [&] {
        ComRef<IXMLDOMDocument2> document;
        return SUCCEEDED(provider->GetPrintCapabilities(nullptr, document.Put()));
    });
    Report(L"caps", caps, XmlRate(seconds, XmlText(capabilities.get())));

    // ToTicket parses an empty ticket each time, so that cost is part of this rate.
    const double toTicket = Rate(seconds, [&] {
        ComRef<IXMLDOMDocument2> made;
        return SUCCEEDED(ToTicket(s, record, made));
    });
    Report(L"to-ticket", toTicket, XmlRate(seconds, ticketText));

    const double toDevMode = Rate(seconds, [&] {
        std::vector<BYTE> out;
        return SUCCEEDED(ToDevMode(s, ticket.get(), record, out));
    });
    Report(L"to-devmode", toDevMode, XmlRate(seconds, ticketText));

    // The same ticket is validated over and over, so from the second call on the provider gets a
    // ticket it has already validated.
    const double validate = Rate(seconds, [&] { return SUCCEEDED(provider->ValidatePrintTicket(ticket.get())); });
    Report(L"validate", validate, XmlRate(seconds, ticketText));
    return 0;
}

// The paper size of a record: its paper id and its custom size words.
void PrintPaper(const wchar_t* what, const std::vector<BYTE>& record) {
    // The last field read ends at byte 778, so this bound covers all the reads below. A shorter
    // record prints nothing.
    if (record.size() < 780) return;
    short paper = 0, unit = 0;
    int width = 0, length = 0;
    memcpy(&paper, record.data() + offsetof(DEVMODEW, dmPaperSize), sizeof paper);
    // These offsets lie beyond the DEVMODEW structure, so the values are copied out by position.
    // With unit 1, a width of 1000 is 100 mm.
    memcpy(&width, record.data() + 768, sizeof width);
    memcpy(&length, record.data() + 772, sizeof length);
    memcpy(&unit, record.data() + 776, sizeof unit);
    wprintf(L"ticket papers: %ls: paper %d, custom size %d x %d (%ls)\n", what, paper, width, length,
            unit == 1 ? L"0.1 mm" : L"0.01 in");
}

// A ticket choosing a paper to the DEVMODE and back; the paper size Option
// written back and whether the custom size parameters came with it.
bool PaperRoundTrip(TicketSession& s, const std::wstring& label, const std::wstring& body, const wchar_t* expected) {
    const std::wstring text =
        L"<?xml version=\"1.0\"?><psf:PrintTicket "
        L"xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
        L"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
        L"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        L"xmlns:vxns200=\"urn:vexor:qz:printschema:v200\" version=\"1\">" +
        body + L"</psf:PrintTicket>";
    wprintf(L"ticket papers: the ticket chooses %ls\n", label.c_str());
    ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
    if (!ticket) return false;
    std::vector<BYTE> base = s.BaseRecord(), out;
    HRESULT hr = ToDevMode(s, ticket.get(), base, out);
    wprintf(L"ticket papers: ConvertPrintTicketToDevMode %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return false;
    PrintPaper(L"DEVMODE", out);
    ComRef<IXMLDOMDocument2> written;
    hr = ToTicket(s, out, written);
    wprintf(L"ticket papers: DEVMODE -> ticket %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return false;
    std::wstring option;
    // Stays empty when the ticket has no such Feature, and so cannot match the expected name.
    for (const auto& [feature, chosen] : FeatureOptions(written.get()))
        if (feature == L"psk:PageMediaSize") option = chosen;
    const std::wstring back = XmlText(written.get());
    const bool parameters = back.find(L"psk:PageMediaSizeMediaSizeWidth") != std::wstring::npos;
    wprintf(L"ticket papers: written back %ls, custom size parameters %ls\n", option.c_str(),
            parameters ? L"present" : L"absent");
    return option == expected;
}

// The custom size and, when the printer has one saved, a user paper: each
// chosen by a ticket, turned into the DEVMODE and back.
int Papers(TicketSession& s) {
    ComRef<IXMLDOMDocument2> capabilities;
    HRESULT hr = s.provider()->GetPrintCapabilities(nullptr, capabilities.Put());
    wprintf(L"ticket papers: PrintCapabilities %ls\n", Hex(hr).c_str());
    if (FAILED(hr)) return 1;
    const std::wstring caps = XmlText(capabilities.get());
    PrintPaper(L"the printer's DEVMODE", s.BaseRecord());
    // The Option holds only references; the values stand in the ParameterInit elements of the next
    // string. The parameter names in both must be identical for a reference to find its value.
    const std::wstring refs =
        L"<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:ParameterRef name=\"psk:PageMediaSizeMediaSizeWidth\"/>"
        L"</psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:ParameterRef "
        L"name=\"psk:PageMediaSizeMediaSizeHeight\"/></psf:ScoredProperty>";
    // Placed beside the Feature, not inside it. The values are in microns, so this is a paper of
    // 100 x 150 mm.
    const std::wstring inits =
        L"<psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">100000"
        L"</psf:Value></psf:ParameterInit><psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeHeight\"><psf:Value "
        L"xsi:type=\"xsd:integer\">150000</psf:Value></psf:ParameterInit>";
    bool ok = PaperRoundTrip(s, L"psk:CustomMediaSize 100000 x 150000 microns",
                             L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:CustomMediaSize\">" +
                                 refs + L"</psf:Option></psf:Feature>" + inits,
                             L"psk:CustomMediaSize");
    // The opening quote is part of the search, so only an attribute value that begins with this
    // name is found. Only the first such paper is tried.
    const std::wstring prefix = L"\"vxns200:VXUserDefinePaper";
    const size_t at = caps.find(prefix);
    if (at == std::wstring::npos) {
        wprintf(L"ticket papers: the printer has no user paper saved\n");
    } else {
        // Cuts out the text between the quotes. With the opening quote at 500 and the closing one
        // at 527, it takes 527 - 500 - 1 = 26 characters from position 501.
        const std::wstring option = caps.substr(at + 1, caps.find(L'"', at + 1) - at - 1);
        // The round trip stands before ok in the condition, so it runs and prints its lines even
        // when the custom size has already failed.
        ok = PaperRoundTrip(s, L"the user paper " + option,
                            L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"" + option +
                                L"\"/></psf:Feature>",
                            option.c_str()) &&
             ok;
    }
    wprintf(L"ticket papers: every paper written back: %ls\n", ok ? L"yes" : L"NO");
    return ok ? 0 : 1;
}

// Returns 2, so a wrong command line can be told from a command that ran and failed, which returns
// 1.
int Usage() {
    fwprintf(stderr, L"usage: qzhost ticket caps|to-ticket|to-devmode|validate [printer] [ticket file]\n"
                     L"       qzhost ticket choose [printer]\n"
                     L"       qzhost ticket papers [printer]\n"
                     L"       qzhost ticket bench [printer] [seconds per road]\n");
    return 2;
}

}  // namespace

int RunTicketCommand(int argc, wchar_t** argv) {
    if (argc < 3) return Usage();
    const std::wstring verb = argv[2];
    // Arguments are taken by position: to name a ticket file or a time, the printer has to be
    // given too.
    const wchar_t* printer = argc > 3 ? argv[3] : kDemoPrinterName;
    const wchar_t* extra = argc > 4 ? argv[4] : nullptr;
    // The verb is checked before the session is made, so a mistyped one loads no driver library
    // and opens no printer. A new verb has to be added here and to the calls below.
    if (verb != L"caps" && verb != L"to-ticket" && verb != L"to-devmode" && verb != L"validate" && verb != L"bench" &&
        verb != L"choose" && verb != L"papers")
        return Usage();
    // The session keeps only the pointer to the verb's text; verb is declared before it and so
    // outlives it.
    TicketSession session(verb.c_str(), printer);
    if (!session.ok()) return 1;
    if (verb == L"caps") return Capabilities(session, extra);
    if (verb == L"to-ticket") return ConvertToTicket(session);
    if (verb == L"to-devmode") return ConvertToDevMode(session, extra);
    if (verb == L"validate") return Validate(session, extra);
    if (verb == L"choose") return Choose(session);
    if (verb == L"papers") return Papers(session);
    // Only bench is left at this point, since the check above let no other verb through.
    return Benchmark(session, extra);
}
