/*
 * Implements a reference-counted, copy-on-write string over process-heap buffers, each a header of
 * count, length and capacity followed directly by the text. Copying shares a buffer and raises its
 * count; methods that write first get a buffer of their own. A negative count marks a buffer that
 * copies do not share, as with the static empty one. AllocBuffer and Init overwrite the text
 * pointer without releasing it, so their callers must have released or saved the old buffer.
 * Writing through GetBuffer must end with ReleaseBuffer, which sets the length again. Formatting
 * estimates the output's size before it prints.
 */
#include "RefString.h"
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <climits>
#include <cstddef>
#include <new>

#include "base/ThreadSlot.h"

namespace {

// Laid out like a heap buffer, so that an empty string's length and count are read the same way as
// any other's.
struct EmptyBuffer {
    CRefStringData header;
    wchar_t text[1];
};
// Every empty string points here. Its count is never changed and nothing is
// ever written to it.
EmptyBuffer g_emptyBuffer = {{-1, 0, 0}, {0}};
// Constant so that strings of other files' global objects are safe to build
// before this file's own initialisation has run.
constinit wchar_t* const g_emptyText = g_emptyBuffer.text;
static_assert(offsetof(EmptyBuffer, text) == sizeof(CRefStringData));

// Per thread: exports on two threads each make their printer's library
// current for their own windows and give the earlier one back at their
// end, which a process-wide value would hand to the other thread.
constinit ThreadSlot g_resourceModule;

LONG_PTR AtomicIncrement(LONG_PTR* value) {
#ifdef _WIN64
    return InterlockedIncrement64(value);
#else
    return InterlockedIncrement(reinterpret_cast<LONG*>(value));
#endif
}

LONG_PTR AtomicDecrement(LONG_PTR* value) {
#ifdef _WIN64
    return InterlockedDecrement64(value);
#else
    return InterlockedDecrement(reinterpret_cast<LONG*>(value));
#endif
}

int SafeWideLength(const wchar_t* text) { return text ? static_cast<int>(wcslen(text)) : 0; }

void FreeData(CRefStringData* data) { HeapFree(GetProcessHeap(), 0, data); }

// Drops one holder of a buffer that is not the shared empty one.
void ReleaseData(CRefStringData* data) {
    if (data->text() == g_emptyText) return;
    // The last holder brings the count to 0 and frees the buffer. A negative count drops further
    // below 0, so the single holder of such a buffer frees it too.
    if (AtomicDecrement(&data->refs) <= 0) FreeData(data);
}

}  // namespace

const CRefStringData* CRefString::SharedEmptyData() { return &g_emptyBuffer.header; }

void CRefString::SetResourceModule(HMODULE module) { g_resourceModule.Set(module); }
HMODULE CRefString::GetResourceModule() { return static_cast<HMODULE>(g_resourceModule.Get()); }

void CRefString::Init() { m_pchData = g_emptyText; }

bool CRefString::HoldsSharedEmpty() const { return m_pchData == g_emptyText; }

CRefString::CRefString() { Init(); }

CRefString::CRefString(const CRefString& source) {
    // The source's own hold keeps the buffer alive while the count is raised. The empty buffer's
    // -1 takes the other branch, which copies nothing.
    if (source.GetData()->refs >= 0) {
        m_pchData = source.m_pchData;
        AtomicIncrement(&GetData()->refs);
    } else {
        Init();
        source.AllocCopy(*this, source.GetLength(), 0);
    }
}

CRefString::CRefString(const wchar_t* text) {
    Init();
    if (!text) return;
    // A pointer value that fits in 16 bits is a string resource number. A failed load leaves the
    // string empty.
    if (IS_INTRESOURCE(text)) {
        UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
        if (!LoadString(id)) {
            wchar_t message[64];
            _snwprintf(message, 64, L"Warning: implicit LoadString(%u) failed\n", id);
            message[63] = 0;
            OutputDebugStringW(message);
        }
        return;
    }
    int length = SafeWideLength(text);
    if (length != 0 && AllocBuffer(length)) memcpy(m_pchData, text, length * sizeof(wchar_t));
}

