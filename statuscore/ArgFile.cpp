/*
 * Writes switch lines or raw bytes to files in the temporary folder, reads a file back whole, and
 * copies job blocks in memory. In ArgFile the kSwitches table ties switch names to fields, and
 * clearing, look-up and writing all walk it. MakeTempName must come before WriteLines, which needs
 * the folder and name it stored; WriteFor runs both. TempParamFile makes a new file for each
 * Write, and neither Write nor ReadAll leaves its file open on return.
 */
#include "ArgFile.h"
#include <cstdio>
#include <cstring>
#include <cwchar>
#include "base/FileUtils.h"

#include "base/NamedLocalFile.h"

namespace {

// Text is written when not empty, Handle when m_pszHwnd points to a non-empty text. The flag kinds
// differ in what counts as set: a value of 2 writes an AnyFlag switch such as /S but leaves out a
// FlagOne switch such as /DP.
enum class SwitchKind { Text, Handle, AnyFlag, FlagOne };

struct SwitchSpec {
    const wchar_t* name;
    SwitchKind kind;
    CRefString ArgFile::*text;
    int ArgFile::*flag;
};

constexpr SwitchSpec Text(const wchar_t* name, CRefString ArgFile::*text) {
    return {name, SwitchKind::Text, text, nullptr};
}
constexpr SwitchSpec Flag(const wchar_t* name, int ArgFile::*flag, bool onlyOne) {
    return {name, onlyOne ? SwitchKind::FlagOne : SwitchKind::AnyFlag, nullptr, flag};
}

// The order in which the switches are written.
const SwitchSpec kSwitches[] = {
    Text(L"/P", &ArgFile::m_szPrinterName),
    Text(L"/D", &ArgFile::m_szDriverName),
    Text(L"/O", &ArgFile::m_szPortName),
    Text(L"/M", &ArgFile::m_szModelID),
    Text(L"/J", &ArgFile::m_szJob),
    Flag(L"/S", &ArgFile::m_fS, false),
    Flag(L"/R", &ArgFile::m_fRemove, false),
    Flag(L"/E", &ArgFile::m_fE, false),
    Flag(L"/U", &ArgFile::m_fU, false),
    Flag(L"/C", &ArgFile::m_fC, false),
    Text(L"/VXM", &ArgFile::m_szVXM),
    Flag(L"/I", &ArgFile::m_fIconInstall, false),
    {L"/HWND", SwitchKind::Handle, nullptr, nullptr},
    Flag(L"/SPL", &ArgFile::m_fSPL, false),
    Flag(L"/DP", &ArgFile::m_fDP, true),
    Flag(L"/A", &ArgFile::m_fA, true),
    Text(L"/T", &ArgFile::m_szT),
    Text(L"/L", &ArgFile::m_szL),
    Text(L"/N", &ArgFile::m_szN),
    Text(L"/IC", &ArgFile::m_szIC),
    Text(L"/CN", &ArgFile::m_szCN),
    Flag(L"/ASMRT", &ArgFile::m_fASMRT, true),
    Text(L"/TC", &ArgFile::m_szTC),
    Flag(L"/PPOP", &ArgFile::m_fPPOP, true),
    Text(L"/X", &ArgFile::m_szX),
    Text(L"/PS", &ArgFile::m_szPS),
    Flag(L"/BSR", &ArgFile::m_fBSR, true),
    Text(L"/RP", &ArgFile::m_szRP),
    Flag(L"/TD", &ArgFile::m_fTD, true),
};

// Characters a switch line may have, its terminating zero included.
constexpr int kLineRoom = 276;

CRefString SystemTempFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length > MAX_PATH) return CRefString(L".\\");
    return CRefString(folder);
}

}  // namespace

ArgFile::ArgFile() = default;
ArgFile::~ArgFile() = default;

// A switch added to the table with a field is reset without a change here. m_pszHwnd is only set
// to null, since the record does not own its text.
void ArgFile::Reset() {
    for (const SwitchSpec& spec : kSwitches) {
        if (spec.text) (this->*spec.text).Empty();
        if (spec.flag) this->*spec.flag = 0;
    }
    m_pszHwnd = nullptr;
    m_szCommand.Empty();
    m_szArgFileName.Empty();
    m_IconFrom = 0;
    m_hWndValue = 0;
    m_tempFolder.Empty();
    m_fileName.Empty();
}

void ArgFile::FillTempFolder() { m_tempFolder = SystemTempFolder(); }

// spec.name + 1 skips the slash, so "dp" finds /DP. On false, *field is left as it was.
bool ArgFile::FindSwitchField(const wchar_t* name, SwitchField* field) {
    if (!name || !field) return false;
    for (const SwitchSpec& spec : kSwitches) {
        if (spec.kind == SwitchKind::Handle || _wcsicmp(spec.name + 1, name) != 0) continue;
        field->text = spec.text;
        field->flag = spec.flag;
        return true;
    }
    return false;
}

