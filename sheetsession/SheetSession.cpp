/*
 * Builds, fills and frees the session on which both sheets and the path without a window work.
 * CreateSheetSession copies the printer's record and property block into a private heap and merges
 * the caller's record. For the document sheet, PrepareSheetPages then adds the settings object,
 * library, help and shared page data. The record in session->devMode is the common state, and
 * CopySessionResult hands it back to the caller. DestroySheetSession comes last; the document
 * sheet must release its window classes and shared page data before it.
 */
#include "SheetSession.h"

#include <winspool.h>

#include <cstring>
#include <cwchar>
#include <new>

#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterInterface.h"
#include "driverentry/StatusLink.h"
#include "settings/Data.h"
#include "sheets/HelpLink.h"

namespace {

constexpr SIZE_T kInitialHeapBytes = 8192;
// A "VXProperty" value larger than this is not a block of ours.
constexpr DWORD kPropertyValueLimit = 0x10000;
constexpr wchar_t kMissingLibraryCaption[] = L"Dlg DLL Message";
constexpr wchar_t kHelpCaptionOwn[] = L"\uFF8D\uFF99\uFF8C\uFF9F(&W)";
constexpr wchar_t kHelpCaptionOther[] = L"&Help";
constexpr WORD kRoundTripToolKind = 5;
// Values the record's bits named here must keep.
static_assert(dmflags::layout::kFurtherLayout == 0x40 && dmflags::layout::kScalingAndFurther == 0x4F);

DEVMODEW* SessionRecord(SheetSession* session) { return reinterpret_cast<DEVMODEW*>(session->devMode); }

// Whether the driver's language (LangIDI, a file named by its language
// number) is the user's: the primary languages agree, and the
// sublanguages too unless the driver's is neutral.
bool DriverLanguageIsUsers(const wchar_t* dataFile) {
    // LangIDI may carry a folder and an extension: x\1041.dll gives the name 1041.dll, and wcstol
    // stops at the point with 1041, which is 0x0411 (primary 0x11, sublanguage 1). A value of 9
    // has sublanguage 0 and so matches a user of 0x0409 as well as 0x0809. A missing value reads
    // as 0.
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"LangIDI", L"", value, MAX_PATH, dataFile);
    const wchar_t* name = value;
    for (const wchar_t* at = value; *at; ++at)
        if (*at == L'\\' || *at == L'/') name = at + 1;
    const WORD driver = static_cast<WORD>(wcstol(name, nullptr, 10) & 0xFFFF);
    const WORD user = GetUserDefaultLangID();
    if (PRIMARYLANGID(driver) != PRIMARYLANGID(user)) return false;
    return SUBLANGID(driver) == SUBLANGID(user) || SUBLANGID(driver) == 0;
}

// The format must take exactly one string.
void ShowMissingLibrary(const wchar_t* format, const wchar_t* name) {
    wchar_t text[2 * MAX_PATH] = {};
    FormatString(text, 2 * MAX_PATH, format, name);
    MessageBoxW(nullptr, text, kMissingLibraryCaption, MB_OK);
}

}  // namespace

SheetSession* CreateSheetSession(HANDLE printer, const DEVMODEW* in, int mode) {
    // Without serialization the heap takes no lock, so two threads must never allocate from it at
    // once. The maximum of 0 lets it grow.
    HANDLE heap = HeapCreate(HEAP_NO_SERIALIZE, kInitialHeapBytes, 0);
    if (heap == nullptr) return nullptr;
    auto* session = static_cast<SheetSession*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(SheetSession)));
    if (session == nullptr) {
        HeapDestroy(heap);
        return nullptr;
    }
    // From here DestroySheetSession can clean up: the block is zeroed, so the library, settings
    // and help not yet made are null and get skipped.
    session->heap = heap;
    session->printer = printer;
    wchar_t driverName[kDriverNameChars];
    // The settings object is a helper for this function only. The record is copied out of it and
    // it is deleted at the end; the sheets make their own later.
    CData* data = QueryDriverName(printer, driverName) ? NewPrinterData(nullptr, printer, nullptr, nullptr) : nullptr;
    if (data == nullptr) {
        DestroySheetSession(session);
        return nullptr;
    }
    std::memcpy(session->devMode, data->GetWholeDevMode(), kDevModeSnapshotBytes);
    // A printer without a usable block gets a default one: zeros, the version word at offset 0 and
    // the source list at offset 4. The list is read before the caller's record is merged.
    if (!ReadPropertyBlock(printer, session->propertyBlock)) {
        std::memset(session->propertyBlock, 0, kPropertyBlockBytes);
        const WORD version = kPropertyBlockVersion;
        const DWORD sources = static_cast<DWORD>(data->GetSourceList(nullptr));
        std::memcpy(session->propertyBlock, &version, sizeof version);
        std::memcpy(session->propertyBlock + 4, &sources, sizeof sources);
    }
    if (mode != 1 && in != nullptr) {
        data->MergeDevMode(in, printer);
        // The first copy was taken before the merge, so the record is copied again.
        std::memcpy(session->devMode, data->GetWholeDevMode(), kDevModeSnapshotBytes);
    }
    DeletePrinterData(data);
    return session;
}

