/*
 * Fetches a web address for a printer from a helper module named in the printer driver's data
 * file. GetGoVexorUrl looks up the model name and module path afresh on each call, loads the
 * module, and copies the address it returns into m_address and then into the caller's buffer. That
 * copy belongs to the object until a later address replaces it or the destructor frees it. The
 * result is 0 when copied, 2 when the buffer is missing or too small, and 1 for other failures.
 */
#include "GoVexorUrl.h"

#include <winspool.h>

#include <cwchar>
#include <memory>
#include <new>
#include "base/LibraryLoad.h"
#include "base/Owners.h"

#include "statuscore/FuncTrace.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/StatusHelpers.h"

namespace {

constexpr wchar_t kDataSection[] = L"User Mode Printer Driver Information";
// Longest address taken from the module, in characters.
constexpr int kAddressLimit = 32767;

using GetUrlProc = int(WINAPI*)(int category, const wchar_t* modelName, const wchar_t* additional, wchar_t** address);
using FreeUrlProc = void(WINAPI*)(wchar_t* address);

CRefString ProfileText(const wchar_t* section, const wchar_t* key, const wchar_t* file) {
    wchar_t text[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, L"", text, MAX_PATH, file);
    return CRefString(text);
}

// A bare file name: the module is looked for beside the data file only.
bool IsBareFileName(const CRefString& name) {
    // Refusing separators and colons keeps names such as "..\x.dll" or "C:x.dll" from leading out
    // of the data file's folder.
    return !name.IsEmpty() && !wcschr(name, L'\\') && !wcschr(name, L'/') && !wcschr(name, L':');
}

}  // namespace

// A null name becomes empty, which makes the lookups fail instead of crashing.
CGoVexorUrl::CGoVexorUrl(const wchar_t* printerName) : m_printerName(printerName ? printerName : L"") {
    GetModelName();
}

CGoVexorUrl::~CGoVexorUrl() {
    if (m_address) GlobalFree(m_address);
}

BOOL CGoVexorUrl::GetModelName() {
    CFuncTrace trace(L"CGoVexorUrl::GetModelName");
    DriverFiles files;
    if (m_printerName.IsEmpty() || !GetDriverFilesByPrinter(m_printerName, files)) return FALSE;
    m_dataFile = files.dataFile;
    m_modelName = ProfileText(kDataSection, L"ModelNameI", m_dataFile);
    // The fallback section is named after the driver itself.
    if (m_modelName.IsEmpty()) m_modelName = ProfileText(files.driverName, L"DeviceName", m_dataFile);
    trace.Print(L"DataFile = %s, ModelName = %s\n", m_dataFile.GetString(), m_modelName.GetString());
    return !m_modelName.IsEmpty();
}

BOOL CGoVexorUrl::GetModulePath(CRefString& path) {
    path.Empty();
    DriverFiles files;
    if (m_printerName.IsEmpty() || !GetDriverFilesByPrinter(m_printerName, files)) return FALSE;
    CRefString name = ProfileText(kDataSection, L"GoVexorModuleI32", files.dataFile);
    if (name.IsEmpty()) name = ProfileText(kDataSection, L"GoVexorModuleI", files.dataFile);
    if (!IsBareFileName(name)) return FALSE;
    const int slash = files.dataFile.ReverseFind(L'\\');
    if (slash < 0) return FALSE;
    // Left keeps the backslash: for "C:\drv\a.dat" the slash is at 6 and seven characters are
    // kept.
    path = files.dataFile.Left(slash + 1) + name;
    return TRUE;
}

int CGoVexorUrl::GetGoVexorUrl(wchar_t* out, const wchar_t* additional, int category, DWORD* size) {
    CFuncTrace trace(L"CGoVexorUrl::GetGoVexorUrl");
    if (m_printerName.IsEmpty() || !GetModelName()) return 1;
    CRefString modulePath;
    if (!GetModulePath(modulePath)) return 1;
    const ModuleOwner module(LoadLibraryByFullPath(modulePath));
    if (!module) return 1;
    auto getUrl = reinterpret_cast<GetUrlProc>(GetProcAddress(module.get(), "GV_GetURLW"));
    auto freeUrl = reinterpret_cast<FreeUrlProc>(GetProcAddress(module.get(), "GV_freeW"));
    wchar_t* address = nullptr;
    int length = getUrl ? getUrl(category, m_modelName, additional, &address) : 0;
    trace.Print(L"GV_GetURLW(%d) = %d\n", category, length);
    if (length <= 0 || !address) {
        // A buffer may come back even with a count of zero or less, and it still has to be freed.
        if (address) freeUrl ? freeUrl(address) : static_cast<void>(GlobalFree(address));
        return 1;
    }
    // The module's count is believed only up to the text's own end.
    if (length > kAddressLimit) length = kAddressLimit;
    // A count of 50 for a 20-character text gives 20; a count of 10 cuts it to 10.
    length = static_cast<int>(wcsnlen(address, static_cast<size_t>(length)));
    if (length == 0) {
        freeUrl ? freeUrl(address) : static_cast<void>(GlobalFree(address));
        return 1;
    }
    const SIZE_T bytes = (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t);
    if (m_address) GlobalFree(m_address);
    // GPTR zero-fills the block, so the extra character is already the terminator. Twenty
    // characters take 42 bytes.
    m_address = GlobalAlloc(GPTR, bytes);
    if (m_address) wmemcpy(static_cast<wchar_t*>(m_address), address, static_cast<size_t>(length));
    // The module's buffer is released before any return below, whether or not the copy could be
    // allocated.
    if (freeUrl) freeUrl(address);
    else GlobalFree(address);
    if (!m_address || !size) return 1;
    const DWORD needed = static_cast<DWORD>(bytes);
    // Sizes are in bytes, terminator included. With 42 needed and 40 offered, nothing is copied,
    // the size becomes 42 and the result is 2.
    const bool fits = *size >= needed && out;
    if (fits) memcpy(out, m_address, bytes);
    *size = needed;
    return fits ? 0 : 2;
}