bool ArgFile::MakeTempName() {
    FillTempFolder();
    wchar_t path[MAX_PATH] = {};
    if (!GetTempFileNameW(m_tempFolder, L"Q_S", 0, path)) {
        m_fileName.Empty();
        return false;
    }
    int folderLength = m_tempFolder.GetLength();
    if (_wcsnicmp(path, m_tempFolder, folderLength) == 0)
        m_fileName = path + folderLength;
    else
        m_fileName = path;
    return true;
}

// Writes UTF-16 units without a byte order mark and stops at the first line that fails. The lines
// before it stay in the file, which WriteFor then removes. With no switch set the result is an
// empty file and true.
bool ArgFile::WriteLines() {
    if (m_tempFolder.GetLength() + m_fileName.GetLength() >= MAX_PATH || m_fileName.IsEmpty()) return false;
    FILE* file = _wfopen(GetFilePath(), L"wb");
    if (!file) return false;
    bool ok = true;
    for (const SwitchSpec& spec : kSwitches) {
        const wchar_t* value = nullptr;
        bool set = false;
        switch (spec.kind) {
        case SwitchKind::Text: value = this->*spec.text; set = !(this->*spec.text).IsEmpty(); break;
        case SwitchKind::Handle: value = m_pszHwnd; set = m_pszHwnd && *m_pszHwnd; break;
        case SwitchKind::AnyFlag: set = this->*spec.flag != 0; break;
        case SwitchKind::FlagOne: set = this->*spec.flag == 1; break;
        }
        if (!set) continue;
        CRefString line;
        // A text goes with its length, so that quotes and slashes in it
        // stay part of the value for the reader.
        if (value)
            line.Format(L"%s%d \"%s\"\n", spec.name, static_cast<int>(wcslen(value)), value);
        else
            line.Format(L"%s\n", spec.name);
        // The value Laser for /P gives /P5 "Laser" and a newline, 12 units. At most 275 units
        // pass, so a /P value may have 266: switch, three digits, space, quotes and newline take
        // the other 9.
        if (line.IsEmpty() || line.GetLength() >= kLineRoom) {
            ok = false;
            break;
        }
        size_t length = static_cast<size_t>(line.GetLength());
        if (fwrite(line.GetString(), sizeof(wchar_t), length, file) != length) {
            ok = false;
            break;
        }
    }
    // Buffered text may reach the disk only here, so a failing fclose counts as a failed write.
    if (fclose(file) != 0) ok = false;
    return ok;
}

bool ArgFile::WriteFor(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId) {
    if (!MakeTempName()) return false;
    m_szPrinterName = printerName;
    m_szPortName = portName;
    m_szModelID = modelId;
    if (!WriteLines()) {
        Remove(GetFilePath());
        return false;
    }
    return true;
}

bool ArgFile::Remove(const wchar_t* fileName) {
    if (m_tempFolder.IsEmpty()) FillTempFolder();
    if (!fileName || !*fileName) return false;
    if (IsFullPath(fileName)) {
        if (!HandleOwner(CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)))
            return false;
        return DeleteFileW(fileName);
    }
    // A name alone is the temporary folder's, never one in the current
    // folder, which another user may fill.
    if (m_tempFolder.GetLength() + static_cast<int>(wcslen(fileName)) >= MAX_PATH) return false;
    CRefString joined;
    joined.Format(L"%s%s", m_tempFolder.GetString(), fileName);
    if (GetFileAttributesW(joined) == INVALID_FILE_ATTRIBUTES) return false;
    return DeleteFileW(joined);
}

// ---------------------------------------------------------------- TempParamFile

TempParamFile::~TempParamFile() { CloseAndFree(); }

bool TempParamFile::Create() {
    CloseAndFree();
    wchar_t probe[1];
    DWORD needed = GetTempPathW(1, probe);
    if (needed == 0) return false;
    HANDLE heap = GetProcessHeap();
    auto* folder = static_cast<wchar_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, needed * sizeof(wchar_t)));
    if (!folder) return false;
    DWORD length = GetTempPathW(needed, folder);
    // Room for the folder plus 520 bytes, which is 260 units or MAX_PATH, the buffer
    // GetTempFileNameW expects: 20 units needed give 560 bytes.
    SIZE_T nameBytes = 2 * static_cast<SIZE_T>(needed) + 520;
    m_fileName = static_cast<wchar_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, nameBytes));
    // The temporary folder may have changed to a longer one since its size was asked; length is
    // then not below needed. m_fileName is tested for null only here, so that folder is freed on
    // one path.
    const bool named = length != 0 && length < needed && m_fileName && GetTempFileNameW(folder, L"Q_S", 0, m_fileName);
    HeapFree(heap, 0, folder);
    if (!named) {
        Free();
        return false;
    }
    m_nameLength = static_cast<int>(wcslen(m_fileName));
    return true;
}

