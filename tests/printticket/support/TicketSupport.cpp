/*
 * Builds tickets as text, loads them as documents, and judges documents by turning them back into
 * text for the parser or the schema checker. The checks return assertion results that carry the
 * reason for a failure, so a test can print it. The base64 helpers go through the platform's
 * encoder, which keeps the expected snapshot text independent of the provider. Task memory is
 * counted by one process-wide spy object that TaskMemoryCount registers with COM for its lifetime.
 */
#include "TicketSupport.h"

#include <objidl.h>
#include <wincrypt.h>

const wchar_t kTestPsfUri[] = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const wchar_t kTestPskUri[] = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
const wchar_t kTestPrivateUri[] = L"urn:vexor:qz:printschema:v200";

namespace {

// COM for the test program's main thread; worker threads join it in the
// multithreaded apartment.
class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};
::testing::Environment* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// COM calls these hooks around its task allocator. Those that are handed a block or size pass it
// on unchanged, since the spy adds no header of its own, and only PostAlloc and PreFree touch the
// count.
class Spy : public IMallocSpy {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the one instance is static and must not be deleted by a
    // Release; for the same reason QueryInterface hands out the pointer without counting.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override {
        // A failed allocation arrives as null and is not counted. The change is interlocked
        // because any thread may allocate.
        if (block != nullptr) InterlockedIncrement(&live);
        return block;
    }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL spied) override {
        // Blocks made before the spy was registered come with spied false; counting their release
        // would push the number below zero and hide a leak. PostFree no longer gets the block, so
        // the count is taken here.
        if (block != nullptr && spied) InterlockedDecrement(&live);
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** out, BOOL) override {
        *out = block;
        return size;
    }
    // Resizing leaves the count alone: one block before is one block after.
    void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override { return block; }
    void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int found) override { return found; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

    LONG live = 0;
};
Spy g_spy;

}  // namespace

std::wstring StandardDeclarations() {
    return std::wstring(L"xmlns:psf=\"") + kTestPsfUri + L"\" xmlns:psk=\"" + kTestPskUri +
           L"\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           L"xmlns:vxns200=\"" +
           kTestPrivateUri + L"\"";
}

std::wstring TicketXml(const std::wstring& body, const std::wstring& declarations) {
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><psf:PrintTicket " + declarations + L" version=\"1\">" + body +
           L"</psf:PrintTicket>";
}

ComRef<IXMLDOMDocument2> Ticket(const std::wstring& body, const std::wstring& declarations) {
    return LoadXml(TicketXml(body, declarations));
}

