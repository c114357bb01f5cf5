/*
 * Reads a setup data text and answers which string or number it assigns to a registry path and
 * value name. CSADatText cuts the bytes into trimmed lines and finds sections and keys. CSADatFile
 * goes through the Install section twice, first for the REGPATH lines that give each path an id,
 * then for the REGENTER lines that refer to those ids. The entries are kept in lists built on
 * CRecordList, which takes its nodes from blocks and stores bare record pointers. Find has
 * something to search only after a successful load, and the CDatReader functions that return a
 * value load anew for each question.
 */
#include "SetupData.h"
#include "PrinterDriverInfo.h"
#include "StatusHelpers.h"
#include <new>
#include <cwchar>
#include <cwctype>

// ---------------------------------------------------------------- list

struct CRecordList::Node {
    Node* next;
    Node* prev;
    void* data;
};

// Nodes are allocated ten at a time and are not deleted singly; the blocks go together once the
// list is empty.
struct CRecordList::Block {
    Block* next;
    Node nodes[10];
};

// Holds the list's mutex for one scope. m_held remembers whether the wait succeeded, as only a
// mutex that was taken may be released.
class CRecordList::Guard {
public:
    explicit Guard(HANDLE mutex) : m_mutex(mutex) {
        m_held = mutex && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0;
    }
    ~Guard() {
        if (m_held) ReleaseMutex(m_mutex);
    }

private:
    HANDLE m_mutex;
    bool m_held;
};

CRecordList::CRecordList() : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)) {}

CRecordList::~CRecordList() { RemoveAllNodes(); }

CRecordList::Position CRecordList::GetHeadPosition() const { return m_head; }

// The position must not be null. It is moved on before the record is returned, and becomes null
// after the last one, which ends the caller's loop.
void* CRecordList::GetNext(Position& position) const {
    Guard guard(m_mutex.get());
    Node* node = position;
    position = node->next;
    return node->data;
}

void* CRecordList::GetTail() const {
    Guard guard(m_mutex.get());
    return m_tail ? m_tail->data : nullptr;
}

// The caller must hold the mutex. An empty free list is refilled from a new block, so the 1st node
// asked for allocates and the next nine do not; null means no memory.
CRecordList::Node* CRecordList::NewNode() {
    if (!m_freeList) {
        Block* block = new (std::nothrow) Block;
        if (!block) return nullptr;
        block->next = m_blocks;
        m_blocks = block;
        for (Node& node : block->nodes) {
            node.next = m_freeList;
            m_freeList = &node;
        }
    }
    Node* node = m_freeList;
    m_freeList = node->next;
    return node;
}

// Expects a node already unlinked from the list. Freeing the last one also deletes its block, so
// the node must not be touched afterwards.
void CRecordList::FreeNode(Node* node) {
    node->next = m_freeList;
    m_freeList = node;
    --m_count;
    FreeBlocksWhenEmpty();
}

void CRecordList::FreeBlocksWhenEmpty() {
    if (m_count != 0) return;
    while (m_blocks) {
        Block* next = m_blocks->next;
        delete m_blocks;
        m_blocks = next;
    }
    // The free nodes lived in the blocks just deleted, so the free list has to be dropped with
    // them.
    m_freeList = nullptr;
}

// On false the list has not taken the record, and the caller still owns it.
bool CRecordList::AddTail(void* record) {
    Guard guard(m_mutex.get());
    Node* node = NewNode();
    if (!node) return false;
    node->data = record;
    node->next = nullptr;
    node->prev = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return true;
}

void* CRecordList::RemoveTail() {
    Guard guard(m_mutex.get());
    Node* node = m_tail;
    if (!node) return nullptr;
    // Copied out first, because FreeNode may delete the block that holds the node.
    void* record = node->data;
    m_tail = node->prev;
    if (m_tail)
        m_tail->next = nullptr;
    else
        m_head = nullptr;
    FreeNode(node);
    return record;
}

