#include "ArgParser.h"

#include <cwchar>

#include "TrayLog.h"
#include "base/FileUtils.h"
#include "statuscore/Configuration.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"

namespace ArgParser {
namespace {

// Past any text the record can hold: a longer length only says "beyond".
constexpr long long kLengthCap = 1LL << 40;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool EndsName(wchar_t c) {
    return IsDigit(c) || c == L'"' || c == L'/' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}
bool EndsLength(wchar_t c) { return c == L'"' || c == L'/' || c == L'\n'; }

int FindQuote(const wchar_t* text, int n, int from) {
    for (int i = from; i < n; ++i)
        if (text[i] == L'"') return i;
    return -1;
}

// Copies up to count characters, stopping at a zero; the output holds
// kTextRoom characters and count is below it.
void CopyValue(wchar_t* value, const wchar_t* from, const wchar_t* end, long long count) {
    int i = 0;
    for (; i < count && from + i < end && from[i] != 0; ++i) value[i] = from[i];
    value[i] = 0;
}

int Fail(wchar_t* name, wchar_t* value) {
    name[0] = value[0] = 0;
    return -1;
}

// The value of the token whose name is [nameStart, nameEnd), whose length
// stretch ends at k and gave the length L.
int Extract(const wchar_t* text, int n, int nameStart, int nameEnd, int k, long long length, wchar_t* name,
            wchar_t* value) {
    const int nameLength = nameEnd - nameStart;
    if (nameLength < kNameRoom) {
        wmemcpy(name, text + nameStart, static_cast<size_t>(nameLength));
        name[nameLength] = 0;
    }
    if (length > 0) {
        if (length >= kTextRoom) return Fail(name, value);
        if (k + length + 1 >= n) return static_cast<int>(length);
        const int quote = FindQuote(text, n, k);
        if (quote < 0) return Fail(name, value);
        CopyValue(value, text + quote + 1, text + n, length);
        return static_cast<int>(length);
    }
    // Without a length: the first quoted stretch from k on.
    int count = 0;
    int open = -1;
    for (int i = k; i < n; ++i) {
        const wchar_t c = text[i];
        if (open < 0) {
            if (c == L'/' || c == L'\n') break;
            if (c == L'"') open = i;
        } else {
            if (c == L'"' || c == L'\n') break;
            ++count;
        }
    }
    if (count >= kTextRoom) return Fail(name, value);
    if (count == 0) return 0;
    if (k + count + 1 >= n) return count;
    CopyValue(value, text + open + 1, text + n, count);
    return count;
}

// The package's own argument files only: the names come from whoever
// started the launcher.
void DeleteOwnFile(const CRefString& path) {
    if (FileExists(path) && IsOwnArgumentFile(path)) DeleteFileW(path);
}

BOOL Parse(ArgFile& record, int depth) {
    CRefString fileName;
    for (int index = 0;; ++index) {
        wchar_t name[kTextRoom] = {}, value[kTextRoom] = {};
        if (GetToken(record, index, name, value) < 0) break;
        SetSwitch(record, name, value);
        if (_wcsicmp(name, L"FU") == 0) {
            fileName = value;
            record.m_szArgFileName = value;
        }
    }
    if (!fileName.IsEmpty() && depth < kMaxFileDepth) {
        TempParamFile file;
        const wchar_t* text = nullptr;
        CRefString readName = fileName;
        // A name that is no full path is the temporary folder's, never one
        // in the folder the launcher was started in, which another user may
        // fill.
        if (!IsFullPath(fileName)) {
            record.FillTempFolder();
            if (!IsFullPath(record.GetTempFolder())) return FALSE;
            if (record.GetTempFolder().GetLength() + fileName.GetLength() >= kTextRoom) return FALSE;
            readName.Format(L"%s%s", record.GetTempFolder().GetString(), fileName.GetString());
        }
        if (!file.ReadAll(readName, &text)) {
            if (IsOwnArgumentFile(readName)) record.Remove(readName);
            return FALSE;
        }
        record.m_szCommand = text;
        file.Free();
        Parse(record, depth + 1);
        // A file named by a start-up entry (/EF) stays for the next logon.
        if (record.m_IconFrom == 0) DeleteOwnFile(readName);
    }
    FillDriverAndPort(record);
    FillModelID(record);
    return TRUE;
}

}  // namespace

int GetToken(const ArgFile& record, int index, wchar_t* name, wchar_t* value) {
    name[0] = value[0] = 0;
    const wchar_t* text = record.m_szCommand.GetString();
    const int n = record.m_szCommand.GetLength();
    bool outside = true;
    long long length = 0;
    int count = 0;
    int j = 0;
    while (j < n) {
        if (outside && text[j] == L'/') {
            const int nameStart = j + 1;
            int nameEnd = nameStart;
            while (nameEnd < n && !EndsName(text[nameEnd])) ++nameEnd;
            length = 0;
            // Without a stretch: the name's last character (the slash of an
            // empty name), so that a slash right after the name starts the
            // next token.
            int k = nameEnd - 1;
            for (int p = nameEnd; p < n && !EndsLength(text[p]); ++p) {
                if (IsDigit(text[p])) {
                    length = length * 10 + (text[p] - L'0');
                    if (length > kLengthCap) length = kLengthCap;
                }
                k = p;
            }
            if (count == index) return Extract(text, n, nameStart, nameEnd, k, length, name, value);
            ++count;
            if (length != 0) {
                // Onto the value's last character: none of them is read as a
                // slash, and no quote counts until the next token.
                const long long next = k + length + 1;
                if (next >= n) break;
                j = static_cast<int>(next);
            } else {
                j = k;
            }
        }
        if (length == 0 && text[j] == L'"') outside = !outside;
        ++j;
    }
    return Fail(name, value);
}

void SetSwitch(ArgFile& record, const wchar_t* name, const wchar_t* value) {
    if (!name || !*name) return;
    if (!value) value = L"";
    if (_wcsicmp(name, L"EF") == 0) {
        // Any other value leaves it as it was.
        if (_wcsicmp(value, L"HKCU") == 0)
            record.m_IconFrom = 1;
        else if (_wcsicmp(value, L"HKLM") == 0)
            record.m_IconFrom = 2;
        return;
    }
    if (_wcsicmp(name, L"HWND") == 0) {
        ULONGLONG number = 0;
        for (const wchar_t* c = value; IsDigit(*c); ++c) number = number * 10 + static_cast<ULONGLONG>(*c - L'0');
        record.m_hWndValue = number;
        TrayLog::Write(L"/HWND");
        return;
    }
    ArgFile::SwitchField field;
    if (!ArgFile::FindSwitchField(name, &field)) return;
    if (field.text) record.*field.text = value;
    if (field.flag) record.*field.flag = 1;
    if (_wcsicmp(name, L"SPL") == 0) TrayLog::Write(L"/SPL");
}

BOOL ParseCommandLine(ArgFile& record) { return Parse(record, 0); }

BOOL FillDriverAndPort(ArgFile& record) {
    if (!record.m_szDriverName.IsEmpty() && !record.m_szPortName.IsEmpty()) return TRUE;
    if (record.m_szPrinterName.IsEmpty()) return FALSE;
    wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {};
    if (!GetPrinterDriverAndPort(record.m_szPrinterName, driver, port)) return FALSE;
    record.m_szDriverName = driver;
    record.m_szPortName = port;
    return TRUE;
}

BOOL FillModelID(ArgFile& record) {
    if (!record.m_szModelID.IsEmpty()) return TRUE;
    if (record.m_szDriverName.IsEmpty()) return FALSE;
    wchar_t model[MAX_PATH] = {};
    GetDriverModelID(record.m_szPrinterName, record.m_szDriverName, model);
    record.m_szModelID = model;
    return model[0] != 0;
}

}  // namespace ArgParser
