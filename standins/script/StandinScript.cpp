#include "StandinScript.h"

#include "standins/common/StandinLog.h"

#include <cstdarg>
#include <cstdint>
#include <cwctype>

namespace standin {

namespace {

// Ends in a backslash because FindScriptPath appends the settings key to it directly.
constexpr wchar_t kSettingsRoot[] = L"Software\\QzStandins\\";

// Returns 0 to 15, or -1 for anything else. ParseNumber uses it for decimal too and rejects digits
// that reach the base.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

void AppendAnsi(Bytes& out, wchar_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    char converted[8];
    // One character can become more than one byte in a multibyte code page, hence the small
    // buffer. If the conversion fails, nothing is appended.
    int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, converted, sizeof(converted), nullptr, nullptr);
    out.append(converted, n > 0 ? static_cast<size_t>(n) : 0);
}

// Text with the backslash escapes; stops at an unescaped quote when quoted.
bool Unescape(const std::wstring& text, size_t& pos, bool quoted, Bytes& out, std::wstring& error) {
    // pos belongs to the caller. After a quoted text it stands just behind the closing quote,
    // which lets ParseBytes detect trailing text.
    while (pos < text.size()) {
        wchar_t c = text[pos++];
        if (quoted && c == L'"') return true;
        if (c != L'\\') {
            AppendAnsi(out, c);
            continue;
        }
        // A lone backslash at the end adds no byte. Plain text still succeeds, while quoted text
        // goes on to the missing quote error.
        if (pos >= text.size()) break;
        wchar_t e = text[pos++];
        switch (e) {
            case L'r': out.push_back('\r'); break;
            case L'n': out.push_back('\n'); break;
            case L't': out.push_back('\t'); break;
            case L'0': out.push_back('\0'); break;
            case L'\\': out.push_back('\\'); break;
            case L'"': out.push_back('"'); break;
            case L'x': {
                // Exactly two digits are taken, each checked against the end of the text: \x41
                // gives 4 * 16 + 1 = 65, the letter A. A third digit would be ordinary text.
                int high = pos < text.size() ? HexDigit(text[pos]) : -1;
                int low = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
                if (high < 0 || low < 0) {
                    error = L"\\x needs two hexadecimal digits";
                    return false;
                }
                out.push_back(static_cast<char>(high * 16 + low));
                pos += 2;
                break;
            }
            default:
                error = L"unknown escape \\" + std::wstring(1, e);
                return false;
        }
    }
    if (quoted) {
        error = L"missing closing quote";
        return false;
    }
    return true;
}

bool ParseHex(const std::wstring& text, Bytes& out, std::wstring& error) {
    // Holds the first half of a byte, or -1 when none is pending. Separators are skipped even
    // between the halves, so "1B", "1 B" and "1,B" all give 0x1B.
    int high = -1;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L',') continue;
        int d = HexDigit(c);
        if (d < 0) {
            error = L"not a hexadecimal digit: " + std::wstring(1, c);
            return false;
        }
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<char>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0) {
        error = L"odd number of hexadecimal digits";
        return false;
    }
    return true;
}

}  // namespace

std::wstring Trim(const std::wstring& text) {
    size_t start = text.find_first_not_of(L" \t\r\n");
    // Text of blanks only has no first character to keep; without this return the arithmetic below
    // would run on npos.
    if (start == std::wstring::npos) return L"";
    size_t end = text.find_last_not_of(L" \t\r\n");
    return text.substr(start, end - start + 1);
}