// Drops the nodes but not the records they point to; whoever owns those must delete them before.
void CRecordList::RemoveAllNodes() {
    Guard guard(m_mutex.get());
    m_head = m_tail = nullptr;
    // The count must be 0 before the next call, which otherwise keeps the blocks.
    m_count = 0;
    FreeBlocksWhenEmpty();
}

// ---------------------------------------------------------------- text

namespace SetupDataText {

CRefString Trimmed(CRefString text) {
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// Needs a quote at both ends: "ab" in quotes has length 4 and gives the 2 characters from index 1.
// Anything else gives an empty text, just as a pair of quotes with nothing between does.
CRefString Unquote(const CRefString& text) {
    int length = text.GetLength();
    if (length < 2 || text[0] != L'"' || text[length - 1] != L'"') return CRefString();
    return text.Mid(1, length - 2);
}

namespace {

int FindFrom(const CRefString& text, wchar_t ch, int from) {
    if (from >= text.GetLength()) return -1;
    const wchar_t* found = wcschr(text.GetString() + from, ch);
    return found ? static_cast<int>(found - text.GetString()) : -1;
}

// Each pair of double quotes stands for one.
CRefString CollapseQuotePairs(const CRefString& field) {
    CRefString result;
    int length = field.GetLength();
    // The result is never longer than the field, so its length is room enough.
    wchar_t* out = result.GetBuffer(length);
    if (!out) return result;
    int n = 0;
    for (int i = 0; i < length; ++i) {
        out[n++] = field[i];
        if (field[i] == L'"' && i + 1 < length && field[i + 1] == L'"') ++i;
    }
    out[n] = 0;
    result.ReleaseBuffer();
    return result;
}

}  // namespace

// Returns the comma-separated field with the given index, counted from 0, still in its outer
// quotes. In "x,y",5 the first field opens with a quote, so the comma is sought from index 5,
// behind the closing quote at 4; field 1 is then 5. An index past the last field gives an empty
// text, which ReadValues uses to end its loop over the conditions.
CRefString Field(const CRefString& value, int index) {
    int length = value.GetLength();
    int position = 0;
    for (int i = 0;; ++i) {
        int start = position;
        int comma;
        if (position < length && value[position] == L'"') {
            int closing = FindFrom(value, L'"', position + 1);
            if (closing < 0) return CRefString();  // unbalanced: empty, and nothing follows
            comma = FindFrom(value, L',', closing + 1);
        } else {
            comma = FindFrom(value, L',', position);
        }
        int end = comma < 0 ? length : comma;
        if (i == index) return CollapseQuotePairs(value.Mid(start, end - start));
        if (comma < 0) return CRefString();
        position = comma + 1;
    }
}

// Compares without regard to case; an unknown name does not hold. WIN2000 means 5.0 and up and
// WIN2KLATER 5.1 and up, so a reported 5.0 meets only the first and 6.1 meets both. The BUILD
// names go by how this code was built, not by the system it runs on.
bool ConditionHolds(const CRefString& condition) {
    OSVERSIONINFOW version = GetOsVersion();
    bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    DWORD major = version.dwMajorVersion, minor = version.dwMinorVersion;
    if (_wcsicmp(condition, L"ALL") == 0) return true;
    if (_wcsicmp(condition, L"WIN9X") == 0) return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    if (_wcsicmp(condition, L"WINNT") == 0) return nt;
    if (_wcsicmp(condition, L"WINNT40") == 0) return nt && major == 4;
    if (_wcsicmp(condition, L"WIN2000") == 0) return nt && major >= 5;
    if (_wcsicmp(condition, L"WIN2KLATER") == 0) return nt && ((major == 5 && minor >= 1) || major >= 6);
#ifdef _WIN64
    if (_wcsicmp(condition, L"BUILD64") == 0) return true;
#else
    if (_wcsicmp(condition, L"BUILD32") == 0) return true;
#endif
    return false;
}

// 0x1F gives 31. Without the prefix base 10 is forced, so 010 is ten and not octal eight; a text
// without leading digits gives 0.
LONG ToNumber(const CRefString& data) {
    const wchar_t* text = data;
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) return wcstol(text + 2, nullptr, 16);
    return wcstol(text, nullptr, 10);
}

}  // namespace SetupDataText

