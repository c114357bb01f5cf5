// The print-progress interface: the progress library loaded into the
// process and called by ordinal, or the same operations served by the
// print server's progress service for a shared printer whose jobs the
// server despools. Failures are results only (0 or null).
#pragma once
#include <windows.h>
#include <rpc.h>

#include "base/Owners.h"

// A binding handle to the progress service; the one made last is also the
// interface's implicit handle, which the load procedure uses. That handle
// is process-wide: a worker's bind replaces another's, unlocked.
class CRpcBinding {
public:
    CRpcBinding() = default;
    ~CRpcBinding();
    CRpcBinding(const CRpcBinding&) = delete;
    CRpcBinding& operator=(const CRpcBinding&) = delete;

    // This computer (a name beginning with a dot or equal to the computer
    // name) over local RPC, any other over its named pipe "\pipe\" + pipe.
    // The RPC status becomes the thread's last error.
    bool Bind(const wchar_t* server, const wchar_t* pipeName);
    void Unbind();
    RPC_BINDING_HANDLE Handle() const { return m_handle; }

    // The protocol sequence the last Bind of this object chose.
    const wchar_t* Protocol() const { return m_protocol; }

private:
    RPC_BINDING_HANDLE m_handle = nullptr;
    const wchar_t* m_protocol = L"";
};

enum ProgressIfMode { PROGRESS_IF_NONE = -1, PROGRESS_IF_LIBRARY = 0, PROGRESS_IF_SERVICE = 1 };

// Loads the progress library from its path: LoadLibraryW unless
// SetProgressLibraryLoader replaced it (a test's library that is missing,
// or whose load it holds). Any thread may call them.
using ProgressLibraryLoader = HMODULE (*)(const wchar_t* path);
// Null for LoadLibraryW; returns the loader it replaced.
ProgressLibraryLoader SetProgressLibraryLoader(ProgressLibraryLoader loader);

// Belongs to one worker thread, which makes, uses and frees it.
class CProgressIF {
public:
    static constexpr wchar_t kDefaultPipe[] = L"VEXOR_PM_RPCV2_01";

    CProgressIF() = default;
    // Frees what VXMA_Free left: the library, the service context, the binding.
    ~CProgressIF();
    CProgressIF(const CProgressIF&) = delete;
    CProgressIF& operator=(const CProgressIF&) = delete;

    // The calls answer as the progress interface does: its BOOLs are passed
    // on whole, as a service's may hold more than success or failure.
    LONG_PTR VXMA_Load(const wchar_t* libraryName, const wchar_t* printerName, DWORD startJobId,
                       const wchar_t* serviceName);
    BOOL VXMA_Free(LONG_PTR instance);
    LONG_PTR VXMA_Open(const wchar_t* printerName, const wchar_t* portName, DWORD level, DWORD* jobId);
    BOOL VXMA_Close(LONG_PTR handle);
    BOOL VXMA_Test(LONG_PTR handle);
    DWORD VXMA_GetCurrentJob(LONG_PTR handle);
    BOOL VXMA_TestJob(LONG_PTR handle, DWORD jobId);
    BOOL VXMA_SetJobInfo(LONG_PTR handle, DWORD jobId, DWORD infoId, const void* value);
    BOOL VXMA_GetJobInfo(LONG_PTR handle, DWORD jobId, DWORD infoId, void* buffer, DWORD size, DWORD* needed);
    BOOL VXMA_StartProgress(LONG_PTR handle, DWORD jobId);
    BOOL VXMA_EndProgress(LONG_PTR handle, DWORD jobId);

    // The two halves of VXMA_Load once the choice is made.
    LONG_PTR LoadLibraryLocal(const wchar_t* libraryName);
    LONG_PTR LoadFromServer(const wchar_t* server, const wchar_t* printerName, const wchar_t* libraryName,
                            const wchar_t* serviceName);

    int GetMode() const { return m_mode; }
    LONG_PTR GetInstance() const { return m_instance; }
    LONG_PTR GetOpenHandle() const { return m_openHandle; }
    const CRpcBinding* GetBinding() const { return m_binding; }

    // The server of a "\\server\printer" name, empty for a local name;
    // false when it would not fit `size` characters with its zero.
    static bool ServerOfPrinter(const wchar_t* printerName, wchar_t* server, int size);
    // The spooler job's data type holds "EMF".
    static bool IsEmfJob(const wchar_t* printerName, DWORD jobId);
    static bool UseServerDespooling(const wchar_t* printerName);

private:
    FARPROC Entry(WORD ordinal) const;
    // One operation: the library's entry point of that ordinal, or the
    // service's procedure; 0 in no mode, without the ordinal or on a fault.
    template <class Fn, class Result, class Local, class Remote>
    Result Route(WORD ordinal, Local&& local, Remote&& remote);

    CRpcBinding* m_binding = nullptr;
    // In the library mode the instance is the library's module, held here.
    ModuleOwner m_library;
    LONG_PTR m_instance = 0;
    LONG_PTR m_openHandle = 0;
    int m_mode = PROGRESS_IF_NONE;
    void* m_context = nullptr;
};
