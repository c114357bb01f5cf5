/*
 * Asks a printer for its current status through a library that is loaded for the one query and let
 * go at its end. ProcMain runs the steps in a fixed order: load and start the library, compare the
 * model, open a channel, read the reply, then close and release. The steps share the VQ function
 * pointers, which SetVqapiFunc must fill before one is called, and calls through them go by way of
 * Guarded so that a fault becomes a result code. Variable-length answers are fetched in two calls,
 * the first for the size and the second for the data, with SizeStep judging the first. On success
 * the caller owns the reply block.
 */
#include "GetPrinterStatus.h"
#include "statuscore/Configuration.h"
#include "statuscore/FaultGuard.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/ReplyBounds.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"
#include "statuscore/VqApi.h"
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

namespace {

constexpr int kPrinterNameKind = 1;
// The library's answer to a call without a buffer when it has filled in the size; SizeStep accepts
// no other answer as a size.
constexpr int kSizeReturned = -4;
constexpr WORD kStatusModeBit = 4;
// A channel record has its id in bytes 0 to 3 and its mode in bytes 4 and 5; the last two bytes
// are not read.
constexpr int kChannelRecordSize = 8;
// In order of preference, first choice first. The closing 0 ends the search loop, so new ids go
// before it.
const DWORD kCandidates[] = {0x00000004, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0};
const wchar_t kDefaultLibrary[] = L"VQAPI.DLL";
const wchar_t kVersion4Library[] = L"VQAPI4.DLL";
constexpr DWORD kLibraryFromInstallPath = 3;  // interface versions above it

// Ties an exported name to the address of the pointer that receives it, so that one loop can fill
// pointers of different function types.
struct EntryPoint {
    const char* name;
    FARPROC* slot;
};

// The result of a call into the library, -99 when it faulted (traced
// under `what`).
template <class Call>
int Guarded(CFuncTrace& trace, const wchar_t* what, Call&& call) {
    int result = GuardedResult(static_cast<int>(kOneShotException), call);
    if (result == kOneShotException) trace.Print(L"Exception Error : %s\n", what);
    return result;
}

// The first call of a size-then-data pair: the size, or the code that
// ends the query. An answer without a size cannot be followed by data: a
// positive one would read as a reply length with no reply.
int SizeStep(int answer, int size) {
    // Callers go on only with a result above 0. An answer of -4 with size 300 gives 300, -4 with
    // size 0 gives kOneShotNoSize, an answer of 5 gives kOneShotNoSize too, while 0 or another
    // negative code passes through unchanged.
    if (answer != kSizeReturned) return answer > 0 ? kOneShotNoSize : answer;
    if (size <= 0) return kOneShotNoSize;
    // Past the bound nothing is allocated: as a failed allocation.
    return size <= kPrinterReplyMax ? size : kOneShotNoMemory;
}

}  // namespace

// Sorts the system into the numbers 0 to 6, with 0 for whatever fits no case. Every NT system from
// major version 5 up is 6, so version 10.0 is 6 as well; LoadVqapi depends on that number.
int CGetPrinterStatus::CheckOSVersion() {
    CFuncTrace trace(L"CGetPrinterStatus::CheckOSVersion");
    const OSVERSIONINFOW version = GetOsVersion();
    int kind = 0;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4) {
        // In Windows 95 the release letter follows a space in the version text, hence index 1: "
        // B" gives 2 and an empty text gives 1.
        if (version.dwMinorVersion == 0)
            kind = version.szCSDVersion[1] == L'B' || version.szCSDVersion[1] == L'C' ? 2 : 1;
        else if (version.dwMinorVersion == 10)
            kind = 3;
    } else if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (version.dwMajorVersion >= 5) kind = 6;
        else if (version.dwMajorVersion == 4) kind = 5;
        else if (version.dwMajorVersion == 3 && version.dwMinorVersion == 51) kind = 4;
    }
    // Indexed by kind, so the order must follow the numbers given out above.
    const wchar_t* const names[] = {L"Other", L"Win95", L"Win95 OSR2", L"Win98", L"WinNT3.51", L"WinNT4.0",
                                    L"Win2000/XP"};
    trace.Print(L"OS : %s\n", names[kind]);
    return kind;
}