using namespace SetupDataText;

CSADatText::~CSADatText() { Release(); }

// Only m_owned is deleted: m_bytes may point to the same block or to bytes lent through Use.
void CSADatText::Release() {
    delete[] m_owned;
    m_owned = nullptr;
    m_bytes = nullptr;
    m_size = m_position = 0;
}

// The bytes are not copied, so they must outlive the reading.
void CSADatText::Use(const BYTE* bytes, size_t size) {
    Release();
    m_bytes = bytes;
    m_size = bytes != nullptr ? size : 0;
}

bool CSADatText::Read(const wchar_t* path) {
    Release();
    const HandleOwner owned(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!owned) return false;
    const HANDLE file = owned.get();
    LARGE_INTEGER size{};
    // An empty file counts as a failure. The upper limit lets sizes and line lengths fit the DWORD
    // and int casts further on.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < 0x7FFFFFFF;
    if (ok) {
        m_size = static_cast<size_t>(size.QuadPart);
        m_owned = new (std::nothrow) BYTE[m_size]();
        m_bytes = m_owned;
        ok = m_owned != nullptr;
    }
    for (size_t done = 0; ok && done < m_size;) {
        DWORD got = 0;
        // A read may deliver less than asked, hence the loop; 0 bytes before the announced size is
        // reached, as when the file has shrunk, is a failure.
        ok = ReadFile(file, m_owned + done, static_cast<DWORD>(m_size - done), &got, nullptr) && got != 0;
        done += got;
    }
    if (!ok) Release();
    return ok;
}

// Gives the next line that is not empty after its comment and outer blanks are removed. Callers
// rely on that when they look at the first and last character. False means the end of the text or
// no memory for the line.
bool CSADatText::ReadLine(CRefString& line) {
    while (m_position < m_size) {
        size_t start = m_position;
        size_t end = start;
        while (end < m_size && m_bytes[end] != '\n') ++end;
        // Moved past the line before it is examined, so a skipped line is not read again. For
        // a=1;x and a line feed, the next start is 6 while the text kept ends at 3.
        m_position = end < m_size ? end + 1 : m_size;
        size_t stop = start;
        while (stop < end && m_bytes[stop] != ';') ++stop;

        int count = static_cast<int>(stop - start);
        line.Empty();
        if (count > 0) {
            wchar_t* out = line.GetBuffer(count);
            if (!out) return false;
            // Bytes are widened one to one, as signed 8-bit values.
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<wchar_t>(static_cast<short>(static_cast<signed char>(m_bytes[start + i])));
            out[count] = 0;
            line.ReleaseBuffer();
        }
        line = Trimmed(line);
        if (!line.IsEmpty()) return true;
    }
    return false;
}

// Always searches from the start, so it can be called again after reading on. On success the next
// ReadLine gives the first line below the header.
bool CSADatText::FindSection(const wchar_t* name) {
    CRefString probe;
    probe.Format(L"[%s]", name);
    m_position = 0;
    CRefString line;
    while (ReadLine(line))
        if (_wcsicmp(line, probe) == 0) return true;
    return false;
}

