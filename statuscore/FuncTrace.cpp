/*
 * Writes indented trace lines to one log file and wraps a critical section whose set-up may fail.
 * A scope object fixes the file path and its ids when it is made, prints its heading and then
 * raises the process-wide depth; its destructor lowers it again. Print and Dump both end in
 * PrintV, which opens the file anew for each line. LoadTraceSwitch has to run before the first
 * scope, because a scope made with the trace off stays silent.
 */
#include "FuncTrace.h"
#include <shlobj.h>
#include <atomic>
#include <climits>
#include <cstring>
#include "base/Owners.h"
#include "base/SharedFolderFile.h"

namespace {

bool g_traceOn = false;
// One counter for every scope of the process; threads mix their indentation.
std::atomic<int> g_traceDepth[1] = {0};

}  // namespace

void LoadTraceSwitch() {
    // Off until proven on: a missing key, a missing value or one of the wrong kind leaves the
    // trace off.
    g_traceOn = false;
    KeyOwner key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3", 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    DWORD value = 0, size = sizeof(value), type = 0;
    // The type is tested as well as the size, because the text "1" with its terminator also takes
    // four bytes and would pass as a non-zero number.
    if (RegQueryValueExW(key.get(), L"log", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(value))
        g_traceOn = value != 0;
}

bool IsTraceOn() { return g_traceOn; }
// Relaxed order is enough, as the depth only sets the indentation and guards no other data.
int TraceDepth() { return g_traceDepth[0].load(std::memory_order_relaxed); }

CRefString CFuncTrace::TraceFilePath() {
    wchar_t folder[MAX_PATH] = {};
    CRefString path;
    if (SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE))
        path.Format(L"%s\\VEXOR\\QTM3\\QTM4.LOG", folder);
    else
        path = L"C:\\QTM4.LOG";
    return path;
}

CRefString CFuncTrace::LinePrefix(DWORD processId, DWORD threadId, DWORD tick) {
    CRefString prefix;
    // Minutes run on without an hour field: tick 125250 gives 2 minutes, 125 % 60 = 5 seconds and
    // 250 milliseconds, printed as "    2:05.250".
    prefix.Format(L"%04X;%04X;%5u:%02u.%03u; ", processId, threadId, tick / 60000, tick / 1000 % 60, tick % 1000);
    return prefix;
}

CFuncTrace::CFuncTrace(const wchar_t* scopeName) {
    // Leaves m_path empty, which marks the scope as untraced for PrintV, Dump and the destructor.
    if (!g_traceOn) return;
    m_path = TraceFilePath();
    m_processId = GetCurrentProcessId();
    m_threadId = GetCurrentThreadId();
    Print(L"\n");
    Print(L"---\n");
    if (scopeName) Print(L"%s\n", scopeName);
    // Raised after the heading, so the scope's name stands at the caller's level and only later
    // lines are indented.
    g_traceDepth[m_depthSlot].fetch_add(1, std::memory_order_relaxed);
}

CFuncTrace::~CFuncTrace() {
    // The path test pairs this with the constructor: a scope that never raised the depth must not
    // lower it.
    if (g_traceOn && !m_path.IsEmpty()) g_traceDepth[m_depthSlot].fetch_sub(1, std::memory_order_relaxed);
}

void CFuncTrace::Print(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(format, args);
    va_end(args);
}

void CFuncTrace::PrintV(const wchar_t* format, va_list args) {
    if (!g_traceOn || m_path.IsEmpty() || !format) return;
    // The folder is one every user may change, and the trace may be on in
    // an administrator's process or the spooler: nothing is written through
    // a link a user put there, nor into a file of theirs.
    const SharedFolderFile owned(m_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                                 SharedFolderFile::Owner::ThisUser);
    // A file that cannot be had costs the line, not the caller: nothing is reported.
    if (!owned) return;
    const HANDLE file = owned.get();
    DWORD written = 0;
    LARGE_INTEGER size{};
    // Size 0 covers a file just made by this open, so the mark goes in once, ahead of the first
    // line.
    if (GetFileSizeEx(file, &size) && size.QuadPart == 0) {
        static const BYTE kMark[2] = {0xFF, 0xFE};
        WriteFile(file, kMark, sizeof(kMark), &written, nullptr);
    }
    LARGE_INTEGER zero{};
    // An existing file opens with its pointer at the start; without this move the line would
    // overwrite old ones.
    if (SetFilePointerEx(file, zero, nullptr, FILE_END)) {
        CRefString line = LinePrefix(m_processId, m_threadId, GetTickCount());
        for (int level = g_traceDepth[m_depthSlot].load(std::memory_order_relaxed); level > 0; --level)
            line += L"  ";
        CRefString text;
        // The caller's text is formatted apart from the prefix and then appended, so that the line
        // goes out in one write.
        text.FormatV(format, args);
        line += text;
        WriteFile(file, line.GetString(), static_cast<DWORD>(line.GetLength() * sizeof(wchar_t)), &written, nullptr);
    }
}