CRefString::CRefString(const char* text) {
    Init();
    int length = text ? static_cast<int>(strlen(text)) : 0;
    if (length == 0 || !AllocBuffer(length)) return;
    // ANSI text takes at most one UTF-16 unit per byte, so the byte length is room enough. Three
    // double-byte characters reserve 6 units and use 3; ReleaseBuffer then sets the length to 3.
    MultiByteToWideChar(CP_ACP, 0, text, -1, m_pchData, length + 1);
    ReleaseBuffer();
}

CRefString::~CRefString() { Release(); }

bool CRefString::AllocBuffer(int length) {
    if (length <= 0) {
        Init();
        return true;
    }
    // Where size_t has 32 bits the byte count could wrap and give too small a buffer. The 1 taken
    // off is for the terminator.
    if (static_cast<size_t>(length) > (SIZE_MAX - sizeof(CRefStringData)) / sizeof(wchar_t) - 1) {
        Init();
        return false;
    }
    size_t bytes = sizeof(CRefStringData) + (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
    auto* data = static_cast<CRefStringData*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (!data) {
        Init();
        return false;
    }
    data->refs = 1;
    data->length = length;
    data->capacity = length;
    data->text()[length] = 0;
    m_pchData = data->text();
    return true;
}

void CRefString::Release() {
    if (!HoldsSharedEmpty()) {
        ReleaseData(GetData());
        Init();
    }
}

void CRefString::Empty() {
    if (GetData()->length == 0) return;
    if (GetData()->refs >= 0)
        Release();
    else
        AssignCopy(0, L"");
}

// The destination must hold no buffer of its own: its pointer is overwritten, not released. If
// memory runs out it ends empty.
void CRefString::AllocCopy(CRefString& dest, int copyLength, int copyIndex) const {
    if (copyLength == 0) {
        dest.Init();
        return;
    }
    if (dest.AllocBuffer(copyLength)) memcpy(dest.m_pchData, m_pchData + copyIndex, copyLength * sizeof(wchar_t));
}

void CRefString::AssignCopy(int count, const wchar_t* text) {
    if (count < 0) count = 0;
    CRefStringData* data = GetData();
    if (data->refs > 1 || count > data->capacity) {
        // Keep the old buffer until the copy is made: the source may lie in it.
        CRefStringData* old = HoldsSharedEmpty() ? nullptr : data;
        Init();
        if (!AllocBuffer(count)) {
            if (old) ReleaseData(old);
            return;
        }
        if (count) memcpy(m_pchData, text, count * sizeof(wchar_t));
        if (old) ReleaseData(old);
        return;
    }
    if (HoldsSharedEmpty()) return;  // count is 0 here
    // The source may be a tail of this very buffer, so the ranges can overlap: "abcd" assigned
    // from its own index 1 becomes "bcd".
    memmove(m_pchData, text, count * sizeof(wchar_t));
    data->length = count;
    m_pchData[count] = 0;
}

CRefString& CRefString::operator=(const CRefString& source) {
    // Covers self-assignment and strings that share already; the release below could otherwise
    // free the very text to be taken.
    if (m_pchData == source.m_pchData) return *this;
    // A negative count on either side means copying characters, except for a target on the shared
    // empty buffer. Assigning an empty string also comes this way, so an unshared target keeps its
    // capacity.
    if (source.GetData()->refs < 0 || (GetData()->refs < 0 && !HoldsSharedEmpty())) {
        AssignCopy(source.GetLength(), source.m_pchData);
    } else {
        Release();
        m_pchData = source.m_pchData;
        AtomicIncrement(&GetData()->refs);
    }
    return *this;
}

CRefString& CRefString::operator=(const wchar_t* text) {
    AssignCopy(SafeWideLength(text), text ? text : L"");
    return *this;
}

CRefString& CRefString::operator=(const char* text) {
    int length = text ? static_cast<int>(strlen(text)) : 0;
    if (length == 0) {
        Empty();
        return *this;
    }
    if (GetData()->refs > 1 || length > GetData()->capacity) {
        Release();
        if (!AllocBuffer(length)) return *this;
    }
    m_pchData[0] = 0;  // a failed conversion reads as ""
    MultiByteToWideChar(CP_ACP, 0, text, -1, m_pchData, length + 1);
    ReleaseBuffer();
    return *this;
}

void CRefString::ConcatCopy(int length1, const wchar_t* text1, int length2, const wchar_t* text2) {
    int total = length1 + length2;
    if (total == 0 || !AllocBuffer(total)) return;
    memcpy(m_pchData, text1, length1 * sizeof(wchar_t));
    memcpy(m_pchData + length1, text2, length2 * sizeof(wchar_t));
}

CRefString operator+(const CRefString& left, const CRefString& right) {
    CRefString result;
    result.ConcatCopy(left.GetLength(), left.m_pchData, right.GetLength(), right.m_pchData);
    return result;
}

CRefString operator+(const CRefString& left, const wchar_t* right) {
    CRefString result;
    result.ConcatCopy(left.GetLength(), left.m_pchData, SafeWideLength(right), right);
    return result;
}

void CRefString::ConcatInPlace(int count, const wchar_t* text) {
    if (count <= 0) return;
    CRefStringData* data = GetData();
    // A capacity of 10 with 4 used takes exactly 6 more, since the terminator has its own place
    // past the capacity. The empty buffer has no room and falls through.
    if (data->refs <= 1 && data->length + count <= data->capacity) {
        memcpy(m_pchData + data->length, text, count * sizeof(wchar_t));
        data->length += count;
        m_pchData[data->length] = 0;
        return;
    }
    // Joined in a separate string while the old buffer still lives, so a string can be appended to
    // itself.
    CRefString joined;
    joined.ConcatCopy(static_cast<int>(data->length), m_pchData, count, text);
    if (joined.IsEmpty()) return;  // no memory: keep the old text
    ReleaseData(data);
    m_pchData = joined.m_pchData;
    joined.Init();
}

CRefString& CRefString::operator+=(const wchar_t* text) {
    ConcatInPlace(SafeWideLength(text), text);
    return *this;
}

// Gives this string a buffer of its own with room for minLength characters and a terminator,
// keeping the old text. Null means no memory, and the string is unchanged. Asking for 0 on an
// empty string returns the shared empty text, which must not be written.
wchar_t* CRefString::GetBuffer(int minLength) {
    CRefStringData* data = GetData();
    if (data->refs > 1 || minLength > data->capacity) {
        int length = static_cast<int>(data->length);
        CRefString fresh;
        if (!fresh.AllocBuffer(minLength > length ? minLength : length)) return nullptr;
        memcpy(fresh.m_pchData, m_pchData, (length + 1) * sizeof(wchar_t));
        fresh.GetData()->length = length;
        ReleaseData(data);
        m_pchData = fresh.m_pchData;
        fresh.Init();
    }
    return m_pchData;
}

// Counts of 1 and below are left alone. If the copy fails for lack of memory the string ends
// empty, so callers must read the length only afterwards.
void CRefString::CopyBeforeWrite() {
    CRefStringData* data = GetData();
    if (data->refs <= 1) return;
    CRefString copy;
    AllocCopy(copy, static_cast<int>(data->length), 0);
    Release();
    m_pchData = copy.m_pchData;
    copy.Init();
}

void CRefString::ReleaseBuffer() {
    CopyBeforeWrite();
    if (HoldsSharedEmpty()) return;
    CRefStringData* data = GetData();
    // The search stops at the capacity, so a buffer filled to the end without a terminator still
    // gets one, in the extra place.
    LONG_PTR length = 0;
    while (length < data->capacity && m_pchData[length]) ++length;
    data->length = length;
    m_pchData[length] = 0;
}

CRefString CRefString::Mid(int first) const { return Mid(first, GetLength() - first); }

// Requests out of range are cut, not refused: with length 5, first 3 and count 9 give 2
// characters, and first 7 gives none. Comparing with length - first avoids a sum that could
// overflow.
CRefString CRefString::Mid(int first, int count) const {
    int length = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= length) count = 0;
    else if (count > length - first) count = length - first;
    CRefString result;
    AllocCopy(result, count, first);
    return result;
}

