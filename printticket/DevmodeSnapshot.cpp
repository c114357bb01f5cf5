/*
 * Carries the driver's DEVMODE record through print tickets as base64 text. The capabilities get a
 * definition whose default is the printer's record; a ticket's text is decoded, checked and merged
 * through the vendor handler; writing encodes the handler's record back into the ticket.
 * ValidateTicket joins the last two and attaches the ticket first, because ApplyTicket searches
 * the document m_pXml holds. Two decoders, one lenient and one strict, share a single loop, and
 * tickets go through the strict one. New elements are filled while detached, so a failure midway
 * leaves no half-built element in the document.
 */
#include "DevmodeSnapshot.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "Namespaces.h"
#include "Session.h"
#include "VendorHandler.h"
#include "driverentry/PrinterInterface.h"

namespace {

constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. Everything outside it gives -1, blanks and line breaks included;
// DecodeCore handles "=" before it calls this.
int SixBits(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    return -1;
}

// Why decoding stopped. The strict decoder needs the difference: after Padding or Full there may
// be characters left to check, after TextEnd there are none.
enum class DecodeEnd { Padding, Full, TextEnd, BadCharacter };

// The decoder both forms share: stops at the first "=", when capacity
// bytes are written, or at the end of the text.
DecodeEnd DecodeCore(const wchar_t* text, size_t count, BYTE* out, size_t capacity, size_t* written,
                     size_t* stoppedAt) {
    size_t bytes = 0;
    int previous = 0;
    for (size_t j = 0; j < count; ++j) {
        *stoppedAt = j;
        if (text[j] == L'=') {
            *written = bytes;
            return DecodeEnd::Padding;
        }
        const int v = SixBits(text[j]);
        if (v < 0) {
            *written = bytes;
            return DecodeEnd::BadCharacter;
        }
        // The place in the group of four decides how two neighbouring six-bit values join into a
        // byte; the first character only fills previous. "TWFu" has the values 19, 22, 5, 46 and
        // gives 76|1 = 77, 96|1 = 97 and 64|46 = 110, the bytes of "Man".
        switch (j % 4) {
            case 1: out[bytes++] = static_cast<BYTE>((previous << 2) | (v >> 4)); break;
            case 2: out[bytes++] = static_cast<BYTE>(((previous & 15) << 4) | (v >> 2)); break;
            case 3: out[bytes++] = static_cast<BYTE>(((previous & 3) << 6) | v); break;
            default: break;
        }
        previous = v;
        // Tested after the write, so capacity must be at least 1 on entry; both callers refuse 0.
        if (bytes >= capacity) {
            *written = bytes;
            *stoppedAt = j + 1;
            return DecodeEnd::Full;
        }
    }
    *written = bytes;
    *stoppedAt = count;
    return DecodeEnd::TextEnd;
}

// The Value text of the ParameterInit: a zero-filled buffer of the
// capacity the encoder is given.
std::unique_ptr<wchar_t[]> EncodeText(const BYTE* data, int n, HRESULT& result) {
    // An empty or negative size gives capacity 0 and ends as E_FAIL, so no empty text is ever
    // returned.
    const int capacity = Base64TextCapacity(n);
    if (capacity <= 0) {
        result = E_FAIL;
        return nullptr;
    }
    // The trailing () zero-fills the buffer. Base64Encode writes no terminator, so these zeros are
    // what ends the string.
    std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[capacity]());
    if (!text) {
        result = E_OUTOFMEMORY;
        return nullptr;
    }
    int written = capacity;
    if (!Base64Encode(data, n, text.get(), &written)) {
        result = E_FAIL;
        return nullptr;
    }
    result = S_OK;
    return text;
}

// Owns the block GetPrinterDevmode hands out, which comes from the process heap and so must go
// back through HeapFree, not delete. The destructor covers the early returns in WriteCapabilities.
struct HeapBlock {
    BYTE* bytes = nullptr;
    ~HeapBlock() {
        if (bytes != nullptr) HeapFree(GetProcessHeap(), 0, bytes);
    }
};