bool CFuncTrace::DumpLength(size_t titleLength, int count, int* length) {
    if (count <= 0 || !length || titleLength > static_cast<size_t>(INT_MAX)) return false;
    // Worked out in 64 bits in both builds: three characters a byte
    // overflow an int, and the 32-bit size_t, long before the count does.
    const unsigned long long total =
        static_cast<unsigned long long>(titleLength) + static_cast<unsigned long long>(count) * 3 + 1;
    // With an empty title, 715827882 bytes give exactly INT_MAX and pass; one byte more is
    // refused.
    if (total > static_cast<unsigned long long>(INT_MAX)) return false;
    *length = static_cast<int>(total);
    return true;
}

void CFuncTrace::Dump(const BYTE* bytes, int count, const wchar_t* title) {
    if (!bytes || count <= 0 || !title || !*title) return;
    if (!g_traceOn || m_path.IsEmpty()) return;
    const size_t titleLength = wcslen(title);
    int length = 0;
    if (!DumpLength(titleLength, count, &length)) return;
    CRefString text;
    // A four-character title and three bytes give 4 + 9 + 1 = 14: the text takes 13 with its line
    // end, and the last place is for the null.
    wchar_t* out = text.GetBuffer(length);
    if (!out) return;
    memcpy(out, title, titleLength * sizeof(wchar_t));
    wchar_t* p = out + titleLength;
    for (int i = 0; i < count; ++i) {
        // The space goes before every byte but the first, so the title must bring its own
        // separator.
        if (i) *p++ = L' ';
        for (int nibble : {bytes[i] >> 4, bytes[i] & 0x0F})
            *p++ = static_cast<wchar_t>(nibble < 10 ? L'0' + nibble : L'A' + nibble - 10);
    }
    *p++ = L'\n';
    *p = 0;
    text.ReleaseBuffer();
    // Passed as an argument, since a percent sign in the title would otherwise be read as a
    // format.
    Print(L"%s", text.GetString());
}

CCritSect::CCritSect() { memset(&m_section, 0, sizeof(m_section)); }

CCritSect::~CCritSect() { Delete(); }

// The result is the flag itself, 1 or 0. An earlier section is not looked for, so Delete must come
// before a second Init.
int CCritSect::Init() {
    m_initialised = 1;
    m_entered = 0;
    // Reports a lack of memory by its result rather than by an exception.
    if (!InitializeCriticalSectionAndSpinCount(&m_section, 0)) {
        m_initialised = 0;
        memset(&m_section, 0, sizeof(m_section));
    }
    return m_initialised;
}

void CCritSect::Enter() {
    // A section that never initialised cannot be entered safely.
    if (!m_initialised) return;
    // Set before the wait, so IsEntered already answers 1 while the thread is still waiting.
    m_entered = 1;
    EnterCriticalSection(&m_section);
}

void CCritSect::Leave() {
    // Mirrors the test in Enter, so a CCritSectLock on an uninitialised section does nothing at
    // either end and excludes nobody.
    if (!m_initialised) return;
    LeaveCriticalSection(&m_section);
    m_entered = 0;
}

void CCritSect::Delete() {
    // Makes a second call harmless, which the destructor relies on after an explicit Delete.
    if (!m_initialised) return;
    DeleteCriticalSection(&m_section);
    m_initialised = 0;
    m_entered = 0;
    memset(&m_section, 0, sizeof(m_section));
}