// A result of 1 says only that the printer's driver was found. The value itself may still be
// empty, so callers that need one test for that separately; it is emptied first so that no old
// text outlives a failure.
int CGetPrinterStatus::GetQtmDrvRegData(const wchar_t* printerName, const wchar_t* valueName, CRefString& value) {
    CFuncTrace trace(L"CGetPrinterStatus::GetQtmDrvRegData");
    value.Empty();
    wchar_t driver[MAX_PATH] = {};
    if (!GetPrinterDriverName(printerName, driver)) return kOneShotNoDriver;
    CDatReader reader;
    value = reader.GetPrivateRegString(printerName, QtmDriverKey(driver), valueName);
    trace.Print(L"cDatReader.GetPrivateRegString : strValue : %s\n", value.GetString());
    return 1;
}

HMODULE CGetPrinterStatus::LoadVqapi(const wchar_t* printerName, int* failure) {
    CFuncTrace trace(L"CGetPrinterStatus::LoadVqapi");
    // Set in advance to the common cause, so the later failures need only return null. The driver
    // lookup alone replaces it with its own code.
    if (failure) *failure = kOneShotNoLibrary;
    CRefString name;
    // A printer that is not there is told apart from a library that is not.
    const int lookup = GetQtmDrvRegData(printerName, L"VQAPI32", name);
    if (lookup != 1) {
        if (failure) *failure = lookup;
        return nullptr;
    }
    if (name.IsEmpty()) name = kDefaultLibrary;
    const DWORD version = GetVqApiVersion(nullptr, printerName);
    CRefString path = name;
    // The install folder is used only on kind 6, for a version above 3, or for an unknown version
    // (0) when the name is VQAPI4.DLL in any letter case. Version 4 thus gets a full path, while
    // version 3 keeps the bare name.
    if (CheckOSVersion() == 6 &&
        (version > kLibraryFromInstallPath || (version == 0 && _wcsicmp(name, kVersion4Library) == 0))) {
        CRefString folder;
        if (GetQtmDrvRegData(printerName, L"InstallPath", folder) != 1 || folder.IsEmpty()) {
            trace.Print(L"Error : Get Driver Directory\n");
            return nullptr;
        }
        // The folder is known not to be empty here, so its last character can be read. A separator
        // is added only where the stored path lacks one.
        path = folder[folder.GetLength() - 1] == L'\\' ? folder + name : folder + L"\\" + name;
    }
    trace.Print(L"VQAPI full path : %s\n", path.GetString());
    // A name alone is looked for only beside this library and in the
    // system folder, never where the printing program's search goes. The
    // library serves every caller of the process: it is loaded, started,
    // released and freed as the process.
    ActingAsProcess asProcess;
    return LoadPackageLibrary(path);
}

bool CGetPrinterStatus::SetVqapiFunc(HMODULE library) {
    const EntryPoint entries[] = {
        {"VQInitialize", reinterpret_cast<FARPROC*>(&VQInitialize)},
        {"VQRelease", reinterpret_cast<FARPROC*>(&VQRelease)},
        {"VQGetAvailableChannel", reinterpret_cast<FARPROC*>(&VQGetAvailableChannel)},
        {"VQOpenChannel", reinterpret_cast<FARPROC*>(&VQOpenChannel)},
        {"VQCloseChannel", reinterpret_cast<FARPROC*>(&VQCloseChannel)},
        {"VQGetStatus", reinterpret_cast<FARPROC*>(&VQGetStatus)},
        {"VQGetDeviceID", reinterpret_cast<FARPROC*>(&VQGetDeviceID)},
    };
    // All pointers are cleared before the first lookup, so none keeps an address from a library
    // loaded for an earlier query. The lookup stops at the first missing name, leaving the later
    // ones null.
    for (const EntryPoint& entry : entries) *entry.slot = nullptr;
    for (const EntryPoint& entry : entries)
        if (!(*entry.slot = GetProcAddress(library, entry.name))) return false;
    return true;
}

// The library is handed out through the owner even when a later step fails, so the caller has to
// let it go on every path. The result is the library's own start code or one of the query's codes.
int CGetPrinterStatus::StartProc(const wchar_t* printerName, ModuleOwner& library) {
    CFuncTrace trace(L"CGetPrinterStatus::StartProc");
    int failure = kOneShotNoLibrary;
    library.reset(LoadVqapi(printerName, &failure));
    trace.Print(L"VQAPI.DLL Instance Handle : 0x%08X\n",
                static_cast<unsigned>(reinterpret_cast<UINT_PTR>(library.get())));
    if (!library) return failure;
    if (!SetVqapiFunc(library.get())) return kOneShotNoEntryPoint;
    ActingAsProcess asProcess;
    // The library is started under the process's identity, as it was loaded; the identity is
    // switched back before the result is returned, so the steps that follow run as the caller.
    const int started = Guarded(trace, L"VQInitialize", [&] { return VQInitialize(); });
    if (!asProcess.Resume()) {
        // Nothing more is done for this caller as the process.
        trace.Print(L"the caller's identity could not be taken again\n");
        return kOneShotNoLibrary;
    }
    return started;
}

