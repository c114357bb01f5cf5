#include "VXFile.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "base/HeldFolders.h"
#include "base/ProgramTrust.h"
#include "base/SharedFolderFile.h"

namespace {

constexpr wchar_t kIniSentinel[] = L"INI_ERROR_STRING";
constexpr wchar_t kCcmFile[] = L"CCM.DAT";
constexpr wchar_t kSolverFile[] = L"PSOLVER.DAT";
constexpr wchar_t kPreInstallFile[] = L"PreInstall.DAT";
constexpr wchar_t kQlmereFile[] = L"QLMERE.DAT";
constexpr wchar_t kTamsworthFile[] = L"TAMSWD.DAT";

HANDLE OpenForReading(const wchar_t* path, LPSECURITY_ATTRIBUTES security) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, security, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Signed decimal with leading blanks; stops at the first non-digit.
int DecimalValue(const wchar_t* text) {
    while (*text == L' ' || *text == L'\t') ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + (*text - L'0');
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    return static_cast<int>(negative ? -value : (value > 0x7FFFFFFF ? 0x7FFFFFFF : value));
}

// The profile files of the shared folder are a few lines; more is not a
// file of the setup's.
constexpr LONGLONG kLargestProfileFile = 0x10000;

template <class Char>
bool IsBlank(Char c) {
    return c == ' ' || c == '\t';
}

// The text between from and to without blanks around it equals an ASCII
// name, case ignored.
template <class Char>
bool TrimmedEquals(const std::basic_string<Char>& text, size_t from, size_t to, const char* name) {
    while (from < to && IsBlank(text[from])) ++from;
    while (to > from && IsBlank(text[to - 1])) --to;
    if (to - from != strlen(name)) return false;
    for (size_t i = 0; i < to - from; ++i) {
        const Char c = text[from + i];
        const Char lower = c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
        const char want = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (lower != static_cast<Char>(want)) return false;
    }
    return true;
}

template <class Char>
std::basic_string<Char> Widen(const char* ascii) {
    return std::basic_string<Char>(ascii, ascii + strlen(ascii));
}

// Sets one key of a profile's text as the profile functions do: its value
// in the first section of that name replaced, else the key added after the
// section's last line that holds anything, else the section added at the
// end. Every other byte stays as it was.
template <class Char>
void SetProfileKey(std::basic_string<Char>& text, const char* section, const char* key,
                   const std::basic_string<Char>& value) {
    const std::basic_string<Char> newLine = Widen<Char>("\r\n");
    size_t insertAt = std::basic_string<Char>::npos;
    bool inSection = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        size_t next = end;
        if (next < text.size()) next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        size_t first = start;
        while (first < end && IsBlank(text[first])) ++first;
        if (first < end && text[first] == '[') {
            if (inSection) break;
            size_t close = first + 1;
            while (close < end && text[close] != ']') ++close;
            inSection = close < end && TrimmedEquals(text, first + 1, close, section);
            if (inSection) insertAt = next;
        } else if (inSection && first < end) {
            size_t equals = first;
            while (equals < end && text[equals] != '=') ++equals;
            if (equals < end && TrimmedEquals(text, start, equals, key)) {
                text.replace(equals + 1, end - equals - 1, value);
                return;
            }
            insertAt = next;
        }
        start = next;
    }
    const std::basic_string<Char> line = Widen<Char>(key) + static_cast<Char>('=') + value + newLine;
    const bool ended = text.empty() || text.back() == '\r' || text.back() == '\n';
    if (insertAt != std::basic_string<Char>::npos) {
        text.insert(insertAt, (insertAt == text.size() && !ended ? newLine : std::basic_string<Char>()) + line);
        return;
    }
    text += (ended ? std::basic_string<Char>() : newLine) + static_cast<Char>('[') + Widen<Char>(section) +
            static_cast<Char>(']') + newLine + line;
}

// The whole profile text with one key set, in the file's own encoding:
// UTF-16 after its byte-order mark, else the ANSI code page.
bool ProfileWithKey(const std::string& bytes, const char* section, const char* key, const wchar_t* value,
                    std::string& out) {
    if (bytes.size() >= 2 && static_cast<BYTE>(bytes[0]) == 0xFF && static_cast<BYTE>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2 != 0) return false;
        std::wstring text(bytes.size() / 2 - 1, L'\0');
        memcpy(&text[0], bytes.data() + 2, text.size() * sizeof(wchar_t));
        SetProfileKey(text, section, key, std::wstring(value));
        out.assign(bytes, 0, 2);
        out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        return true;
    }
    const int needed = WideCharToMultiByte(CP_ACP, 0, value, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, value, -1, &narrow[0], needed, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(needed) - 1);
    out = bytes;
    SetProfileKey(out, section, key, narrow);
    return true;
}