void DestroySheetSession(SheetSession* session) {
    if (session == nullptr) return;
    // The session lies in the heap destroyed below, so the library handle is taken out of it
    // first. The owner frees the library on return, after the heap is gone.
    const ModuleOwner library(session->resourceLibrary);
    if (session->settings) DeletePrinterData(session->settings);
    // Made with new and not from the session's heap, so HeapDestroy would not free it.
    delete session->help;
    HeapDestroy(session->heap);
}

bool ReadPropertyBlock(HANDLE printer, BYTE* destination) {
    DWORD type = 0, needed = 0;
    BYTE probe[4];
    // The four-byte probe asks for the size. A full block does not fit in it, so ERROR_MORE_DATA
    // is the usual answer and no failure.
    const DWORD first = GetPrinterDataW(printer, const_cast<wchar_t*>(L"VXProperty"), &type, probe, sizeof probe, &needed);
    if ((first != ERROR_SUCCESS && first != ERROR_MORE_DATA) || needed == 0) return false;
    // A block cut short is not read past its end: it is not taken at all.
    if (needed < kPropertyBlockBytes || needed > kPropertyValueLimit) return false;
    BYTE* value = new (std::nothrow) BYTE[needed];
    if (value == nullptr) return false;
    DWORD read = 0;
    // The value can change between the two reads, so the size actually read is checked again.
    bool ok = GetPrinterDataW(printer, const_cast<wchar_t*>(L"VXProperty"), &type, value, needed, &read) ==
                  ERROR_SUCCESS &&
              read >= kPropertyBlockBytes;
    WORD version = 0;
    if (ok) std::memcpy(&version, value, sizeof version);
    ok = ok && version == kPropertyBlockVersion;
    // The destination is written only after every check has passed; a false answer leaves it as it
    // was.
    if (ok) std::memcpy(destination, value, kPropertyBlockBytes);
    delete[] value;
    return ok;
}

const wchar_t* HelpCaptionFor(const wchar_t* dataFile) {
    if (dataFile == nullptr) return kHelpCaptionOwn;
    return DriverLanguageIsUsers(dataFile) ? kHelpCaptionOwn : kHelpCaptionOther;
}

const wchar_t* ChooseHelpCaption(HANDLE printer) {
    wchar_t dataFile[MAX_PATH];
    // When the data file cannot be found, null is passed on, which picks the driver's own caption.
    return HelpCaptionFor(QueryDriverDataFile(printer, dataFile) ? dataFile : nullptr);
}