CRefString CRefString::Left(int count) const {
    int length = GetLength();
    if (count < 0) count = 0;
    CRefString result;
    AllocCopy(result, count < length ? count : length, 0);
    return result;
}

CRefString CRefString::Right(int count) const {
    int length = GetLength();
    if (count < 0) count = 0;
    if (count > length) count = length;
    CRefString result;
    AllocCopy(result, count, length - count);
    return result;
}

int CRefString::ReverseFind(wchar_t ch) const {
    const wchar_t* found = wcsrchr(m_pchData, ch);
    return found ? static_cast<int>(found - m_pchData) : -1;
}

void CRefString::TrimLeft() {
    CopyBeforeWrite();
    int length = GetLength();
    int start = 0;
    while (start < length && iswspace(m_pchData[start])) ++start;
    if (start == 0) return;
    // The extra 1 moves the terminator along: "  ab" has length 4 and start 2, so 3 units move.
    memmove(m_pchData, m_pchData + start, (length - start + 1) * sizeof(wchar_t));
    GetData()->length = length - start;
}

void CRefString::TrimRight() {
    CopyBeforeWrite();
    int length = GetLength();
    int end = length;
    while (end > 0 && iswspace(m_pchData[end - 1])) --end;
    if (end == length) return;
    m_pchData[end] = 0;
    GetData()->length = end;
}