// A name cut to fit would be another file's: a name that does not fit
// names none, so nothing opens; 0 then, else 1.
int TakeName(wchar_t (&name)[MAX_PATH], const wchar_t* fileName) {
    if (SafeCopyW(name, MAX_PATH, fileName ? fileName : L"")) return 1;
    name[0] = 0;
    return 0;
}

bool IsWideBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The text between from and to, blanks around it left out.
void TrimBlanks(const std::wstring& text, size_t& from, size_t& to) {
    while (from < to && IsWideBlank(text[from])) ++from;
    while (to > from && IsWideBlank(text[to - 1])) --to;
}

bool SameName(const std::wstring& text, size_t from, size_t to, const wchar_t* name) {
    TrimBlanks(text, from, to);
    const size_t length = wcslen(name);
    return to - from == length && length <= 0x7FFFFFFF &&
           (length == 0 || CompareStringOrdinal(text.data() + from, static_cast<int>(length), name,
                                                static_cast<int>(length), TRUE) == CSTR_EQUAL);
}

bool ProfileText(const BYTE* bytes, size_t count, std::wstring& text) {
    text.clear();
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text.resize((count - 2) / sizeof(wchar_t));
        if (!text.empty()) memcpy(&text[0], bytes + 2, text.size() * sizeof(wchar_t));
        return true;
    }
    UINT codePage = CP_ACP;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        codePage = CP_UTF8;
        bytes += 3;
        count -= 3;
    }
    if (count == 0) return true;
    if (count > 0x7FFFFFFF) return false;
    const int chars = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count),
                                          nullptr, 0);
    if (chars <= 0) return false;
    text.resize(static_cast<size_t>(chars));
    MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count), &text[0], chars);
    return true;
}

// An open profile file read whole; false when it is larger than a profile
// file of the setup's or the read fails.
bool ReadProfileBytes(HANDLE file, std::string& bytes) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || size.QuadPart > kLargestProfileFile) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    return bytes.empty() ||
           (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size());
}

// A profile file of a folder every user may change, read whole through one
// open that follows no link; false when it is missing, refused or larger
// than a profile file of the setup's.
bool ReadSharedProfile(const wchar_t* path, std::string& bytes) {
    SharedFolderFile file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    return file && ReadProfileBytes(file.get(), bytes);
}

// What the walk to a device's CCM.DAT found.
enum class CcmFound { Missing, Refused, Taken };

std::atomic<CcmLookUpSeam> g_ccmLookUpSeam{nullptr};

// CCM.DAT lies in folders the product never makes, below the maker's
// folder or inside the every-user model folder, where any user may make
// folders and files (and those made in the model folder inherit its
// every-user list). So it is found through one walk that follows no link
// and holds its folders, and taken only when it is a plain file of one
// name and it, its folder and the device folder above that have an owner
// no ordinary user can give or take over (the list is no guide): a file an
// unelevated program wrote is not taken either. Refused: a folder of the
// path or the file was found and is not one to take.
//
// What this does not close: the model folder's inherited list lets every
// user write and delete what is made in it, so a user may rewrite a file
// made there in place, or rename a file or folder the spooler made there
// into place as CCM.DAT and rewrite it (a rename keeps the owner). Judging
// the lists instead would refuse every file of the standard layout.
// QLMERE.DAT's CalFN may name any local file reached through no link, and
// the rendering module opens the calibration path again by its name after
// the check. A refused file also turns the registry's calibration off.
CcmFound FindCcmFile(const wchar_t* path, HandleOwner& file, CcmLookUp lookUp) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    wchar_t folder[MAX_PATH];
    if (slash == nullptr || !SafeCopyNW(folder, MAX_PATH, path, static_cast<size_t>(slash - path)))
        return CcmFound::Missing;
    const HeldFolders held(folder);
    if (!held.Held()) return held.Refused() ? CcmFound::Refused : CcmFound::Missing;
    file.reset(OpenFileInFolder(held.Above(0), slash + 1, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, OPEN_EXISTING));
    if (!file) return CcmFound::Missing;
    DWORD attributes = INVALID_FILE_ATTRIBUTES, names = 0;
    if (!ReadAttributesAndNames(file.get(), &attributes, &names) || !IsPlainFile(attributes, names) ||
        !IsMachineOwned(file.get()) || !IsMachineOwned(held.Above(0)) || !IsMachineOwned(held.Above(1))) {
        file.reset();
        return CcmFound::Refused;
    }
    if (const CcmLookUpSeam seam = g_ccmLookUpSeam.load(); seam != nullptr && seam(lookUp)) {
        file.reset();
        return CcmFound::Refused;
    }
    return CcmFound::Taken;
}

}  // namespace

