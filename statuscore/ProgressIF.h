// The print-progress interface: the progress library loaded into the
// process and called by ordinal, or the same operations served by the
// print server's progress service for a shared printer whose jobs the
// server despools. Failures are results only (0 or null).
#pragma once
#include <windows.h>
#include <rpc.h>

#include "base/Owners.h"

// A binding handle to the progress service, the caller's own: procedure 1
// takes it as an argument, and the later procedures the binding their
// context keeps.
class CRpcBinding {
public:
    CRpcBinding() = default;
    ~CRpcBinding();
    CRpcBinding(const CRpcBinding&) = delete;
    CRpcBinding& operator=(const CRpcBinding&) = delete;

    // This computer, in any spelling (a name beginning with a dot,
    // "localhost", its computer name or one of its DNS names, in any case
    // and with or without a trailing dot, or a numeric address or a name
    // resolved now of which an address is a loopback address or one of
    // this computer's), over local RPC, with the server asked to be the
    // local system account before any call; any other over its named pipe
    // "\pipe\" + pipe. The RPC status becomes the thread's last error; a
    // binding whose authentication cannot be set is not made.
    bool Bind(const wchar_t* server, const wchar_t* pipeName);
    void Unbind();
    RPC_BINDING_HANDLE Handle() const { return m_handle; }

    // The protocol sequence the last Bind of this object chose.
    const wchar_t* Protocol() const { return m_protocol; }

private:
    RPC_BINDING_HANDLE m_handle = nullptr;
    const wchar_t* m_protocol = L"";
};

// The tests' seams of the service's binding; a null member takes the real
// call. Wine has no authentication package for local RPC and a test has no
// second print server: a test records or refuses the authentication asked
// for, sends a server's pipe to a stand-in on this computer, acts between
// a bind and the load that uses it, and says where a name leads.
struct ProgressBindingSeams {
    // In place of RpcBindingFromStringBindingW.
    RPC_STATUS(RPC_ENTRY* makeBinding)(RPC_WSTR text, RPC_BINDING_HANDLE* handle);
    // In place of RpcBindingSetAuthInfoExW.
    RPC_STATUS(RPC_ENTRY* setAuthentication)(RPC_BINDING_HANDLE handle, RPC_WSTR principal, unsigned long level,
                                             unsigned long service, RPC_AUTH_IDENTITY_HANDLE identity,
                                             unsigned long authorization, RPC_SECURITY_QOS* qos);
    // Called on the loading thread once its bind succeeded, before procedure 1.
    void (*bound)(const wchar_t* server);
    // In place of the look-up of a server's name that is no numeric
    // address: one numeric address of the name, null for a name not found.
    const wchar_t* (*resolveName)(const wchar_t* name);
};
// Null for the real calls; returns the seams it replaced. Set by a test
// between its cases.
const ProgressBindingSeams* SetProgressBindingSeams(const ProgressBindingSeams* seams);

enum ProgressIfMode { PROGRESS_IF_NONE = -1, PROGRESS_IF_LIBRARY = 0, PROGRESS_IF_SERVICE = 1 };

// Loads the progress library from its path: LoadLibraryByFullPath unless
// SetProgressLibraryLoader replaced it (a test's library that is missing,
// or whose load it holds). Any thread may call them.
using ProgressLibraryLoader = HMODULE (*)(const wchar_t* path);
// Null for LoadLibraryByFullPath; returns the loader it replaced.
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
    // Over RPC, an answer of another size than `size` fails the call and
    // leaves the buffer and the needed size as they were.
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
