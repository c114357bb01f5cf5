// Small helpers the event entry points share: the settings object of one
// event, and the files and values that the driver data file names.
#pragma once
#include <windows.h>

#include "modeldata/Flnx.h"

class CData;

// The settings object of a printer for one event, destroyed with the
// scope; data is null when it cannot be made.
class EventSettings {
public:
    explicit EventSettings(HANDLE printer);
    ~EventSettings();
    EventSettings(const EventSettings&) = delete;
    EventSettings& operator=(const EventSettings&) = delete;
    CData* const data;
};

// The value of a file id as the data file writes it; false when missing or
// empty.
bool DataFileValue(DriverFileId id, const wchar_t* dataFile, wchar_t (&value)[MAX_PATH]);
// The file a file id names, in the data file's folder, when it is there.
bool NamedDriverFile(DriverFileId id, const wchar_t* dataFile, wchar_t (&path)[MAX_PATH]);
// Text in the ANSI code page for the installer's entry points.
bool ToAnsiText(const wchar_t* text, char (&out)[MAX_PATH]);
// Tells the registry broker (its entry point of ordinal 20) of an install.
void CallBrokerNotify(HMODULE broker);
