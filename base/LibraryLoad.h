// The one load of a library whose code runs (the package's libraries, the
// platform's by their path in the system folder). A data-file load of
// resources, which runs nothing and loads no dependency, and a platform
// library loaded by name with LOAD_LIBRARY_SEARCH_SYSTEM32 keep their own
// calls; scripts/check-layers refuses any other LoadLibrary call in the
// product's code.
//
// Where each comes from, never from a search: the common property-sheet
// library from the system folder (LoadCommonSheetLibrary), the driver's
// settings library from the install folder, the communication library by
// full path or from the status library's own folder or the system folder
// (LoadPackageLibrary), an export's resource libraries by full path only,
// the printer's utility library by a full path to an existing file
// (statuscore/UtilityLoad.h).
#pragma once
#include <windows.h>

// The library at a full path (a drive's or a share's); its dependencies
// are looked for beside it and in the system folder only, never in the
// program's or the current folder or along PATH. Null for a name or a
// relative path (ERROR_INVALID_PARAMETER), as for a library that does not
// load.
HMODULE LoadLibraryByFullPath(const wchar_t* path);
