// The simulated print-progress interface behind the progress library
// stand-in and the progress RPC server stand-in: a printer's scripted jobs
// (README.md), their job information, and the values callers set.
// Thread-safe; every call is logged under the owner's name.
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "standins/script/StandinScript.h"

namespace standin {

// A call's answer; fault asks the caller to raise an access violation
// once it has left the engine (the engine never faults holding its lock).
struct ProgressResult {
    LONG_PTR value = 0;
    bool fault = false;
    // The count of bytes a scripted result announces ("size N"), which the
    // server sends as its answer of procedure 15 whatever was asked; -1
    // without.
    long long announced = -1;
};

struct ProgressJob;

class ProgressEngine {
public:
    explicit ProgressEngine(const wchar_t* logName);
    ~ProgressEngine();
    ProgressEngine(const ProgressEngine&) = delete;
    ProgressEngine& operator=(const ProgressEngine&) = delete;

    // The script to read; without it the engine finds its script by the
    // environment variable QZ_PROGRESS_SCRIPT or the registry value.
    void SetScriptPath(const std::wstring& path);

    ProgressResult Load(const wchar_t* printer, const wchar_t* library);
    ProgressResult Free(LONG_PTR instance);
    ProgressResult Open(const wchar_t* printer, const wchar_t* port, DWORD level, const DWORD* jobId);
    ProgressResult Close(LONG_PTR handle);
    ProgressResult Test(LONG_PTR handle);
    ProgressResult GetCurrentJob(LONG_PTR handle);
    ProgressResult TestJob(LONG_PTR handle, DWORD job);
    // value holds size bytes (the value of the information id).
    ProgressResult SetJobInfo(LONG_PTR handle, DWORD job, DWORD id, const void* value, DWORD size);
    ProgressResult GetJobInfo(LONG_PTR handle, DWORD job, DWORD id, void* buffer, DWORD size, DWORD* needed);
    ProgressResult StartProgress(LONG_PTR handle, DWORD job);
    ProgressResult EndProgress(LONG_PTR handle, DWORD job);

    void Log(const wchar_t* format, ...);

private:
    void EnsureLoaded();
    bool ApplyLine(const ScriptLine& line, std::wstring& error);
    ProgressJob* JobByInterfaceId(DWORD id);
    ProgressJob* JobBySpoolerId(DWORD id);
    ProgressJob* CurrentJob();
    // One call under the lock: a scripted failure, else the body; logged.
    template <typename Body>
    ProgressResult Run(const wchar_t* call, const std::wstring& qualifier, const std::wstring& arguments, Body&& body);
    // The bytes of one piece of job information; false when it is absent.
    bool Information(const ProgressJob& job, DWORD id, DWORD size, std::string& data) const;
    bool Failure(const wchar_t* call, const std::wstring& qualifier, ProgressResult& result, bool& overflow,
                 std::wstring& note);

    SRWLOCK lock_ = SRWLOCK_INIT;
    std::wstring logName_;
    std::wstring scriptPath_;
    bool loaded_ = false;
    std::wstring printer_;  // empty: any printer
    std::vector<ProgressJob*> jobs_;
    std::vector<FailRule> fails_;
    std::set<LONG_PTR> handles_;
    std::set<LONG_PTR> instances_;
    LONG_PTR nextHandle_ = 0x1001;
    LONG_PTR nextInstance_ = 0x2001;
};

}  // namespace standin