// The record's own size fields claim at most the bytes decoded.
bool HoldsClaimedRecord(const BYTE* record, size_t bytes) {
    constexpr size_t kHeader = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    // Without this test a short snapshot could pass on the block's zero fill: ten decoded bytes
    // would show both size fields as 0, and 0 <= 10 holds.
    if (bytes < kHeader) return false;
    const auto* header = reinterpret_cast<const DEVMODEW*>(record);
    // Adding as size_t keeps two large WORD values from wrapping. With dmSize 220 and
    // dmDriverExtra 100, at least 320 decoded bytes are needed.
    return static_cast<size_t>(header->dmSize) + header->dmDriverExtra <= bytes;
}

// The node is the root element: its parent is the document itself.
bool IsDocumentElement(IXMLDOMNode* node) {
    ComRef<IXMLDOMNode> parent;
    DOMNodeType type = NODE_INVALID;
    return SUCCEEDED(node->get_parentNode(parent.Put())) && parent && SUCCEEDED(parent->get_nodeType(&type)) &&
           type == NODE_DOCUMENT;
}

}  // namespace

int Base64TextCapacity(int n) {
    if (n <= 0) return 0;
    // Never less than the encoder needs, sometimes one or two more. For n = 3 it is 4 + 0
    // characters, for n = 4 it is 5 + 4 = 9 where 8 are used; the final + 1 leaves room for the
    // terminator.
    const int characters = (4 * n) / 3 + (n % 3 != 0 ? 4 : 0);
    return characters + 1;
}

