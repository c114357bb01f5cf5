// Command lines of the helper programs that the outside tool library names
// for a printer: the utility command line of the settings object and the
// status-monitor commands of the entry layer are one builder. Programs
// that want the printer (and a job) get them through an argument file
// read with "/FU"; nothing is started here.
#pragma once
#include <windows.h>

#include <cstddef>

#include "modeldata/ToolLibrary.h"

class CFlnx;

// Answers of the builder and of the tool path queries.
constexpr short kToolFailed = -1;
constexpr short kToolNone = 1;          // the library knows nothing for the printer
constexpr short kToolReportedTwo = 2;   // the library answered 2
constexpr short kToolGenerationOne = 3; // the record's generation is 1
constexpr short kToolOther = 4;

// Kinds of command.
constexpr WORD kToolInstall = 0;
constexpr WORD kToolInstallNoPrompt = 1;
constexpr WORD kToolStatusProgram = 2;
constexpr WORD kToolStatusWindow = 3;
constexpr WORD kToolQuery = 5;
constexpr WORD kToolStatusLibrary = 6;
constexpr WORD kToolJobMonitor = 7;
constexpr WORD kToolJobMonitorQuiet = 8;

// What a finished query answers: -1 or 1 when the library gave no record,
// else 2, 3 or 4 by its answer and the record's generation.
short ToolAnswer(const ToolQuery& query);

struct ToolCommandRequest {
    const wchar_t* printerName;      // asked of the library, written to the argument file
    const wchar_t* driverName;       // asked of the library
    const wchar_t* driverDirectory;  // with its trailing backslash; may be empty
    WORD kind;
    const DWORD* jobId;  // or null
    // Kinds 1 and 2 build their commands (the utility command line); the
    // status-monitor commands leave them an empty argument file.
    bool utilityKinds;
};

// Asks the library (the file flnx names, under the printer's UiCoreMutex)
// and builds the command line into out (count characters; cut text goes
// through the debug hook) and the argument file. -1 failure (also for a
// command that would need the driver folder when it is empty, and for a
// printer name with a quotation mark in an argument file), 1 no tool, else
// 2, 3 or 4 (ToolAnswer).
short BuildToolCommandLine(CFlnx& flnx, const ToolCommandRequest& request, wchar_t* out, size_t count);