std::wstring Lower(const std::wstring& text) {
    std::wstring out = text;
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

std::vector<std::wstring> SplitWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    size_t pos = 0;
    while (pos < text.size()) {
        // Skipping to the next non-blank first means that runs of blanks never produce empty
        // words.
        size_t start = text.find_first_not_of(L" \t", pos);
        if (start == std::wstring::npos) break;
        size_t end = text.find_first_of(L" \t", start);
        if (end == std::wstring::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    // An ordinal comparison that ignores case, so the result does not depend on the user's locale.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring FromAnsi(const char* text) {
    if (!text) return L"";
    // With length -1 the count includes the terminating null: "abc" gives 4. The null is written
    // into the string by the second call and cut off by the resize.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return L"";
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::wstring Format(const wchar_t* format, ...) {
    wchar_t text[2048];
    va_list args;
    va_start(args, format);
    StandinFormatV(text, 2048, format, args);
    va_end(args);
    return text;
}

std::wstring HexText(const void* data, size_t size, size_t limit) {
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring out;
    auto* bytes = static_cast<const unsigned char*>(data);
    // Stops at the limit, and a null pointer shows no bytes. The bytes 1B 40 00 with a limit of 2
    // give "1B 40 ...".
    for (size_t i = 0; bytes && i < size && i < limit; ++i) {
        if (i) out.push_back(L' ');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    if (size > limit) out += L" ...";
    return out;
}

bool ParseNumber(const std::wstring& text, long long& value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+')) negative = text[pos++] == L'-';
    int base = 10;
    if (text.size() >= pos + 2 && text[pos] == L'0' && (text[pos + 1] == L'x' || text[pos + 1] == L'X')) {
        base = 16;
        pos += 2;
    }
    // Rejects an empty text, a lone sign and a bare "0x". value is written only on success.
    if (pos >= text.size()) return false;
    unsigned long long v = 0;
    for (; pos < text.size(); ++pos) {
        int d = HexDigit(text[pos]);
        if (d < 0 || d >= base) return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after every digit, so v is at most 48 bits wide before the next multiplication
        // and cannot wrap. The result also fits a signed long long with either sign.
        if (v > 0xFFFFFFFFFFFFull) return false;
    }
    value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

// Accepts a quoted text or a form word followed by its body. out is cleared first, but after a
// failure it may hold the bytes parsed so far, so use it only when the result is true.
bool ParseBytes(const std::wstring& text, Bytes& out, std::wstring& error, bool plainText) {
    out.clear();
    std::wstring value = Trim(text);
    if (!value.empty() && value[0] == L'"') {
        size_t pos = 1;
        if (!Unescape(value, pos, true, out, error)) return false;
        // The value was trimmed before, so whatever is left behind the closing quote is real text
        // and an error.
        if (pos != value.size()) {
            error = L"text after the closing quote";
            return false;
        }
        return true;
    }
    size_t space = value.find_first_of(L" \t");
    // Without a blank, space is npos and the whole value is the form word, with an empty body.
    std::wstring form = Lower(value.substr(0, space));
    std::wstring body = space == std::wstring::npos ? L"" : Trim(value.substr(space));
    if (form == L"hex") return ParseHex(body, out, error);
    if (form == L"text") {
        // Wraps the unescaped body between a header line and a form feed. Quotes in the body are
        // ordinary characters here, as it is not read in quoted mode.
        out = "@BDC ST\r\n";
        size_t pos = 0;
        if (!Unescape(body, pos, false, out, error)) return false;
        out.push_back('\x0C');
        return true;
    }
    if (form == L"binary" || form == L"tagged") {
        Bytes fields;
        if (!ParseHex(body, fields, error)) return false;
        if (form == L"tagged") {
            out = "hbm" + fields;
        } else {
            out = "@BDC ST2\r\n";
            // The length of the fields alone goes in as two bytes, low byte first: 300 bytes are
            // 0x012C and give 2C 01. Two bytes can express at most 65535.
            out.push_back(static_cast<char>(fields.size() & 0xFF));
            out.push_back(static_cast<char>((fields.size() >> 8) & 0xFF));
            out += fields;
        }
        return true;
    }
    // Reached only when the first word is no known form. Plain text that begins with a word such
    // as hex must be quoted to be taken literally.
    if (plainText) {
        size_t pos = 0;
        return Unescape(value, pos, false, out, error);
    }
    error = L"expected hex, text, binary, tagged or a quoted text: " + value;
    return false;
}

bool ParseFailRule(const std::wstring& text, FailRule& rule, std::wstring& error) {
    std::vector<std::wstring> words = SplitWords(text);
    if (words.size() < 2) {
        error = L"fail needs a call and an action";
        return false;
    }
    rule = FailRule{};
    size_t colon = words[0].find(L':');
    rule.call = words[0].substr(0, colon);
    // The qualifier is lowered here and compared exactly in TakeFailure, so callers there must
    // pass it in lower case. The call name keeps its case because SameName ignores it.
    if (colon != std::wstring::npos) rule.qualifier = Lower(words[0].substr(colon + 1));
    std::wstring action = Lower(words[1]);
    size_t i = 2;
    if (action == L"fault") {
        rule.kind = FailKind::Fault;
    } else if (action == L"overflow") {
        rule.kind = FailKind::Overflow;
    } else if (action == L"none") {
        rule.kind = FailKind::NoReply;
    } else if (ParseNumber(words[1], rule.result)) {
        rule.kind = FailKind::Result;
        // size is recognised only right after a numeric result. In "Test 0 after 1 size 4" it
        // reaches the loop below and is refused as an unknown word.
        if (i + 1 < words.size() && Lower(words[i]) == L"size") {
            if (!ParseNumber(words[i + 1], rule.size)) {
                error = L"size needs a number";
                return false;
            }
            rule.hasSize = true;
            i += 2;
        }
    } else {
        error = L"unknown failure: " + words[1];
        return false;
    }
    // The rest must be pairs of word and count, in any order; when a word is repeated, the last
    // count holds.
    for (; i < words.size(); i += 2) {
        std::wstring word = Lower(words[i]);
        long long n = 0;
        if (i + 1 >= words.size() || !ParseNumber(words[i + 1], n) || n < 0) {
            error = word + L" needs a count";
            return false;
        }
        if (word == L"after") {
            rule.after = n;
        } else if (word == L"times") {
            rule.times = n;
        } else {
            error = L"unknown word: " + words[i];
            return false;
        }
    }
    return true;
}

bool TakeFailure(std::vector<FailRule>& rules, const wchar_t* call, const std::wstring& qualifier, FailRule& fired) {
    bool found = false;
    for (auto& rule : rules) {
        if (!SameName(rule.call, call)) continue;
        if (!rule.qualifier.empty() && rule.qualifier != qualifier) continue;
        // Every matching rule counts the call, even after another one has fired, so "after" counts
        // matching calls from the start. With after 2 and times 1, calls 1 and 2 pass, call 3
        // fires and call 4 passes again.
        ++rule.seen;
        // The first rule that is due wins, and later ones do not use up a firing on this call. A
        // negative times sets no limit; a script cannot write one, as ParseFailRule refuses
        // negative counts.
        if (found || rule.seen <= rule.after || (rule.times >= 0 && rule.fired >= rule.times)) continue;
        ++rule.fired;
        // The caller gets a copy with the counters already raised; without a match fired stays as
        // it was.
        fired = rule;
        found = true;
    }
    return found;
}

// Address 16 lies in the lowest part of the address space, which Windows keeps unmapped, so the
// store faults as a stray null-based pointer would.
__attribute__((noinline)) void RaiseAccessViolation() {
    // Through a volatile pointer, so that the compiler emits the store
    // itself rather than a trap instruction.
    int* volatile target = reinterpret_cast<int*>(static_cast<uintptr_t>(16));
    *static_cast<volatile int*>(target) = 1;
}

std::wstring ModuleBaseName(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    // A return of MAX_PATH means the path was cut off, and 0 means failure; both give an empty
    // name rather than a wrong one.
    std::wstring name(path, n < MAX_PATH ? n : 0);
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    // Only the last extension goes: "a.b.dll" becomes "a.b".
    size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return name;
}

std::wstring FindScriptPath(const wchar_t* variable, const wchar_t* settingsKey) {
    wchar_t path[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(variable, path, MAX_PATH);
    // The environment variable takes precedence over the registry. A length of MAX_PATH or more
    // means it did not fit, so the buffer is not used and the registry is asked instead.
    if (n > 0 && n < MAX_PATH) return path;
    std::wstring key = std::wstring(kSettingsRoot) + settingsKey;
    // The registry counts in bytes, while the environment call above counts characters.
    DWORD size = sizeof(path);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Script", RRF_RT_REG_SZ, nullptr, path,
                     &size) == ERROR_SUCCESS)
        return path;
    return L"";
}

bool ReadScript(const std::wstring& path, std::vector<ScriptLine>& lines, std::wstring& error) {
    lines.clear();
    // The wide sharing lets a script be read while another program has it open for writing, or is
    // renaming or deleting it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = L"cannot open " + path;
        return false;
    }
    std::string utf8;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) utf8.append(chunk, read);
    CloseHandle(file);
    // A leading byte order mark would become part of the first line and hide a section header
    // there.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
    std::wstring text;
    // The conversion treats a length of 0 as an error, so an empty file skips it.
    if (!utf8.empty()) {
        int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        text.resize(static_cast<size_t>(n > 0 ? n : 0));
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    }
    std::wstring section, sectionName;
    size_t start = 0;
    int number = 0;
    // start may equal the size, when the file is empty or ends in a newline. That last pass sees
    // an empty line and adds no entry.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        std::wstring line = Trim(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        // Blank lines and comments count too, so the number matches what an editor shows.
        ++number;
        if (!line.empty() && line[0] != L'#' && line[0] != L';') {
            // One character cannot be both brackets, so the line has at least two and the length
            // below cannot go under 0.
            if (line.front() == L'[' && line.back() == L']') {
                std::wstring header = Trim(line.substr(1, line.size() - 2));
                size_t space = header.find_first_of(L" \t");
                section = Lower(header.substr(0, space));
                // The section word is lowered but the name keeps its case: "[Job Final Report]"
                // gives "job" and "Final Report".
                sectionName = space == std::wstring::npos ? L"" : Trim(header.substr(space));
                ScriptLine entry;
                entry.number = number;
                entry.header = true;
                entry.section = section;
                entry.sectionName = sectionName;
                lines.push_back(entry);
            } else {
                ScriptLine entry;
                entry.number = number;
                // Entries ahead of the first header carry an empty section and name.
                entry.section = section;
                entry.sectionName = sectionName;
                size_t space = line.find_first_of(L" \t");
                // Only the keyword is lowered, since the rest may hold text whose case matters:
                // "Fail Test 0" gives "fail" and "Test 0".
                entry.keyword = Lower(line.substr(0, space));
                entry.rest = space == std::wstring::npos ? L"" : Trim(line.substr(space));
                lines.push_back(entry);
            }
        }
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace standin