int Base64Encode(const BYTE* data, int n, wchar_t* out, int* capacity) {
    if (n <= 0 || data == nullptr || out == nullptr || capacity == nullptr || *capacity <= 0) return 0;
    int written = 0;
    int i = 0;
    for (; i + 3 <= n; i += 3) {
        // Using >= instead of > keeps one character free after each group, which leaves the
        // terminator in a zero-filled buffer intact.
        if (written + 4 >= *capacity) return 0;
        const BYTE b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        out[written++] = kAlphabet[b0 >> 2];
        out[written++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[written++] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out[written++] = kAlphabet[b2 & 63];
    }
    // One or two bytes remain. The missing ones count as zero bits and "=" fills the group: the
    // single byte 77 becomes "TQ==", the bytes 77, 97 become "TWE=".
    if (i < n) {
        if (written + 4 >= *capacity) return 0;
        const BYTE b0 = data[i];
        const BYTE b1 = i + 1 < n ? data[i + 1] : 0;
        out[written++] = kAlphabet[b0 >> 2];
        out[written++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[written++] = i + 1 < n ? kAlphabet[(b1 & 15) << 2] : L'=';
        out[written++] = L'=';
        *capacity = written;
    }
    return 1;
}

int Base64Decode(const wchar_t* text, int count, BYTE* out, int* capacity) {
    if (count <= 0 || out == nullptr || capacity == nullptr || *capacity <= 0 || text == nullptr) return 0;
    size_t written = 0, stoppedAt = 0;
    switch (DecodeCore(text, static_cast<size_t>(count), out, static_cast<size_t>(*capacity), &written, &stoppedAt)) {
        case DecodeEnd::BadCharacter: return 0;
        case DecodeEnd::Padding: *capacity = static_cast<int>(written); return 1;
        default: return 1;
    }
}

// Accepts text with correct padding or with none, and refuses stray characters as well as data
// beyond capacity. Empty text succeeds with zero bytes written, so a caller that needs content
// must test for it, as ApplyTicket does.
bool Base64DecodeStrict(const wchar_t* text, size_t count, BYTE* out, size_t capacity, size_t* written) {
    if (text == nullptr || out == nullptr || written == nullptr || capacity == 0) return false;
    size_t stoppedAt = 0;
    switch (DecodeCore(text, count, out, capacity, written, &stoppedAt)) {
        case DecodeEnd::BadCharacter: return false;
        // A last group of one character carries no byte.
        case DecodeEnd::TextEnd: return count % 4 != 1;
        case DecodeEnd::Full:
            if (stoppedAt == count) return true;
            break;
        case DecodeEnd::Padding: break;
    }
    // Only padding may follow: it closes the last group of four.
    const size_t padding = count - stoppedAt;
    for (size_t j = stoppedAt; j < count; ++j)
        if (text[j] != L'=') return false;
    // "TQ==" stops at 2 with two "=" and passes, as 2 + 2 = 4. "TWFu=" fails because its length is
    // 5, and "T===" because three "=" are too many.
    return padding <= 2 && count % 4 == 0 && stoppedAt % 4 + padding == 4;
}

CPageDevmodeSnapshot::CPageDevmodeSnapshot(PtHandlerPair* pair) {
    Init(pair);
    SetKeyword(L"PageDevmodeSnapshot", kPrivateUri);
}

HRESULT CPageDevmodeSnapshot::WriteCapabilities(IXMLDOMDocument2** document) {
    if (document == nullptr) return E_INVALIDARG;
    if (!IsInitialised() || *document == nullptr) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    HRESULT hr = (*document)->get_documentElement(root.Put());
    if (FAILED(hr)) return hr;
    if (!root) return E_FAIL;
    // The default first, and the definition placed whole: a printer record
    // that cannot be had leaves no half-written definition behind.
    if (m_pVendor == nullptr) return E_FAIL;
    DWORD size = 0;
    HeapBlock printerRecord;
    if (FAILED(hr = m_pVendor->GetPrinterDevmode(&size, &printerRecord.bytes))) return hr;
    HRESULT encoded = S_OK;
    std::unique_ptr<wchar_t[]> text = EncodeText(printerRecord.bytes, static_cast<int>(size), encoded);
    if (!text) return encoded;
    ComRef<IXMLDOMElement> definition;
    hr = m_pXml->CreateNamedElement(L"ParameterDef", m_name.c_str(), m_ns.c_str(), definition, nullptr,
                                    Placement::Detached);
    // A success code other than S_OK also means there is no usable element, so it is turned into a
    // failure the caller will notice.
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    // The DefaultValue row only points into text, which therefore has to outlive the loop below.
    const struct {
        const wchar_t* property;
        const wchar_t* value;
        const wchar_t* valueUri;  // for QName values
        const wchar_t* type;
    } properties[] = {
        {L"DataType", L"string", kXsdUri, L"QName"}, {L"UnitType", L"base64", nullptr, L"string"},
        {L"DefaultValue", text.get(), nullptr, L"string"}, {L"Mandatory", L"Optional", kPskUri, L"QName"},
    };
    for (const auto& p : properties) {
        ComRef<IXMLDOMElement> element;
        if (FAILED(m_pXml->CreateProperty(definition.get(), p.property, kPsfUri, element)) ||
            FAILED(m_pXml->AddTypedValue(element.get(), p.value, p.valueUri, p.type)))
            return E_FAIL;
    }
    for (const auto& [property, value] : {std::pair{L"MinLength", 0}, std::pair{L"MaxLength", kSnapshotMaxLength}}) {
        ComRef<IXMLDOMElement> element;
        if (FAILED(m_pXml->CreateProperty(definition.get(), property, kPsfUri, element)) ||
            FAILED(m_pXml->AddIntegerValue(element.get(), value)))
            return E_FAIL;
    }
    // The one step that changes the document, taken once every property is in place.
    return m_pXml->AppendChild(root.get(), definition.get()) == S_OK ? S_OK : E_FAIL;
}

HRESULT CPageDevmodeSnapshot::ApplyTicket() {
    if (!IsInitialised()) return E_FAIL;
    ComRef<IXMLDOMElement> init;
    HRESULT hr = m_pXml->FindNamedElement(nullptr, L"ParameterInit", m_name.c_str(), m_ns.c_str(), init);
    if (hr != S_OK) return hr;
    std::wstring text;
    if ((hr = m_pXml->GetValueText(init.get(), text, nullptr)) != S_OK) return hr;
    // The second test catches a single character, which holds no whole byte: 1 * 3 / 4 is 0, while
    // two characters give 1.
    if (text.empty() || (text.size() * 3) / 4 == 0) return E_FAIL;
    // Outside input: decoded into a zero-filled block of the driver's whole
    // record, one byte more to tell a snapshot longer than the record. A
    // snapshot that is not base64, longer than the record or shorter than
    // its own size fields claim changes nothing.
    constexpr size_t kRecord = static_cast<size_t>(kDriverDevModeBytes);
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[kRecord + 1]());
    if (!block) return E_OUTOFMEMORY;
    size_t decoded = 0;
    if (!Base64DecodeStrict(text.c_str(), text.size(), block.get(), kRecord + 1, &decoded)) return E_FAIL;
    if (decoded > kRecord || !HoldsClaimedRecord(block.get(), decoded)) return E_FAIL;
    if (m_pVendor == nullptr) return E_FAIL;
    // No length is passed along: the block is as large as the full record and zero-filled, so
    // fields beyond a shorter snapshot read as zero and not as foreign memory.
    return m_pVendor->MergeDevmode(reinterpret_cast<const DEVMODEW*>(block.get())) == S_OK ? S_OK : E_FAIL;
}

HRESULT CPageDevmodeSnapshot::WriteTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!IsInitialised()) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    HRESULT hr = ticket->get_documentElement(root.Put());
    if (FAILED(hr)) return hr;
    if (!root) return E_FAIL;
    // The text first: a record that cannot be had leaves the ticket as it
    // was, never a ParameterInit without its Value.
    if (m_pVendor == nullptr) return E_FAIL;
    const DWORD size = m_pVendor->GetDevmodeSize();
    if (size == 0) return E_FAIL;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[size]());
    if (!record) return E_OUTOFMEMORY;
    if ((hr = m_pVendor->CopyDevmode(size, record.get())) != S_OK) return hr;
    HRESULT encoded = S_OK;
    std::unique_ptr<wchar_t[]> text = EncodeText(record.get(), static_cast<int>(size), encoded);
    if (!text) return encoded == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL;
    ComRef<IXMLDOMElement> init;
    hr = m_pXml->CreateNamedElement(L"ParameterInit", m_name.c_str(), m_ns.c_str(), init, nullptr,
                                    Placement::Detached);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(m_pXml->AddTypedValue(init.get(), text.get(), nullptr, nullptr))) return E_FAIL;
    ComRef<IXMLDOMElement> existing;
    // Searched while the new element is still detached, so a match can only be an earlier
    // snapshot.
    hr = m_pXml->FindNamedElement(root.get(), L"ParameterInit", m_name.c_str(), m_ns.c_str(), existing);
    if (FAILED(hr)) return hr;
    if (!existing) return m_pXml->AppendChild(root.get(), init.get());
    ComRef<IXMLDOMNode> parent;
    if (FAILED(existing->get_parentNode(parent.Put())) || !parent) return E_FAIL;
    // The parent being the root element means the old snapshot sits at the top level, and the new
    // one takes its exact place.
    if (IsDocumentElement(parent.get())) return m_pXml->ReplaceChild(parent.get(), init.get(), existing.get());
    // Only a snapshot at the root is read on the way back: one found lower
    // down goes, and the new one is written at the root.
    if (FAILED(hr = m_pXml->AppendChild(root.get(), init.get()))) return hr;
    return m_pXml->RemoveChild(parent.get(), existing.get());
}

HRESULT CPageDevmodeSnapshot::ValidateTicket(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    if (!IsInitialised()) return E_FAIL;
    HRESULT hr = m_pXml->AttachDocument(ticket);
    if (FAILED(hr)) return hr;
    // Only failures stop here. A ticket without a snapshot passes and is given one from the
    // current record, while a malformed snapshot returns its error before WriteTicket can replace
    // it.
    if (FAILED(hr = ApplyTicket())) return hr;
    if (FAILED(hr = WriteTicket(ticket))) return hr;
    return S_OK;
}