CcmLookUpSeam SetCcmLookUpSeam(CcmLookUpSeam seam) { return g_ccmLookUpSeam.exchange(seam); }

bool FindProfileValue(const BYTE* bytes, size_t count, const wchar_t* section, const wchar_t* key, wchar_t* out,
                      size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = 0;
    std::wstring text;
    if ((bytes == nullptr && count != 0) || section == nullptr || key == nullptr || !ProfileText(bytes, count, text))
        return false;
    bool inSection = false, seenSection = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        while (end < text.size() && text[end] != L'\r' && text[end] != L'\n') ++end;
        size_t first = start, last = end;
        TrimBlanks(text, first, last);
        start = end < text.size() ? end + 1 : end;
        if (first == last) continue;
        if (text[first] == L'[') {
            size_t close = first + 1;
            while (close < last && text[close] != L']') ++close;
            if (inSection) return false;
            inSection = close < last && !seenSection && SameName(text, first + 1, close, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection) continue;
        size_t equals = first;
        while (equals < last && text[equals] != L'=') ++equals;
        if (equals == last || !SameName(text, first, equals, key)) continue;
        size_t from = equals + 1, to = last;
        TrimBlanks(text, from, to);
        if (to - from >= 2 && (text[from] == L'"' || text[from] == L'\'') && text[to - 1] == text[from]) {
            ++from;
            --to;
        }
        const size_t chars = std::min(to - from, size - 1);
        wmemcpy(out, text.data() + from, chars);
        out[chars] = 0;
        return true;
    }
    return false;
}

CVXFile::CVXFile(const wchar_t* fileName) : m_bValid(TakeName(m_szFileName, fileName)), m_lpSecurity(nullptr) {}

CVXFile::~CVXFile() { Close(); }

void CVXFile::SetFileName(const wchar_t* fileName) {
    Close();
    m_lpSecurity = nullptr;
    m_bValid = TakeName(m_szFileName, fileName);
}

