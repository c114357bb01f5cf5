/*
 * Keeps a monitored printer's values in the user's registry and answers questions about jobs,
 * models and start-up entries. The functions for a printer's values turn a printer or port name
 * into a key path and open it below a UserKeyRoot, so a thread that impersonates reaches its own
 * user's keys. SetRegDefaultValue first fills the process-wide printer information, from which the
 * status-page and IC_JP functions read. The job check works on a copy of its caller's block.
 */
#include "StatusValues.h"
#include "ArgFile.h"
#include "BaseInfo.h"
#include "Configuration.h"
#include "FaultGuard.h"
#include "FuncTrace.h"
#include "MonitorTargets.h"
#include "ProgressMeter.h"
#include "Qzkapa.h"
#include "RegKey.h"
#include "StatusHelpers.h"
#include "UserKeyRoot.h"
#include "VqApi.h"
#include <shellapi.h>
#include <cwchar>

namespace {

struct NotifyItem {
    int stringId;
    int statusNumber;
};
// GetNotifyItem hands the items out in this order; the entry with string 0 ends the walk, so a new
// item must stand before it.
const NotifyItem kNotifyItems[] = {{1001, 12}, {1002, 11}, {1003, 9}, {1004, 501}, {0, 0}};
constexpr int kSkippedItem = -1;
constexpr int kItemCountString = 1000;
constexpr int kFilePortMark = 7;
constexpr DWORD kJobIdRecord = 10;
constexpr DWORD kRecordSize = 16;


DWORD Word(const BYTE* bytes, DWORD offset) {
    DWORD value;
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// [offset, offset + length) lies inside a block of `size` bytes.
bool Inside(DWORD offset, DWORD length, DWORD size) { return offset <= size && length <= size - offset; }

// Reads UTF-16 little-endian digits up to the first other character or the end. The bytes 34 00 32
// 00 give 4, then 4 * 10 + 2 = 42; no digits give 0, and an odd last byte is ignored.
DWORD DecimalDigits(const BYTE* data, DWORD bytes) {
    DWORD value = 0;
    for (DWORD i = 0; i + 1 < bytes; i += 2) {
        wchar_t digit = static_cast<wchar_t>(data[i] | data[i + 1] << 8);
        if (digit < L'0' || digit > L'9') break;
        value = value * 10 + static_cast<DWORD>(digit - L'0');
    }
    return value;
}

}  // namespace

// The printer name wins when both names are given; with neither, the local list is asked with an
// empty name. Callers pass an uninitialised path, so it may be read only after true.
bool FindMonitorKey(const wchar_t* printerName, const wchar_t* portName, wchar_t* path) {
    if (HasText(printerName)) return GetTargetPrnKey(printerName, MonitorTargets::Local, path, MAX_PATH) == 0;
    if (HasText(portName)) return GetTargetPrnKey(portName, MonitorTargets::Network, path, MAX_PATH) == 0;
    return GetTargetPrnKey(L"", MonitorTargets::Local, path, MAX_PATH) == 0;
}

// The outputs are cleared first, so a printer without a key reads as silent and hidden. Sound
// needs both the printer's switch and the status's own value; without the "Notify" key the result
// is 1 and *sound keeps the switch alone.
int GetNotifySetting(const wchar_t* printerName, const wchar_t* portName, int statusNumber, int* sound, int* popup) {
    if (sound) *sound = 0;
    if (popup) *popup = 0;
    wchar_t path[MAX_PATH];
    if (!FindMonitorKey(printerName, portName, path)) return 1;
    const UserKeyRoot user;
    RegKeyWrapper key(user.Get(), path, FALSE, KEY_READ);
    if (!key.IsOpen()) return 1;
    int soundOn = static_cast<int>(key.QueryDword(L"SoundNotifyEnable", 0));
    if (sound) *sound = soundOn;
    RegKeyWrapper notify(key.GetKey(), L"Notify", FALSE, KEY_READ);
    if (!notify.IsOpen()) return 1;
    wchar_t name[16];
    // The values below "Notify" are named with at least three digits: status 9 is looked up as
    // "009", 501 as "501".
    swprintf(name, 16, L"%03d", statusNumber);
    int shown = static_cast<int>(notify.QueryDword(name, 0));
    if (popup) *popup = shown;
    if (sound) *sound = soundOn && shown;
    return 0;
}

// Hands out one item per call, with *index as the cursor. String 1000 of the resources holds the
// item count. With a count of 4 and *index 1, the table gives string 1002 and status 11, and
// *index becomes 2; at 4 it goes back to 0 and the result is 1.
int GetNotifyItem(HMODULE resources, int* index, wchar_t* text, int* statusNumber) {
    wchar_t countText[8] = {};
    LoadStringW(resources, kItemCountString, countText, 8);
    int count = _wtoi(countText);
    if (!index || count <= 0 || *index < 0 || *index >= count) {
        if (index) *index = 0;
        return 1;
    }
    int stringId = 1001 + *index, number = 0;
    int counted = 0;
    for (const NotifyItem& item : kNotifyItems) {
        if (item.stringId == 0) break;
        if (item.stringId == kSkippedItem) continue;
        if (counted++ == *index) {
            stringId = item.stringId;
            number = item.statusNumber;
            break;
        }
    }
    if (text) {
        text[0] = 0;
        LoadStringW(resources, static_cast<UINT>(stringId), text, MAX_PATH);
    }
    if (statusNumber) *statusNumber = number;
    ++*index;
    return 0;
}

// Copies three switches from the model's section of the profile, taking 0 for a missing one, then
// has the "Notify" values written. A result of 4 comes after the step for the three switches, so
// it does not mean that nothing was changed.
int WriteMonitorDefaults(const wchar_t* profile, const wchar_t* modelSection, const wchar_t* keyPath) {
    const UserKeyRoot user;
    RegKeyWrapper key(user.Get(), keyPath, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 1;
    for (const wchar_t* name : {L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"})
        key.SetDword(name, GetPrivateProfileIntW(modelSection, name, 0, profile));
    key.Close();
    return WriteNotifyDefaults(keyPath, modelSection, profile) ? 0 : 4;
}

int SetRegDefaultValue(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                       const wchar_t* modelId, const wchar_t* profile) {
    CFuncTrace trace(L"PrSetRegDefaultValue");
    auto safe = [](const wchar_t* text) { return text ? text : L""; };
    trace.Print(L"PrinterName : %s, DriverName : %s, PortName : %s, ModelID : %s, DatFileName : %s\n", safe(printerName),
                safe(driverName), safe(portName), safe(modelId), safe(profile));
    wchar_t found[MAX_PATH] = {};
    const wchar_t* profileFile = profile;
    // The profile is looked up only when the caller names none but gives a model; if the lookup
    // fails too, the caller's own value is passed on.
    if (!HasText(profile) && HasText(modelId) && GetProfileFileName(found, MAX_PATH, driverName, modelId, printerName))
        profileFile = found;
    const int state = StatusProfile().printerInfo.SetPrinterInformation(printerName, driverName, portName, modelId,
                                                                        profileFile, nullptr, nullptr);
    trace.Print(L"SetPrinterInformation : Result : %d\n", state);
    if (state < 0) return 1;

    const bool byPrinter = HasText(printerName);
    if (!byPrinter && !HasText(portName)) {
        trace.Print(L"ERROR : PrinterName/PortName is NULL\n");
        return 1;
    }
    wchar_t keyPath[MAX_PATH] = {};
    if (GetTargetPrnKey(byPrinter ? printerName : portName, byPrinter ? MonitorTargets::Local : MonitorTargets::Network,
                        keyPath, MAX_PATH) != 0) {
        trace.Print(L"ERROR : GetTargetPrnKey Not Found!!\n");
        return 1;
    }
    trace.Print(L"Call : SetRegDefaultValue()\n");
    trace.Print(L"lpszDatFileName = %s, lpszModelID = %s, szRegName = %s\n", safe(profileFile), safe(modelId), keyPath);
    return WriteMonitorDefaults(safe(profileFile), modelId, keyPath);
}

int WriteStatusValue(const wchar_t* printerName, const wchar_t* portName, const BYTE* reply, DWORD length,
                     DWORD channelId) {
    wchar_t path[MAX_PATH];
    if (!FindMonitorKey(printerName, portName, path)) return 1;
    const UserKeyRoot user;
    RegKeyWrapper key;
    key.Create(user.Get(), path, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 2;
    RegSetValueExW(key.GetKey(), L"Status", 0, REG_BINARY, reply, reply ? length : 0);
    key.SetDword(L"Channel", channelId);
    return 0;
}

void WriteComStatus(const wchar_t* printerName, const wchar_t* portName, DWORD value) {
    wchar_t path[MAX_PATH];
    if (!FindMonitorKey(printerName, portName, path)) return;
    const UserKeyRoot user;
    RegKeyWrapper key;
    key.Create(user.Get(), path, KEY_ALL_ACCESS);
    key.SetDword(L"ComStatus", value);
}

DWORD ReadComStatus(const wchar_t* printerName, const wchar_t* portName) {
    wchar_t path[MAX_PATH];
    if (!FindMonitorKey(printerName, portName, path)) return 1;
    const UserKeyRoot user;
    RegKeyWrapper key(user.Get(), path, FALSE, KEY_READ);
    if (!key.IsOpen()) return 1;
    return key.QueryDword(L"ComStatus", 2);
}

// Looks for two things independently: the file-port mark in the list of codes, and a record of
// kind 10 with the job's number. Only both together give 1, but *jobId receives the number even
// when the mark is absent.
int IsPrintingPortFile(const BYTE* jobBlock, DWORD* jobId) {
    CFuncTrace trace(L"IsPrintingPortFile()");
    if (jobId) *jobId = 0;
    if (!jobBlock || Word(jobBlock, 0) == 0) return 0;
    JobBlockCopy copy;
    copy.header[0] = Word(jobBlock, 0);
    if (!copy.Set(jobBlock)) return 0;
    // The caller's block as the status window reads it: the item table's
    // offset at byte 4 and its size at byte 8, the request codes right
    // after the table, the item count at byte 16, the code count at 20.
    const DWORD size = copy.header[0];
    const DWORD headerLength = copy.header[1], listOffset = copy.header[2];
    const DWORD listLength = copy.header[4], records = copy.header[5];
    const BYTE* block = copy.block;

    // Every offset is held against the block's size before it is read.
    bool filePort = false;
    // The sum is formed only after its parts are known to fit, so headerLength + listOffset cannot
    // wrap round and pass as a small offset.
    if (headerLength <= size && listOffset <= size - headerLength &&
        Inside(headerLength + listOffset, listLength, size)) {
        const BYTE* list = block + headerLength + listOffset;
        for (DWORD i = 0; i < listLength && !filePort; ++i) filePort = list[i] == kFilePortMark;
    }
    bool found = false;
    DWORD id = 0;
    // The records begin at headerLength and take 16 bytes each. With a size of 120 and a
    // headerLength of 24, (120 - 24) / 16 = 6 fit, so a stated count of 50 still ends after six.
    const DWORD fitting = headerLength <= size ? (size - headerLength) / kRecordSize : 0;
    for (DWORD k = 0; k < records && k < fitting; ++k) {
        const DWORD record = headerLength + k * kRecordSize;
        const DWORD dataOffset = Word(block, record), dataSize = Word(block, record + 4);
        // The walk goes on after a match, so with several records of kind 10 the last one gives
        // the number, even if that is 0.
        if (Word(block, record + 8) != kJobIdRecord) continue;
        found = true;
        // A record that starts at or behind the list yields 0. The sum is taken in 64 bits because
        // headerLength + listOffset may not have passed the check above and could wrap in 32.
        const bool beforeList = static_cast<ULONGLONG>(record) < static_cast<ULONGLONG>(headerLength) + listOffset;
        id = dataOffset != 0 && beforeList && Inside(dataOffset, dataSize, size)
                 ? DecimalDigits(block + dataOffset, dataSize)
                 : 0;
    }
    copy.Free();
    if (jobId) *jobId = id;
    trace.Print(L"PortFile : %d, JobID : %u\n", filePort ? 1 : 0, id);
    return filePort && found ? 1 : 0;
}

bool WaitForPrintingCompletion(const wchar_t* printerName, const wchar_t* portName, DWORD jobId) {
    CFuncTrace trace(L"WaitForPrintingCompletion()");
    trace.Print(L"JobID : %08x\n", jobId);
    CProgressMeter meter;
    return WatchJobToItsEnd(meter, printerName, portName, jobId);
}

// The path is made absolute before its folder is judged, so Temp\..\Docs\Q_S1 counts as a file of
// Docs and is refused. Case is ignored in both folder and name.
bool IsOwnArgumentFile(const wchar_t* path) {
    if (!HasText(path)) return false;
    wchar_t full[MAX_PATH], temp[MAX_PATH + 1];
    wchar_t* name = nullptr;
    DWORD length = GetFullPathNameW(path, MAX_PATH, full, &name);
    DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length >= MAX_PATH || !name || tempLength == 0 || tempLength > MAX_PATH) return false;
    wchar_t longTemp[MAX_PATH], longFolder[MAX_PATH];
    CRefString folder;
    folder.AssignCopy(static_cast<int>(name - full), full);
    // Short and long spellings of the same folder compare alike.
    if (!GetLongPathNameW(temp, longTemp, MAX_PATH)) wcscpy(longTemp, temp);
    if (!GetLongPathNameW(folder, longFolder, MAX_PATH)) wcscpy(longFolder, folder);
    return _wcsicmp(longTemp, longFolder) == 0 && _wcsnicmp(name, L"Q_S", 3) == 0;
}

CRefString StartupEntryText(const wchar_t* program, const wchar_t* argumentFile) {
    CRefString text;
    text.Format(L"\"%s\" /FU \"%s\" /EF \"HKCU\"", program ? program : L"", argumentFile ? argumentFile : L"");
    return text;
}

// In "C:\App\a.exe" /FU "C:\T\Q_S1" /EF "HKCU" the search starts after the program's closing
// quote, finds /FU, skips the blank and returns C:\T\Q_S1. The first /FU decides: if no quoted,
// non-empty name follows it, the result is empty and no later one is tried.
CRefString StartupEntryFile(const wchar_t* entryText) {
    const wchar_t* at = entryText ? entryText : L"";
    // A quoted program may hold anything but a quote; a path never holds a
    // slash, so an unquoted one cannot hide the switch.
    if (*at == L'"') {
        const wchar_t* close = wcschr(at + 1, L'"');
        if (!close) return CRefString();
        at = close + 1;
    }
    for (; *at; ++at) {
        if (at[0] != L'/' || (at[1] != L'F' && at[1] != L'f') || (at[2] != L'U' && at[2] != L'u')) continue;
        const wchar_t* open = at + 3;
        while (*open == L' ' || *open == L'\t') ++open;
        const wchar_t* close = *open == L'"' ? wcschr(open + 1, L'"') : nullptr;
        if (!close || close == open + 1) return CRefString();
        CRefString path;
        path.AssignCopy(static_cast<int>(close - open - 1), open + 1);
        return path;
    }
    return CRefString();
}

// Only the file is deleted; the entry that names it stays in the Run key.
void DelOldIconRegFile(HKEY, const wchar_t*, const wchar_t* valueName) {
    CFuncTrace trace(L"DelOldIconRegFile");
    const wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const UserKeyRoot user;
    RegKeyWrapper key;
    key.Create(user.Get(), kRunKey, KEY_ALL_ACCESS);
    trace.Print(L"SubKey = %s\n", kRunKey);
    trace.Print(L"Entry = %s\n", valueName ? valueName : L"");
    if (!key.IsOpen()) return;
    CRefString value = key.QueryString(valueName);
    trace.Print(L"csParam = %s\n", value.GetString());
    const CRefString path = StartupEntryFile(value);
    if (path.IsEmpty()) return;
    trace.Print(L"Path = %s\n", path.GetString());
    // Only an argument file of the library's own is deleted, whatever
    // else the entry may name.
    if (FileExists(path) && IsOwnArgumentFile(path)) DeleteFileW(path);
}

// The debug value overrides the user's Geo setting. -1 means that neither gave a text, while a
// text that does not begin with a number becomes 0 through _wtoi.
int GetNationCode() {
    const UserKeyRoot user;
    RegKeyWrapper debug(user.Get(), L"Software\\Vexor\\QTM3\\Debug", FALSE, KEY_READ);
    CRefString nation = debug.QueryString(L"Debug_Nation");
    if (!nation.IsEmpty()) return _wtoi(nation);
    RegKeyWrapper geo(user.Get(), L"Control Panel\\International\\Geo", FALSE, KEY_READ);
    nation = geo.QueryString(L"Nation");
    return nation.IsEmpty() ? -1 : _wtoi(nation);
}

// With the tag "MDL:", "MFG:A;MDL:B20;CLS:C;" gives "B20". The closing semicolon is required, so a
// last field without one counts as missing; tag itself must not be null.
CRefString DeviceIdField(const wchar_t* deviceId, const wchar_t* tag) {
    const wchar_t* start = deviceId ? wcsstr(deviceId, tag) : nullptr;
    if (!start) return CRefString();
    start += wcslen(tag);
    const wchar_t* end = wcschr(start, L';');
    if (!end) return CRefString();
    CRefString field;
    field.AssignCopy(static_cast<int>(end - start), start);
    return field;
}

int CheckModelID(const wchar_t* printerName, const wchar_t* modelId) {
    CFuncTrace trace(L"CheckModelID");
    CVqApi vq(printerName);
    if (!vq.IsEnable()) {
        trace.Print(L"Error : vqapi is disable\n");
        return -1;
    }
    trace.Print(L"Name = %s\n", printerName ? printerName : L"");
    if (!HasText(printerName)) return -1;
    int lastError = 0;
    const CRefString deviceId = vq.GetDeviceID(VQ_KIND_PRINTER, printerName, &lastError);
    trace.Print(L"VQAPI last error = %d\n", lastError);
    // Only a negative error ends the check; zero or a positive value goes on to the comparison,
    // which ignores case.
    if (lastError < 0) return lastError;
    trace.Print(L"DeviceID : %s\n", deviceId.GetString());
    CRefString model = DeviceIdField(deviceId, L"MDL:");
    return _wcsicmp(model, modelId ? modelId : L"") == 0 ? 1 : -1;
}

int GetStatusUrlString(int part, CRefString& text) {
    return GetStatusUrlString(part, StatusProfile().printerInfo.Snapshot(), text);
}

// Only a switch value of exactly 1 counts as on. Loading into a separate text first leaves the
// caller's text as it was when the string is missing.
int GetStatusUrlString(int part, const PrinterInfoSnapshot& info, CRefString& text) {
    const wchar_t* switchName = part == 0 ? L"EnableStatUrl" : L"EnableStUrlHdr";
    if (GetPrivateProfileIntW(info.modelId, switchName, 0, info.profile) != 1) return 0;
    CRefString loaded;
    if (!loaded.LoadString(part == 0 ? 31086 : 31087)) return 0;
    text = loaded;
    return 1;
}

// The first successful call for a user copies "Initialize" and "Disable" from the machine's key
// and sets "EnvCheck" to 1; later calls find the user's key and only read "EnvCheck", taking 1 if
// it is missing. On -1 *checkFlag is left as it was.
int CheckIniFlagIC_JP(const wchar_t* name, int* checkFlag) {
    CFuncTrace trace(L"CheckIniFlagIC_JP");
    CRefString userPath;
    userPath.Format(L"%s\\IC_JP", StatusProfile().printerInfo.Snapshot().currentUserKey.GetString());
    const UserKeyRoot userRoot;
    {
        RegKeyWrapper user(userRoot.Get(), userPath, FALSE, KEY_READ);
        if (user.IsOpen()) {
            trace.Print(L"HKCU IC_JP already exist\n");
            if (checkFlag) *checkFlag = static_cast<int>(user.QueryDword(L"EnvCheck", 1));
            return 1;
        }
    }
    CRefString machinePath;
    machinePath.Format(L"software\\VEXOR\\%s IC_JP", name ? name : L"");
    RegKeyWrapper machine(HKEY_LOCAL_MACHINE, machinePath, FALSE, KEY_READ);
    if (!machine.IsOpen()) {
        trace.Print(L"Open error : HKLM IC_JP\n");
        return -1;
    }
    DWORD initialize = machine.QueryDword(L"Initialize", 0), disable = machine.QueryDword(L"Disable", 0);
    RegKeyWrapper user;
    user.Create(userRoot.Get(), userPath, KEY_ALL_ACCESS);
    if (!user.IsOpen()) {
        trace.Print(L"Open error : HKCU IC_JP\n");
        return -1;
    }
    user.SetDword(L"Initialize", initialize);
    user.SetDword(L"Disable", disable);
    user.SetDword(L"EnvCheck", 1);
    if (checkFlag) *checkFlag = 1;
    if (initialize != 0) {
        // Index 0 each time, because deleting a key moves the next one to the front; counting up
        // would skip every second one. A failed deletion must end the loop, or the same name would
        // come back for ever.
        for (CRefString first = user.EnumKey(0); !first.IsEmpty(); first = user.EnumKey(0))
            if (!user.DeleteKeyTree(first)) break;
        user.SetDword(L"Initialize", 0);
    }
    return 0;
}

// The result tells only whether a printer name was given: 0 with one, even if the shell could not
// open the queue, and -1 without.
extern "C" int WINAPI PrDisplaySpoolJob(const wchar_t* printerName, HWND parent) {
    CFuncTrace trace(L"PrDisplaySpoolJob\n");
    QzkapaSession session(QZKAPA_BY_PRINTER, printerName);
    int result = -1;
    if (HasText(printerName)) {
        // The shell's answer is not looked at, nor may its failure end the caller.
        RunGuarded([&] { SHInvokePrinterCommandW(parent, PRINTACTION_OPEN, printerName, nullptr, TRUE); });
        result = 0;
    }
    return result;
}
