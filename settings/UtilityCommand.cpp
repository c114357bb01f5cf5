// Command lines of the maker's utility programs, which the outside tool
// library names for the printer; the builder is the one of the entry
// layer's status-monitor commands, with the utility's own kinds.
#include "Data.h"
#include "ToolCommand.h"

short CData::BuildUtilityCommand(wchar_t* out, size_t count, WORD kind, const DWORD* jobId) {
    wchar_t dir[MAX_PATH] = {};
    Flnx().GetDriverDirectory(dir);
    const ToolCommandRequest request{m_szPrinterName, GetModelNamePtr(), dir, kind, jobId, true};
    return BuildToolCommandLine(Flnx(), request, out, count);
}