int CVXFile::Create() {
    Close();
    m_file.reset(CreateFileW(m_szFileName, GENERIC_READ | GENERIC_WRITE, 0, m_lpSecurity, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    return IsOpen() ? 1 : 0;
}

int CVXFile::Open(unsigned code) {
    if (IsOpen()) return 1;
    DWORD access = (code & 1) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    if (code & 2) access |= FILE_ALL_ACCESS;
    DWORD share;
    switch (code & 0xF0) {
        case 0x10: share = 0; break;
        case 0x20: share = FILE_SHARE_READ; break;
        case 0x30: share = FILE_SHARE_WRITE; break;
        default: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    }
    m_file.reset(CreateFileW(m_szFileName, access, share, m_lpSecurity, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return IsOpen() ? 1 : 0;
}

int CVXFile::OpenSharedForReading(DWORD share) {
    if (IsOpen()) return 1;
    SharedFolderFile file(m_szFileName, GENERIC_READ, share, OPEN_EXISTING);
    m_bRefused = file.Refused();
    m_file.reset(file.release());
    return IsOpen() ? 1 : 0;
}

bool CVXFile::Close() { return m_file.close(); }

int CVXFile::Read(void* buffer, DWORD count) {
    DWORD done = 0;
    if (!ReadFile(GetHandle(), buffer, count, &done, nullptr)) return -1;
    return static_cast<int>(done);
}

int CVXFile::Write(const void* buffer, DWORD count) {
    DWORD done = 0;
    if (!WriteFile(GetHandle(), buffer, count, &done, nullptr)) return -1;
    return static_cast<int>(done);
}

int CVXFile::IsReadable() { return HandleOwner(OpenForReading(m_szFileName, m_lpSecurity)) ? 1 : 0; }

int CVXFile::Exists(const wchar_t* path) {
    if (path == nullptr) return 0;
    return HandleOwner(OpenForReading(path, nullptr)) ? 1 : 0;
}

int CVXIniFile::GetProfileString(const wchar_t* section, const wchar_t* key, wchar_t* out) {
    if (section == nullptr || key == nullptr) return 0;
    wchar_t own[MAX_PATH];
    wchar_t* target = out ? out : own;
    std::string bytes;
    if (!ReadSharedProfile(m_szFileName, bytes) ||
        !FindProfileValue(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), section, key, target, MAX_PATH) ||
        wcscmp(target, kIniSentinel) == 0) {
        // The value that stands for a missing key is missing too; a stale
        // value must never survive in the caller's buffer.
        wmemset(target, 0, MAX_PATH);
        return 0;
    }
    return static_cast<int>(wcslen(target));
}

int CopyTextValue(const wchar_t* value, wchar_t* buffer, DWORD* size) {
    DWORD needed = static_cast<DWORD>(wcslen(value) + 1);
    DWORD given = *size;
    *size = needed;
    if (buffer == nullptr || given < needed) return ERROR_MORE_DATA;
    SafeCopyW(buffer, given, value);
    return 0;
}

CVXAppIFFile::CVXAppIFFile(const wchar_t* modelName) {
    try {
        if (!m_baseFolder.Allocate(520)) throw 8;
        wchar_t common[MAX_PATH] = {};
        if (!SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE)) throw 1;
        m_baseFolder.Format(L"%s\\%s", common, L"VEXOR");
        if (modelName != nullptr) {
            if (!m_modelName.Allocate(MAX_PATH)) throw 8;
            SafeCopyW(m_modelName.text, MAX_PATH, modelName);
        }
    } catch (...) {
        m_baseFolder.Free();
        m_modelName.Free();
        throw;
    }
}

CVXAppIFFile::~CVXAppIFFile() {
    m_baseFolder.Free();
    m_modelName.Free();
}

int CVXAppIFFile::ReadProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* filePath,
                                    wchar_t* out) {
    try {
        CVXIniFile file(filePath);
        return file.GetProfileString(section, key, out);
    } catch (...) {
        return 0;
    }
}

int CVXAppIFFile::WritePreInstallString(const wchar_t* filePath, const wchar_t* text) {
    if (text == nullptr || filePath == nullptr) return 0;
    try {
        // The model's folder is one every user may change and the printer
        // events run as the system: the file is read and written in place
        // through one open that follows no link, never by name.
        SharedFolderFile file(filePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
        LARGE_INTEGER size = {};
        if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kLargestProfileFile) return 0;
        std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
        DWORD done = 0;
        if (!bytes.empty() && (!ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr) ||
                               done != bytes.size()))
            return 0;
        std::string changed;
        if (!ProfileWithKey(bytes, "PreInstall", "DefaultPrinter", text, changed)) return 0;
        LARGE_INTEGER start = {};
        const bool written =
            SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) &&
            WriteFile(file.get(), changed.data(), static_cast<DWORD>(changed.size()), &done, nullptr) &&
            done == changed.size() && SetEndOfFile(file.get()) && FlushFileBuffers(file.get());
        return file.Close() && written ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CVXAppIFFile::ModelFilePath(const wchar_t* fileName, wchar_t (&path)[MAX_PATH]) {
    if (m_baseFolder.text == nullptr || m_modelName.text == nullptr) return ERROR_INVALID_FUNCTION;
    SafeFormatW(path, MAX_PATH, L"%s\\%s\\%s", m_baseFolder.text, m_modelName.text, fileName);
    return 0;
}

int CVXAppIFFile::ReadInteger(const wchar_t* path, const wchar_t* section, const wchar_t* key, int* value) {
    wchar_t text[MAX_PATH] = {};
    if (ReadProfileString(section, key, path, text) == 0) return ERROR_FILE_NOT_FOUND;
    *value = DecimalValue(text);
    return 0;
}

int CVXAppIFFile::ReadText(const wchar_t* path, const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                           DWORD* size) {
    wchar_t text[MAX_PATH] = {};
    if (ReadProfileString(section, key, path, text) == 0) return ERROR_FILE_NOT_FOUND;
    return CopyTextValue(text, buffer, size);
}

int CVXAppIFFile::GetCcmFlag(const wchar_t* devicePath, int* value) {
    if (devicePath == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    if (m_baseFolder.text == nullptr) return ERROR_INVALID_FUNCTION;
    wchar_t path[MAX_PATH];
    if (!SafeFormatW(path, MAX_PATH, L"%s\\%s\\%s", m_baseFolder.text, devicePath, kCcmFile))
        return ERROR_FILE_NOT_FOUND;
    HandleOwner file;
    switch (FindCcmFile(path, file, CcmLookUp::Flag)) {
    case CcmFound::Missing: return ERROR_FILE_NOT_FOUND;
    case CcmFound::Refused: return ERROR_ACCESS_DENIED;
    case CcmFound::Taken: break;
    }
    std::string bytes;
    wchar_t text[MAX_PATH] = {};
    // Read as the profile reader reads: the sentinel and an empty value are
    // missing.
    if (!ReadProfileBytes(file.get(), bytes) ||
        !FindProfileValue(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), L"CCM", L"Flag", text, MAX_PATH) ||
        text[0] == 0 || wcscmp(text, kIniSentinel) == 0)
        return ERROR_FILE_NOT_FOUND;
    *value = DecimalValue(text);
    return 0;
}

int CVXAppIFFile::GetCcmFilePath(const wchar_t* devicePath, wchar_t* buffer, DWORD* size) {
    if (devicePath == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
    if (m_baseFolder.text == nullptr) return ERROR_INVALID_FUNCTION;
    wchar_t path[MAX_PATH];
    if (!SafeFormatW(path, MAX_PATH, L"%s\\%s\\%s", m_baseFolder.text, devicePath, kCcmFile))
        return ERROR_INVALID_FUNCTION;
    HandleOwner file;
    switch (FindCcmFile(path, file, CcmLookUp::Path)) {
    case CcmFound::Missing: return ERROR_INVALID_FUNCTION;
    case CcmFound::Refused: return ERROR_ACCESS_DENIED;
    case CcmFound::Taken: break;
    }
    return CopyTextValue(path, buffer, size);
}

int CVXAppIFFile::GetSolverKeyFile(WORD region, wchar_t* buffer, DWORD* size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t path[MAX_PATH];
    if (int r = ModelFilePath(kSolverFile, path)) return r;
    return ReadText(path, region == 3 ? L"J" : L"E", L"KeyFile", buffer, size);
}

int CVXAppIFFile::GetDefaultPrinter(int* value) {
    if (value == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t path[MAX_PATH];
    if (int r = ModelFilePath(kPreInstallFile, path)) return r;
    return ReadInteger(path, L"PreInstall", L"DefaultPrinter", value);
}

int CVXAppIFFile::SetDefaultPrinter(int value) {
    wchar_t path[MAX_PATH];
    if (int r = ModelFilePath(kPreInstallFile, path)) return r;
    wchar_t text[16];
    SafeFormatW(text, 16, L"%d", value);
    return WritePreInstallString(path, text) ? 0 : ERROR_FILE_NOT_FOUND;
}

int CVXAppIFFile::GetQlmereFlag(const wchar_t* first, const wchar_t* second, int* value) {
    if (first == nullptr || second == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t path[MAX_PATH], section[MAX_PATH];
    if (int r = ModelFilePath(kQlmereFile, path)) return r;
    SafeFormatW(section, MAX_PATH, L"%s.%s", first, second);
    return ReadInteger(path, section, L"Flag", value);
}

int CVXAppIFFile::GetQlmereCalFN(const wchar_t* first, const wchar_t* second, wchar_t* buffer, DWORD* size) {
    if (first == nullptr || second == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t path[MAX_PATH], section[MAX_PATH];
    if (int r = ModelFilePath(kQlmereFile, path)) return r;
    SafeFormatW(section, MAX_PATH, L"%s.%s", first, second);
    return ReadText(path, section, L"CalFN", buffer, size);
}

int CVXAppIFFile::GetTamsworthValue(const wchar_t* section, const wchar_t* key, wchar_t* buffer, DWORD* size) {
    if (section == nullptr || key == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
    if (m_baseFolder.text == nullptr) return ERROR_INVALID_FUNCTION;
    wchar_t path[MAX_PATH];
    SafeFormatW(path, MAX_PATH, L"%s\\%s", m_baseFolder.text, kTamsworthFile);
    return ReadText(path, section, key, buffer, size);
}