namespace {

// Stops adding once INT_MAX is reached but still steps over the remaining digits, so p ends on the
// first non-digit. The largest value before the cut, 21474836469, needs more than 32 bits.
int ReadDecimal(const wchar_t*& p) {
    long long value = 0;
    while (*p >= L'0' && *p <= L'9') {
        if (value < INT_MAX) value = value * 10 + (*p - L'0');
        ++p;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int Larger(int a, int b) { return a > b ? a : b; }

// Sums a + b without passing INT_MAX: the total decides an allocation.
int SaturatingAdd(int a, int b) { return a > INT_MAX - b ? INT_MAX : a + b; }

}  // namespace

// Walks the format as the print call will, taking each argument with the type its conversion
// names. A conversion added here must take its argument too, or the later ones are read wrongly.
// For example, "a%5d%%" gives 1 + 32 + 1 = 34.
int CRefString::FormatAllowance(const wchar_t* format, va_list args) {
    int total = 0;
    for (const wchar_t* p = format; *p; ++p) {
        if (*p != L'%' || *++p == L'%') {
            total = SaturatingAdd(total, 1);
            if (!*p) break;
            continue;
        }
        int itemLength = 0;
        int width = 0;
        for (; *p; ++p) {
            if (*p == L'#') {
                total = SaturatingAdd(total, 2);
            } else if (*p == L'*') {
                int w = va_arg(args, int);
                // A negative width pads on the left just as far.
                width = w == INT_MIN ? INT_MAX : (w < 0 ? -w : w);
            } else if (*p != L'-' && *p != L'+' && *p != L'0' && *p != L' ') {
                break;
            }
        }
        if (width == 0) width = ReadDecimal(p);

        int precision = 0;
        bool hasPrecision = false;
        if (*p == L'.') {
            hasPrecision = true;
            ++p;
            if (*p == L'*') {
                int v = va_arg(args, int);
                precision = v < 0 ? 0 : v;
                hasPrecision = v >= 0;
                ++p;
            } else {
                precision = ReadDecimal(p);
            }
        }

        enum { kDefault, kNarrow, kWide } size = kDefault;
        switch (*p) {
        case L'h': size = kNarrow; ++p; break;
        case L'l': size = kWide; ++p; break;
        case L'F': case L'N': case L'L': ++p; break;
        default: break;
        }

        bool textItem = false;
        switch (*p) {
        case L'c':
        case L'C':
            itemLength = 2;
            (void)va_arg(args, int);
            textItem = true;
            break;
        case L's':
        case L'S': {
            // In the Microsoft wide print functions %s takes wide text and %S narrow; h and l
            // override both.
            bool narrow = size == kNarrow || (size == kDefault && *p == L'S');
            if (narrow) {
                const char* text = va_arg(args, const char*);
                // 6 is the length of "(null)", which the runtime prints for a null text.
                itemLength = text ? Larger(static_cast<int>(strlen(text)), 1) : 6;
            } else {
                const wchar_t* text = va_arg(args, const wchar_t*);
                itemLength = text ? Larger(static_cast<int>(wcslen(text)), 1) : 6;
            }
            textItem = true;
            break;
        }
        case L'd': case L'i': case L'u': case L'o': case L'x': case L'X':
            (void)va_arg(args, int);
            itemLength = Larger(32, SaturatingAdd(width, precision));
            break;
        case L'p':
            (void)va_arg(args, void*);
            itemLength = Larger(32, SaturatingAdd(width, precision));
            break;
        case L'e': case L'f': case L'g': case L'G':
            (void)va_arg(args, double);
            itemLength = Larger(128, SaturatingAdd(width, precision));
            break;
        case L'n':
            (void)va_arg(args, int*);
            break;
        default:
            break;
        }
        // For "%10.3s" and a text of 8 characters the length goes from 8 to 3 and then to 10.
        if (textItem) {
            // The precision cuts the text before the width pads it.
            if (hasPrecision && precision < itemLength) itemLength = precision;
            itemLength = Larger(itemLength, width);
        }
        total = SaturatingAdd(total, itemLength);
        // A lone % at the end of the format leaves p on the terminator, and the loop's step would
        // pass it.
        if (!*p) break;
    }
    return total;
}

void CRefString::FormatV(const wchar_t* format, va_list args) {
    if (!format) return;
    va_list sizing;
    va_copy(sizing, args);
    int total = FormatAllowance(format, sizing);
    va_end(sizing);

    // Arguments may point into this string's own text: keep that buffer
    // alive until the new text is written.
    CRefString previous(*this);
    // The saturating sums stop at INT_MAX, so that value stands for too long, and the string then
    // ends empty.
    wchar_t* buffer = total < INT_MAX ? GetBuffer(total) : nullptr;
    if (!buffer) {
        Empty();
        return;
    }
    if (!HoldsSharedEmpty()) {
        int written = _vsnwprintf(buffer, static_cast<size_t>(total) + 1, format, args);
        // Output that outgrew the allowance gives -1 or a count above total, perhaps without a
        // terminator; the string then becomes empty instead of cut.
        if (written < 0 || written > total) buffer[0] = 0;
    }
    ReleaseBuffer();
}

void CRefString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CRefString::FormatResource(UINT id, ...) {
    CRefString format;
    format.LoadString(id);
    va_list args;
    va_start(args, id);
    FormatV(format, args);
    va_end(args);
}

bool CRefString::LoadString(UINT id, HMODULE module) {
    if (!module) module = GetResourceModule();
    wchar_t local[512];
    int loaded = ::LoadStringW(module, id, local, 512);
    // LoadStringW cuts the text to the buffer and then reports 511, which a text of just that
    // length gives too. The loop below asks again with more room to tell them apart.
    if (loaded != 511 && loaded != 512) {
        AssignCopy(loaded, local);
        return loaded > 0;
    }
    int size = 512;
    // A text of 700 characters first fills 511; the room grows to 768, and 768 - 700 = 68 ends the
    // loop.
    while (size - loaded <= 1) {
        wchar_t* buffer = GetBuffer(size + 255);
        if (!buffer) {
            // No memory for a larger room: keep what the last attempt loaded.
            if (size == 512) AssignCopy(loaded, local);
            else ReleaseBuffer();
            return GetLength() > 0;
        }
        size += 256;
        loaded = ::LoadStringW(module, id, buffer, size);
    }
    ReleaseBuffer();
    return GetLength() > 0;
}

// Counts include the terminator: "abc" answers 4. A null dest asks for the size needed. 0 means
// failure, also when dest is too small, and dest must then not be read as text.
int WideToAnsi(char* dest, const wchar_t* text, int destBytes) {
    if (!text) return 0;
    if (!dest) return WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (destBytes <= 0) return 0;
    int written = WideCharToMultiByte(CP_ACP, 0, text, -1, dest, destBytes, nullptr, nullptr);
    if (written > 0) dest[written - 1] = 0;
    return written;
}

CAnsiText::CAnsiText(const wchar_t* text) {
    if (!text) return;
    // Two bytes for each UTF-16 unit fit double-byte code pages. A conversion that needs more
    // fails and leaves m_text null, as does a lack of memory.
    size_t room = wcslen(text) * 2 + 1;
    m_text = new (std::nothrow) char[room];
    if (m_text && WideToAnsi(m_text, text, static_cast<int>(room)) <= 0) {
        delete[] m_text;
        m_text = nullptr;
    }
}