// Compares the model stored for the driver with the one the device reports. Only 1 means they
// agree; ProcMain ends the query on anything else.
int CGetPrinterStatus::CheckModelID(const wchar_t* printerName) {
    CFuncTrace trace(L"CGetPrinterStatus::CheckModelID");
    CAnsiText name(printerName);
    if (!name.get()) return kOneShotNoMemory;
    CRefString target;
    int result = GetQtmDrvRegData(printerName, L"ModelID", target);
    if (result != 1) return result;
    trace.Print(L"Target ModelID : %s\n", target.GetString());
    int size = 0;
    result = Guarded(trace, L"VQGetDeviceID(1st)",
                     [&] { return VQGetDeviceID(kPrinterNameKind, name.get(), nullptr, &size); });
    // Without a device id the model cannot be told: the query ends.
    if ((result = SizeStep(result, size)) <= 0) return result == 0 ? kOneShotNoSize : result;
    // One byte more than the reply, all zero, so that the id can be read as text even when it
    // fills the whole size.
    std::unique_ptr<char[]> deviceId(new (std::nothrow) char[static_cast<size_t>(size) + 1]());
    if (!deviceId) return kOneShotNoMemory;
    // The library gets a copy of the size because it may write to it. The original must keep the
    // true buffer length, since the end mark below is placed by it.
    int given = size;
    result = Guarded(trace, L"VQGetDeviceID(2nd)",
                     [&] { return VQGetDeviceID(kPrinterNameKind, name.get(), deviceId.get(), &given); });
    if (result < 0) return result;
    deviceId[static_cast<size_t>(size)] = 0;
    const CRefString text(deviceId.get());
    trace.Print(L"DeviceID : %s\n", text.GetString());
    // Letter case counts here, unlike the monitoring export's check.
    return wcscmp(DeviceIdField(text, L"MDL:"), target) == 0 ? 1 : kOneShotOtherModel;
}

// Gives back the handle of the opened channel, above 0, or else the code that ended the search.
int CGetPrinterStatus::SelectChannel(const wchar_t* printerName) {
    CFuncTrace trace(L"CGetPrinterStatus::SelectChannel");
    CAnsiText name(printerName);
    if (!name.get()) return kOneShotNoMemory;
    int size = 0;
    int result = Guarded(trace, L"VQGetAvailableChannel(1st)",
                         [&] { return VQGetAvailableChannel(kPrinterNameKind, name.get(), nullptr, &size); });
    if ((result = SizeStep(result, size)) <= 0) return result;
    std::unique_ptr<BYTE[]> records(new (std::nothrow) BYTE[static_cast<size_t>(size) + 1]());
    if (!records) return kOneShotNoMemory;
    int given = size;
    int count = Guarded(trace, L"VQGetAvailableChannel(2nd)",
                        [&] { return VQGetAvailableChannel(kPrinterNameKind, name.get(), records.get(), &given); });
    if (count <= 0) return count;
    // A count beyond the records the buffer holds is not believed.
    if (count > size / kChannelRecordSize) count = size / kChannelRecordSize;
    // The candidates form the outer loop, so their order decides and not the library's. If it
    // lists 0x10000003 before 0x00000004 and both can give status, 0x00000004 is opened.
    for (const DWORD* candidate = kCandidates; *candidate; ++candidate) {
        trace.Print(L"Target Channel : 0x%08x\n", static_cast<unsigned>(*candidate));
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            WORD mode = 0;
            // The fields are copied out by offset, as a byte buffer promises no alignment: record
            // 1 has its id at byte 8 and its mode at byte 12.
            memcpy(&id, records.get() + i * kChannelRecordSize, sizeof id);
            memcpy(&mode, records.get() + i * kChannelRecordSize + 4, sizeof mode);
            trace.Print(L"ChanBuff.Channel : 0x%08x, ChanBuff.Mode : 0x%04x\n", static_cast<unsigned>(id),
                        static_cast<unsigned>(mode));
            // The mode is a set of bits, of which only the one with value 4 matters here: 0x0005
            // passes, 0x0003 does not.
            if (id != *candidate || !(mode & kStatusModeBit)) continue;
            trace.Print(L"Open Channel : 0x%08x\n", static_cast<unsigned>(id));
            m_channelId = id;
            m_channelMode = mode;
            // The first match settles the result. If opening it fails, that code is returned and
            // no further candidate is tried; the two members keep the chosen channel's values all
            // the same.
            return Guarded(trace, L"VQOpenChannel", [&] { return VQOpenChannel(kPrinterNameKind, name.get(), id); });
        }
    }
    return kOneShotNoChannel;
}