// Each thing made here is hung on the session, or allocated in its heap, before a later step can
// fail. A false answer can therefore leave the work half done, and the sheet's DESTROY frees what
// exists.
bool PrepareSheetPages(PageContext* context, const DocumentPropertyHeader* header, SheetSession* session) {
    CData* data = NewPrinterData(SessionRecord(session), session->printer, nullptr, nullptr);
    if (data == nullptr) return false;
    context->settings = session->settings = data;

    wchar_t path[MAX_PATH] = {};
    data->FlnxGetPath(path, MAX_PATH);
    HMODULE library = path[0] ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
    if (library == nullptr) {
        ShowMissingLibrary(L"DLL file (%s) not found!", path);
        return false;
    }
    // The session's from here on.
    session->resourceLibrary = library;
#if defined(_WIN64)
    // Follows the storing of the handle, because DestroyDocumentSheet unregisters the classes
    // whenever resourceLibrary is set.
    DriverControls::RegisterInkMeterClasses(library);
#endif

    CHHelp* help = new (std::nothrow) CHHelp();
    context->help = session->help = help;
    // Help is optional: without memory for it the pages are still prepared.
    if (help) {
        wchar_t caption[MAX_PATH] = {};
        FormatString(caption, MAX_PATH, L"%s", ChooseHelpCaption(session->printer));
        help->SetMenuText(caption);
    }
    // Only the no-permission bit of the mode gives 0; a null header counts as permitted.
    session->permission = header && (header->fMode & kModeNoPermission) ? 0 : 1;

    auto* shared = static_cast<PageSharedData*>(HeapAlloc(session->heap, HEAP_ZERO_MEMORY, sizeof(PageSharedData)));
    if (shared == nullptr) return false;
    shared->resourceModule = library;
    context->shared = shared;

    data->SetUiState(0);
    DWORD word = 0;
    data->GetMessageDialogFlag(&word);
    data->SetSessionFlags(word);

    DWORD flags = 0, monitoring = 0;
    SyncQtmSetting(session->printer, data, &flags, &monitoring);
    // With monitoring off no tool command is built. Otherwise the tool flag is 1 only for the
    // answers 3 and 4 of BuildToolCommand.
    if (monitoring & kQtmMonitoringOff) {
        shared->statusToolFlag = 0;
    } else {
        wchar_t command[MAX_PATH] = {};
        const int tool = BuildToolCommand(command, session->printer, kRoundTripToolKind, nullptr, data);
        shared->statusToolFlag = tool == 3 || tool == 4 ? 1 : 0;
    }
    // The mask 0x4F covers the tested bit 0x40 and the four low bits, so the call names all five
    // together.
    if (data->TestLayoutFlags(dmflags::layout::kFurtherLayout))
        data->ChangeLayoutFlags(dmflags::layout::kScalingAndFurther, 0);

    session->pagesPrepared = 1;
    UINT32 marker = 0;
    // The marker is moved, not copied: it goes to the shared data for InitDocumentSheet, and its
    // four bytes in the record are zeroed so that the result does not carry it back to the caller.
    std::memcpy(&marker, session->devMode + kStartMarkerOffset, sizeof marker);
    shared->startMarker = marker;
    std::memset(session->devMode + kStartMarkerOffset, 0, sizeof marker);
    return true;
}

void CopySessionResult(const SheetSession* session, DocumentPropertyHeader* header) {
    if (session == nullptr || header == nullptr || header->pdmOut == nullptr) return;
    if (!(header->fMode & (DM_UPDATE | DM_COPY))) return;
    auto* out = reinterpret_cast<BYTE*>(header->pdmOut);
    if (header->cbOut != 0) {
        const size_t bytes = header->cbOut < kDevModeSnapshotBytes ? header->cbOut : kDevModeSnapshotBytes;
        std::memcpy(out, session->devMode, bytes);
        return;
    }
    // Read before the copy, which overwrites both fields with the session's values.
    const WORD size = header->pdmOut->dmSize, extra = header->pdmOut->dmDriverExtra;
    // A blank record declares nothing: it gets the whole record, the size
    // the size query promised its caller. A record keeps its own sizes.
    if (size == 0) {
        std::memcpy(out, session->devMode, kDevModeSnapshotBytes);
        return;
    }
    // Sizes of 220 and 100 copy 320 bytes; larger sums stop at what the session holds.
    size_t bytes = static_cast<size_t>(size) + extra;
    if (bytes > kDevModeSnapshotBytes) bytes = kDevModeSnapshotBytes;
    std::memcpy(out, session->devMode, bytes);
    // Each size goes back once the copy overwrote it; dmDriverExtra only
    // into a record that holds it whole, not past the end of a shorter one.
    if (bytes >= offsetof(DEVMODEW, dmSize) + sizeof(WORD)) header->pdmOut->dmSize = size;
    if (bytes >= kHeaderEnd) header->pdmOut->dmDriverExtra = extra;
}
