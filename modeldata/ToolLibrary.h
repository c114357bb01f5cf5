// Binding of the outside tool library (VSM_GetInfoW), which tells for a
// printer which status-monitor programs and which status library exist.
#pragma once
#include <windows.h>

#include <cstddef>

class CFlnx;

// The tool record (information kind 3) as the library fills it; its
// pointers point into the same buffer.
#pragma pack(push, 4)
struct ToolRecord {
    const wchar_t* installArgument;      // argument of the install switch " /I:"
    const wchar_t* statusProgram;        // relative to the driver directory
    const wchar_t* statusWindowProgram;  // relative to the driver directory
    const wchar_t* jobMonitorProgram;
    const wchar_t* installProgram;
    const void* reserved1;
    int generation;  // 1 or 2
    const void* reserved2;
    const wchar_t* statusLibrary;  // file name
};
#pragma pack(pop)
// The library of the other build fills the same record with its own
// pointer width: members in order, 4-byte aligned.
#if defined(_WIN64)
static_assert(offsetof(ToolRecord, installArgument) == 0 && offsetof(ToolRecord, statusProgram) == 8 &&
              offsetof(ToolRecord, statusWindowProgram) == 16 && offsetof(ToolRecord, jobMonitorProgram) == 24 &&
              offsetof(ToolRecord, installProgram) == 32 && offsetof(ToolRecord, generation) == 48 &&
              offsetof(ToolRecord, statusLibrary) == 60 && sizeof(ToolRecord) == 68);
#else
static_assert(offsetof(ToolRecord, installArgument) == 0 && offsetof(ToolRecord, statusProgram) == 4 &&
              offsetof(ToolRecord, statusWindowProgram) == 8 && offsetof(ToolRecord, jobMonitorProgram) == 12 &&
              offsetof(ToolRecord, installProgram) == 16 && offsetof(ToolRecord, generation) == 24 &&
              offsetof(ToolRecord, statusLibrary) == 32 && sizeof(ToolRecord) == 36);
#endif

using ToolGetInfoFn = int(WINAPI*)(const wchar_t* printerName, const wchar_t* driverName, WORD kind, BYTE* buffer,
                                   DWORD size, DWORD* needed);

// What one query came to; callers map it to their own answers.
enum class ToolQueryStatus {
    NoLibrary,   // no path for it, or it did not load
    NoEntry,     // the library lacks VSM_GetInfoW
    NoRecord,    // no size was asked for, or no memory for it
    Failed,      // the library answered -1
    NothingKnown,  // the library answered 0
    Answered,    // any other answer; see ToolQuery::answer (2 or other)
};

// One query of the tool record. The record's buffer lives as long as this
// object; the library itself is unloaded when Run returns.
class ToolQuery {
public:
    ToolQuery() = default;
    ~ToolQuery();
    ToolQuery(const ToolQuery&) = delete;
    ToolQuery& operator=(const ToolQuery&) = delete;

    // Loads the library named by the driver data file (through flnx), asks
    // for the size, then for the record. With lock, the per-printer
    // UiCoreMutex is held around the two calls; the calls are made whether
    // or not it was obtained.
    ToolQueryStatus Run(CFlnx& flnx, const wchar_t* printerName, const wchar_t* driverName, bool lock);

    ToolQueryStatus status() const { return m_status; }
    int answer() const { return m_answer; }
    const ToolRecord* record() const { return m_record; }
    // A member text of the record, "" when the library left it out or it
    // does not lie within the record's buffer.
    const wchar_t* Text(const wchar_t* ToolRecord::*member) const;
    int Generation() const { return m_record ? m_record->generation : 0; }

private:
    void Release();

    ToolQueryStatus m_status = ToolQueryStatus::NoLibrary;
    int m_answer = -1;
    HGLOBAL m_block = nullptr;
    ToolRecord* m_record = nullptr;
    DWORD m_size = 0;
};