::testing::AssertionResult IsPrintSchema(IXMLDOMDocument2* document, const std::wstring& kind) {
    if (document == nullptr) return ::testing::AssertionFailure() << "no document";
    const SchemaReport report = CheckPrintSchema(XmlText(document), kind);
    if (report.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << report.Text();
}

::testing::AssertionResult IsWellFormed(IXMLDOMDocument2* document) {
    const std::wstring text = XmlText(document);
    const XmlTree tree = ParseXml(text);
    if (tree.ok()) return ::testing::AssertionSuccess();
    std::string failure;
    // Messages are narrow strings, so characters outside ASCII become question marks. A tree that
    // failed without an error text is reported as having no root.
    for (wchar_t c : tree.errors.empty() ? std::wstring(L"no root") : tree.errors.front())
        failure += c < 0x80 ? static_cast<char>(c) : '?';
    return ::testing::AssertionFailure() << failure;
}

std::vector<std::wstring> RootAttributeNames(IXMLDOMDocument2* document) {
    std::vector<std::wstring> names;
    const XmlTree tree = ParseXml(XmlText(document));
    if (tree.ok())
        for (const XmlAttribute& a : tree.root->attributes) names.push_back(a.qname);
    return names;
}

const std::vector<std::wstring>& CapabilitiesRootAttributes() {
    static const std::vector<std::wstring> names = {L"xmlns:psf", L"xmlns:xsi", L"xmlns:xsd", L"xmlns:vxns200",
                                                    L"xmlns:psk", L"xmlns:bpe", L"version"};
    return names;
}

// Each round picks a position in the current text and one of four changes. The loop ends early
// once the text is empty, because the remainder by its size would then divide by zero.
void MutateText(std::wstring& text, std::mt19937& random, int changes, const std::vector<std::wstring>& pieces) {
    for (; changes > 0 && !text.empty(); --changes) {
        const size_t at = random() % text.size();
        switch (random() % 4) {
            case 0:
                if (!pieces.empty()) {
                    text.insert(at, pieces[random() % pieces.size()]);
                    break;
                }
                // Without pieces to insert, this case cuts a stretch instead, so two of the four
                // choices are cuts.
                [[fallthrough]];
            // Cuts 0 to 23 characters; a stretch running past the end is clipped there.
            case 1: text.erase(at, random() % 24); break;
            // The new character lies between 1 and 0x7F, so no null is ever written into the text.
            case 2: text[at] = static_cast<wchar_t>(random() % 0x7F + 1); break;
            // substr makes a copy of up to 63 characters before the insertion moves the text, so
            // source and target may overlap.
            default: text.insert(at, text.substr(random() % text.size(), random() % 64)); break;
        }
    }
}

std::wstring SnapshotInit(const std::wstring& text) {
    return L"<psf:ParameterInit name=\"vxns200:PageDevmodeSnapshot\"><psf:Value xsi:type=\"xsd:string\">" + text +
           L"</psf:Value></psf:ParameterInit>";
}

std::wstring Base64Of(const std::vector<BYTE>& bytes) {
    // The encoder runs twice, first for the length and then for the text. A record of 1016 bytes
    // makes 339 groups of three, the last one padded, and so 339 * 4 = 1356 characters.
    constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD chars = 0;
    if (bytes.empty() || !CryptBinaryToStringW(bytes.data(), static_cast<DWORD>(bytes.size()), kFlags, nullptr, &chars))
        return L"";
    std::wstring text(chars, L'\0');
    if (!CryptBinaryToStringW(bytes.data(), static_cast<DWORD>(bytes.size()), kFlags, text.data(), &chars)) return L"";
    // The first call's length includes the terminating null and the second call's does not, so the
    // string is cut to the latter.
    text.resize(chars);
    while (!text.empty() && (text.back() == 0 || text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    return text;
}

std::vector<BYTE> BytesOf(const std::wstring& base64) {
    DWORD size = 0;
    if (!CryptStringToBinaryW(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, nullptr, &size,
                              nullptr, nullptr))
        return {};
    std::vector<BYTE> bytes(size);
    if (!CryptStringToBinaryW(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, bytes.data(),
                              &size, nullptr, nullptr))
        return {};
    // The second call reports how many bytes it really wrote, and the vector is cut to that.
    bytes.resize(size);
    return bytes;
}

::testing::AssertionResult SameRecord(const std::vector<BYTE>& actual, const std::vector<BYTE>& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    // When one record is the beginning of the other, the position ends at the shorter size and the
    // message names no byte values.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    auto failure = ::testing::AssertionFailure() << actual.size() << " bytes against " << expected.size()
                                                 << ", first difference at byte " << at;
    if (at < actual.size() && at < expected.size())
        failure << ": " << static_cast<int>(actual[at]) << " against " << static_cast<int>(expected[at]);
    return failure;
}

TaskMemoryCount::TaskMemoryCount() {
    // The count is reset before registration, so it starts from zero for each counter. All
    // counters share this one spy, and COM accepts one spy at a time, so two of them must not live
    // at once.
    g_spy.live = 0;
    EXPECT_EQ(CoRegisterMallocSpy(&g_spy), S_OK);
}

// COM puts off the revocation while blocks made under the spy are still allocated, so the spy must
// outlive this object; being static, it does.
TaskMemoryCount::~TaskMemoryCount() { CoRevokeMallocSpy(); }

long TaskMemoryCount::live() const { return g_spy.live; }

::testing::AssertionResult OnlyFixedKeywords(const XmlTree& tree) {
    if (!tree.ok()) return ::testing::AssertionFailure() << "not well-formed";
    const std::wstring bpe = L"http://ns.adobe.com/BlackPointCompensation/1.0/";
    const std::wstring profile =
        L"{http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords}PageDestinationColorProfile";
    for (const auto& child : tree.root->children) {
        const XmlAttribute* name = child->Attribute(L"", L"name");
        std::wstring expanded;
        // Resolve gives a name as "{namespace}local". The first size + 1 characters, the brace and
        // the URI, decide for the compensation names, whereas the profile must match in full. Any
        // other child, or one without a name, ends the check with its tag in the message.
        if (child->local != L"Feature" || name == nullptr || !child->Resolve(name->value, expanded) ||
            (expanded.compare(0, bpe.size() + 1, L"{" + bpe) != 0 && expanded != profile))
            return ::testing::AssertionFailure() << "holds " << std::string(child->qname.begin(), child->qname.end())
                                                 << " " << std::string(expanded.begin(), expanded.end());
    }
    return ::testing::AssertionSuccess();
}