// Returns the length of the reply and leaves its block in *status. The block is stored before the
// second call, so it may be there even when the result is a failure; ProcMain then frees it.
int CGetPrinterStatus::GetPrnStatus(int handle, BYTE** status) {
    CFuncTrace trace(L"CGetPrinterStatus::GetPrnStatus");
    int size = 0;
    int result = Guarded(trace, L"VQGetStatus(1st)", [&] { return VQGetStatus(handle, nullptr, &size); });
    trace.Print(L"hChannel = %#x, iRet = %d\n", static_cast<unsigned>(handle), result);
    if ((result = SizeStep(result, size)) <= 0) return result;
    // GPTR gives fixed, zeroed memory, so the handle is itself the pointer. The extra byte ends
    // the reply as text, which the trace in ProcMain relies on.
    HGLOBAL block = GlobalAlloc(GPTR, static_cast<SIZE_T>(size) + 1);
    if (!block) return kOneShotNoMemory;
    *status = static_cast<BYTE*>(block);
    int given = size;
    result = Guarded(trace, L"VQGetStatus(2nd)", [&] { return VQGetStatus(handle, *status, &given); });
    trace.Print(L"iSize = %d\n", result);
    // The reply is what the block holds, whatever length the library claims.
    return result > size ? size : result;
}

// Undoes the start in reverse order: channel, library state, module. The module must go last
// because the other two calls run code inside it. A handle of 0 means that no channel was opened.
void CGetPrinterStatus::EndProc(ModuleOwner& library, int handle) {
    CFuncTrace trace(L"CGetPrinterStatus::EndProc");
    if (handle != 0 && VQCloseChannel) Guarded(trace, L"VQCloseChannel;", [&] { return VQCloseChannel(handle); });
    // Starts after the channel is closed, so closing runs under the same identity as opening did,
    // and releasing under the one that started the library.
    ActingAsProcess asProcess;
    if (VQRelease) Guarded(trace, L"VQRelease", [&] { return VQRelease(); });
    library.reset();
    if (!asProcess.Resume()) trace.Print(L"the caller's identity could not be taken again\n");
}

// On success returns the reply's length in bytes, and the caller must free *status with
// GlobalFree. Otherwise the result is 0 or a negative code, and *status, where given, is null.
int CGetPrinterStatus::ProcMain(const wchar_t* printerName, BYTE** status) {
    CFuncTrace trace(L"CGetPrinterStatus::ProcMain");
    trace.Print(L"PrinterName = %s\n", printerName ? printerName : L"");
    // Cleared before the first check, so the caller never finds an old pointer there, even when
    // the name is missing.
    if (status) *status = nullptr;
    if (!HasText(printerName)) return kOneShotNoPrinterName;
    if (!status) return kOneShotNoOutPointer;

    ModuleOwner library;
    int result = StartProc(printerName, library);
    // Only a negative start code ends the query; 0 goes on to the model check.
    if (result < 0) {
        trace.Print(L"Error : StartProc() : %d\n", result);
        const ActingAsProcess asProcess;
        library.reset();
        return result;
    }
    if ((result = CheckModelID(printerName)) != 1) {
        trace.Print(L"Error : CheckModelID() : %d\n", result);
        EndProc(library, 0);
        return result;
    }
    const int handle = SelectChannel(printerName);
    // A handle of 0 counts as a failure too and is returned as 0, so callers must take only
    // results above 0 as a reply.
    if (handle <= 0) {
        trace.Print(L"Error : SelectChannel() : %d\n", handle);
        EndProc(library, 0);
        return handle;
    }
    result = GetPrnStatus(handle, status);
    // The library can go before the reply is looked at, because the reply lies in a block
    // allocated here and not in the library's memory.
    EndProc(library, handle);
    if (result > 0) {
        trace.Print(L"Status : %s\n", CRefString(reinterpret_cast<const char*>(*status)).GetString());
        trace.Dump(*status, result, L"Binary_Data:");
        trace.Print(L"StatusSize : %d\n", result);
        return result;
    }
    trace.Print(L"Error : GetPrnStatus() : %d\n", result);
    // Nothing to hand over: the block would stay with a caller that never
    // frees it.
    if (*status) GlobalFree(*status);
    *status = nullptr;
    return result;
}