// Continues from the current position, so repeated calls walk through all lines with the same key.
// It ends at the next section header, which is consumed.
bool CSADatText::FindNextKey(const wchar_t* key, CRefString& value) {
    CRefString line;
    while (ReadLine(line)) {
        int length = line.GetLength();
        if (line[0] == L'[' && line[length - 1] == L']') return false;
        const wchar_t* equals = wcschr(line, L'=');
        if (!equals) continue;
        // Splits at the first equals sign; later ones belong to the data. Lines with nothing on
        // one side are passed over.
        int at = static_cast<int>(equals - line.GetString());
        CRefString name = Trimmed(line.Left(at));
        CRefString data = Trimmed(line.Mid(at + 1));
        if (name.IsEmpty() || data.IsEmpty()) continue;
        if (_wcsicmp(name, key) == 0) {
            value = data;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- file

namespace {

const wchar_t kMachineRoot[] = L"HKEY_LOCAL_MACHINE\\";

// Tries 64 characters first, then the size the system asks for; empty on failure.
CRefString SystemDirectory() {
    CRefString dir;
    wchar_t* out = dir.GetBuffer(64);
    if (!out) return dir;
    UINT needed = GetSystemDirectoryW(out, 64);
    // A result below the room is the length without the zero; otherwise it is the room needed with
    // the zero, and nothing usable was written.
    if (needed >= 64) {
        out = dir.GetBuffer(static_cast<int>(needed));
        if (!out) return CRefString();
        needed = GetSystemDirectoryW(out, needed);
    }
    // The buffer has to hold a terminated text before ReleaseBuffer is called.
    if (needed == 0) out[0] = 0;
    dir.ReleaseBuffer();
    return dir;
}

// Decides between text and number: data is text when it names one of the two directories or is
// enclosed in quotes. The upper-case form is made in a copy, so the data keeps its case.
bool IsStringData(const CRefString& data) {
    CRefString upper = data;
    wchar_t* p = upper.GetBuffer(upper.GetLength());
    if (!p) return false;
    for (; *p; ++p) *p = static_cast<wchar_t>(towupper(*p));
    upper.ReleaseBuffer();
    if (wcsstr(upper, L"DRIVERDIR") || wcsstr(upper, L"SYSTEMDIR")) return true;
    int length = data.GetLength();
    return length > 0 && data[0] == L'"' && data[length - 1] == L'"';
}

// The text of a string value; empty when the line is to be dropped.
CRefString ExpandString(const CRefString& data, const CRefString& driverDir) {
    if (_wcsicmp(data, L"DRIVERDIR") == 0) return driverDir;
    if (_wcsicmp(data, L"SYSTEMDIR") == 0) return SystemDirectory();
    const wchar_t* macro = wcsstr(data, L"DRIVERDIR");
    bool isDriverDir = macro != nullptr;
    if (!macro) macro = wcsstr(data, L"SYSTEMDIR");
    if (!macro) return Unquote(data);
    // Both macro names have 9 characters, so one step passes either. With a driver directory of
    // C:\D, DRIVERDIR+"\x.dll" gives C:\D\x.dll; a tail without quotes unquotes to nothing and
    // drops the line.
    const wchar_t* rest = macro + 9;
    if (*rest != L'+') return CRefString();
    CRefString tail = Trimmed(Unquote(CRefString(rest + 1)));
    if (tail.IsEmpty()) return CRefString();
    return (isDriverDir ? driverDir : SystemDirectory()) + tail;
}

}  // namespace

// Collects the REGPATH lines: field 0 is the id, field 1 the quoted path. Lines outside the
// machine root or without an id are skipped; when memory runs out, the entries read so far are
// kept.
void CSADatFile::ReadPaths(CSADatText& text) {
    if (!text.FindSection(L"Install")) return;
    m_paths.Clear();
    CRefString value;
    while (text.FindNextKey(L"REGPATH", value)) {
        CRefString pathId = Trimmed(Field(value, 0));
        CRefString path = Unquote(Trimmed(Field(value, 1)));
        const wchar_t* root = wcsstr(path, kMachineRoot);
        if (!root) continue;
        // The array has 20 characters with its zero, so 19 are skipped and
        // HKEY_LOCAL_MACHINE\Software\X leaves Software\X.
        CRefString keyPath(root + (sizeof(kMachineRoot) / sizeof(wchar_t) - 1));
        if (pathId.IsEmpty() || keyPath.IsEmpty()) continue;
        RegPathEntry* entry = new (std::nothrow) RegPathEntry;
        if (!entry) break;
        entry->pathId = pathId;
        entry->keyPath = keyPath;
        if (!m_paths.AddTail(entry)) {
            delete entry;
            break;
        }
    }
}

// Needs the paths read before and a driver directory; without either, no values are read and Load
// reports failure.
void CSADatFile::ReadValues(CSADatText& text, const CRefString& driverDir) {
    if (m_paths.GetCount() == 0 || driverDir.IsEmpty()) return;
    if (!text.FindSection(L"Install")) return;
    m_values.Clear();
    CRefString value;
    while (text.FindNextKey(L"REGENTER", value)) {
        CRefString pathId = Trimmed(Field(value, 0));
        CRefString name = Unquote(Trimmed(Field(value, 1)));
        CRefString data = Trimmed(Field(value, 2));
        if (pathId.IsEmpty() || name.IsEmpty() || data.IsEmpty()) continue;

        bool isString = IsStringData(data);
        CRefString stringValue;
        if (isString) {
            stringValue = ExpandString(data, driverDir);
            if (stringValue.IsEmpty()) continue;
        }

        // From field 3 on, one condition that holds is enough, and a line without conditions
        // always applies. With WIN9X,WINNT on an NT system, field 3 fails, field 4 holds and the
        // entry is kept.
        bool conditional = false, applies = false;
        for (int i = 3; !applies; ++i) {
            CRefString condition = Trimmed(Field(value, i));
            if (condition.IsEmpty()) break;
            conditional = true;
            applies = ConditionHolds(condition);
        }
        if (conditional && !applies) continue;

        RegEnterEntry* entry = new (std::nothrow) RegEnterEntry;
        if (!entry) break;
        entry->pathId = pathId;
        entry->valueName = name;
        entry->type = isString ? REG_SZ : REG_DWORD;
        if (isString)
            entry->text = stringValue;
        else
            entry->number = ToNumber(data);

        // Only a direct repetition replaces: the earlier line goes.
        RegEnterEntry* last = m_values.Tail();
        if (last && wcscmp(last->pathId, pathId) == 0 && wcscmp(last->valueName, name) == 0)
            delete static_cast<RegEnterEntry*>(m_values.RemoveTail());
        if (!m_values.AddTail(entry)) {
            delete entry;
            break;
        }
    }
}

int CSADatFile::LoadFile(CRefString filePath, CRefString driverDir) {
    CSADatText text;
    return Load(text, !filePath.IsEmpty() && text.Read(filePath), driverDir);
}

// Works on the caller's bytes without a copy; they are needed only during the call, as the entries
// hold their own texts.
int CSADatFile::LoadText(const BYTE* bytes, size_t size, CRefString driverDir) {
    CSADatText text;
    text.Use(bytes, size);
    return Load(text, bytes != nullptr, driverDir);
}

int CSADatFile::Load(CSADatText& text, bool read, const CRefString& driverDir) {
    m_paths.Clear();
    m_values.Clear();
    if (read) {
        ReadPaths(text);
        ReadValues(text, driverDir);
        text.Release();
    }
    // All or nothing: paths without values cannot answer anything, so both lists are emptied and
    // Find finds nothing after a failed load.
    if (m_paths.GetCount() == 0 || m_values.GetCount() == 0) {
        m_paths.Clear();
        m_values.Clear();
        return 0;
    }
    return 1;
}

int CSADatFile::LoadByPrinter(CRefString printerName) {
    DriverFiles files;
    // Replaces whatever a failed look-up left in files. The load still runs, so the results of an
    // earlier one are cleared.
    if (!GetDriverFilesByPrinter(printerName, files)) files = DriverFiles();
    return LoadFile(SetupDataFileOf(files), files.driverDir);
}

int CSADatFile::LoadByDriver(CRefString driverName) {
    DriverFiles files;
    if (!GetDriverFilesByDriver(driverName, files)) files = DriverFiles();
    return LoadFile(SetupDataFileOf(files), files.driverDir);
}

// Goes from path to id, then from id and name to the value, ignoring case; the first match wins in
// both lists. The path is given without its root. The entry belongs to this object and lasts until
// the next load.
const RegEnterEntry* CSADatFile::Find(const CRefString& keyPath, const CRefString& valueName) {
    CRefString pathId;
    CRecordList::Position position = m_paths.GetHeadPosition();
    while (position) {
        RegPathEntry* entry = m_paths.Next(position);
        if (_wcsicmp(entry->keyPath, keyPath) == 0) {
            pathId = entry->pathId;
            break;
        }
    }
    if (pathId.IsEmpty()) return nullptr;
    position = m_values.GetHeadPosition();
    while (position) {
        RegEnterEntry* entry = m_values.Next(position);
        if (_wcsicmp(entry->pathId, pathId) == 0 && _wcsicmp(entry->valueName, valueName) == 0) return entry;
    }
    return nullptr;
}

// A number stored under the name counts as missing here, as a text does in GetDword.
CRefString CSADatFile::GetString(CRefString keyPath, CRefString valueName) {
    const RegEnterEntry* entry = Find(keyPath, valueName);
    return entry && entry->type == REG_SZ ? entry->text : CRefString();
}

// The answer -1 stands for a missing entry, so a stored -1 cannot be told from it.
LONG CSADatFile::GetDword(CRefString keyPath, CRefString valueName) {
    const RegEnterEntry* entry = Find(keyPath, valueName);
    return entry && entry->type == REG_DWORD ? entry->number : -1;
}

// ---------------------------------------------------------------- getters

namespace {

// Makes a file object for one lookup, loads it through the printer or the
// driver and asks it once.
template <class Result, class Ask>
Result AskSetupData(bool byDriver, const CRefString& name, const CRefString& keyPath, const CRefString& valueName,
                    Result none, Ask ask) {
    if (name.IsEmpty() || keyPath.IsEmpty() || valueName.IsEmpty()) return none;
    CSADatFile* file = new (std::nothrow) CSADatFile;
    if (!file) return none;
    Result result = none;
    // The result is a copy, so it outlives the file object deleted next.
    if (byDriver ? file->LoadByDriver(name) : file->LoadByPrinter(name)) result = ask(*file);
    delete file;
    return result;
}

}  // namespace

// Reads and parses the setup data anew on each call, so nothing is kept between calls and a
// changed file is seen at once.
CRefString CDatReader::GetPrivateRegString(CRefString printerName, CRefString keyPath, CRefString valueName) {
    return AskSetupData(false, printerName, keyPath, valueName, CRefString(),
                        [&](CSADatFile& file) { return file.GetString(keyPath, valueName); });
}

LONG CDatReader::GetPrivateRegDword(CRefString printerName, CRefString keyPath, CRefString valueName) {
    return AskSetupData(false, printerName, keyPath, valueName, LONG(-1),
                        [&](CSADatFile& file) { return file.GetDword(keyPath, valueName); });
}

CRefString CDatReader::GetPrivateRegStringByDriver(CRefString driverName, CRefString keyPath, CRefString valueName) {
    return AskSetupData(true, driverName, keyPath, valueName, CRefString(),
                        [&](CSADatFile& file) { return file.GetString(keyPath, valueName); });
}

LONG CDatReader::GetPrivateRegDwordByDriver(CRefString driverName, CRefString keyPath, CRefString valueName) {
    return AskSetupData(true, driverName, keyPath, valueName, LONG(-1),
                        [&](CSADatFile& file) { return file.GetDword(keyPath, valueName); });
}

// Only works out the path and does not parse the data; empty when the driver's files cannot be
// found.
CRefString CDatReader::GetSetupDataFilePath(CRefString printerName) {
    DriverFiles files;
    return GetDriverFilesByPrinter(printerName, files) ? SetupDataFileOf(files) : CRefString();
}

CRefString CDatReader::GetSetupDataFilePathByDriver(CRefString driverName) {
    DriverFiles files;
    return GetDriverFilesByDriver(driverName, files) ? SetupDataFileOf(files) : CRefString();
}