bool TempParamFile::Write(const void* bytes, DWORD count, DWORD* written) {
    if (count == 0 || !written) return false;
    *written = 0;
    if (!bytes || !Create()) return false;
    m_file.reset(CreateFileW(m_fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!m_file) {
        DeleteFileW(m_fileName);  // the name was made as an empty file
        return false;
    }
    // A short write counts as a failure. The handle was opened without FILE_SHARE_DELETE, so Close
    // has to come before DeleteFileW.
    const bool ok = WriteFile(m_file.get(), bytes, count, written, nullptr) && *written == count;
    Close();
    if (!ok) DeleteFileW(m_fileName);
    return ok;
}

bool TempParamFile::ReadAll(const wchar_t* fileName, const wchar_t** text) {
    if (text) *text = nullptr;
    if (!fileName || !*fileName || !text) return false;
    CloseAndFree();
    const SIZE_T nameBytes = (wcslen(fileName) + 1) * sizeof(wchar_t);
    m_fileName = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, nameBytes));
    if (!m_fileName) return false;
    memcpy(m_fileName, fileName, nameBytes);
    m_nameLength = static_cast<int>(nameBytes / sizeof(wchar_t)) - 1;
    m_file.reset(CreateFileW(m_fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr));
    LARGE_INTEGER size{};
    // Only a file on a disk: a pipe or a device named instead could keep
    // the read waiting.
    bool ok = m_file && IsDiskFileHandle(m_file.get()) && GetFileSizeEx(m_file.get(), &size) &&
              size.QuadPart >= 0 && size.QuadPart <= kReadLimit;
    const DWORD bytes = ok ? static_cast<DWORD>(size.QuadPart) : 0;
    // Two zero units after the text whatever its length: an odd size
    // leaves half a unit before them.
    if (ok) m_text = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes + 2 * sizeof(wchar_t));
    ok = ok && m_text;
    DWORD read = 0;
    if (ok && bytes) ok = ReadFile(m_file.get(), m_text, bytes, &read, nullptr) && read == bytes;
    Close();
    if (!ok) {
        Free();
        return false;
    }
    m_textSize = static_cast<int>(bytes);
    *text = static_cast<const wchar_t*>(static_cast<void*>(m_text));
    return true;
}

bool TempParamFile::Close() {
    return m_file.close();
}

// Answers true when there is no name or the file is already gone. After ReadAll the name is that
// of the file read, so this deletes it.
bool TempParamFile::Delete() {
    if (!m_fileName || !*m_fileName || GetFileAttributesW(m_fileName) == INVALID_FILE_ATTRIBUTES) return true;
    return DeleteFileW(m_fileName);
}

// Releases memory only: the file stays on disk and an open handle stays open. Nulling the pointers
// lets it run again.
void TempParamFile::Free() {
    if (m_fileName) HeapFree(GetProcessHeap(), 0, m_fileName);
    m_fileName = nullptr;
    m_nameLength = 0;
    if (m_text) GlobalFree(m_text);
    m_text = nullptr;
    m_textSize = 0;
}

void TempParamFile::CloseAndFree() {
    Close();
    Free();
}

// ---------------------------------------------------------------- JobBlockCopy

bool JobBlockCopy::Set(const BYTE* source) {
    DWORD size = header[0];
    if (!source || size < sizeof(DWORD)) return false;
    // Words past the block's own size read as 0.
    auto word = [&](DWORD offset) {
        // With a size of 20, the word at 16 still fits (16 + 4 = 20) and the word at 20 reads as
        // 0. memcpy works for a source of any alignment.
        DWORD value = 0;
        if (offset + sizeof(DWORD) <= size) memcpy(&value, source + offset, sizeof(value));
        return value;
    };
    header[1] = word(4);
    header[2] = word(8);
    header[3] = word(12);
    header[4] = word(20);
    header[5] = word(16);
    // The header already holds the new words here, so a failed allocation leaves them beside a
    // null block; check the result before using either.
    Free();
    block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!block) return false;
    memcpy(block, source, size);
    return true;
}

// There is no destructor, so the holder must call this. A plain copy of the struct shares the
// pointer, and only one of the two may free it.
void JobBlockCopy::Free() {
    if (block) HeapFree(GetProcessHeap(), 0, block);
    block = nullptr;
}
