// Stands in for the driver and configuration files of the test printers.
// The status core only reads what the spooler reports about a driver; the
// spooler itself asks the configuration file for a default DEVMODE when a
// printer is added.
#include <windows.h>
#include <cwchar>

namespace {

// The spooler's request when it calls without a property sheet.
struct DocumentPropertyHeader {
    WORD cbSize;
    WORD reserved;
    HANDLE printer;
    LPWSTR printerName;
    DEVMODEW* input;
    DEVMODEW* output;
    DWORD outputSize;
    DWORD mode;
};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" LONG WINAPI DrvDocumentPropertySheets(void* sheetInfo, LPARAM param) {
    auto* header = reinterpret_cast<DocumentPropertyHeader*>(param);
    if (sheetInfo || !header) return -1;
    header->outputSize = sizeof(DEVMODEW);
    if (header->mode == 0 || !header->output) return sizeof(DEVMODEW);
    if (header->mode & DM_OUT_BUFFER) {
        memset(header->output, 0, sizeof(DEVMODEW));
        if (header->printerName) wcsncpy(header->output->dmDeviceName, header->printerName, CCHDEVICENAME - 1);
        header->output->dmSpecVersion = DM_SPECVERSION;
        header->output->dmSize = sizeof(DEVMODEW);
    }
    return IDOK;
}

extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE, LPWSTR, WORD, void*, DEVMODEW*) { return GDI_ERROR; }
