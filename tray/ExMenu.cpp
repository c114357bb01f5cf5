// The extension items of the launcher's context menu: built from the
// driver's Menu values, drawn by the launcher, and run as utilities, the
// driver-update program, programs with an argument file, or through the
// shell.
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "ArgParser.h"
#include "MainFrame.h"
#include "TrayLog.h"
#include "base/Owners.h"
#include "base/ProgramTrust.h"
#include "base/ShellSeams.h"
#include "statuscore/Configuration.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"

namespace {

// Turns the driver's numbered Menu values into owner-drawn menu entries and carries out the one
// that is chosen. AddExMenu has to run first: it fills m_items, one slot per id, and OnMeasureItem
// and OnDrawItem then look up text and bitmap there by id. OnUniAux goes back to the Menu value of
// the id and tries the routes in a fixed order: shell item, utility, driver update, plain program.
// Program names are recognised by searching a value for a file name that was put in capitals
// beforehand.
constexpr int kSeparatorRoom = kExMenuCount;
// Matches the offset of a bitmap 16 pixels wide (16 + kBitmapMargin = 20), so that the texts of
// items with and without such a bitmap start in the same column, 20 + kTextGap = 30 pixels from
// the edge.
constexpr int kTextOffsetWithoutBitmap = 20;
constexpr int kBitmapMargin = 4;
constexpr int kTextGap = 10;

// Works in place and changes a to z alone, so the result does not depend on the locale; accented
// letters keep their case.
void UpperAscii(wchar_t* text) {
    for (; *text; ++text)
        if (*text >= L'a' && *text <= L'z') *text = static_cast<wchar_t>(*text - L'a' + L'A');
}

// Up to kSeparatorRoom 1-based positions; a number out of the 32-bit
// range leaves its place 0.
int ParseSeparators(const wchar_t* text, int* positions) {
    int count = 0;
    const wchar_t* field = text;
    while (count < kSeparatorRoom) {
        const wchar_t* comma = wcschr(field, L',');
        wchar_t number[32] = {};
        const size_t length = comma ? static_cast<size_t>(comma - field) : wcslen(field);
        // At most 31 characters are copied into the zeroed buffer of 32, which keeps its last zero
        // as the terminator.
        wcsncpy(number, field, length < 31 ? length : 31);
        // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // spoil a good number.
        errno = 0;
        const long long value = wcstoll(number, nullptr, 10);
        // An empty field or one without digits also gives 0: "3,,7" becomes 3, 0, 7. AddExMenu
        // compares with positions from 1 on, so a 0 matches none.
        positions[count++] = errno == ERANGE || value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
        if (!comma) break;
        field = comma + 1;
    }
    return count;
}

CRefString Trimmed(const wchar_t* begin, const wchar_t* end) {
    while (begin < end && iswspace(*begin)) ++begin;
    while (end > begin && iswspace(end[-1])) --end;
    CRefString text;
    text.AssignCopy(static_cast<int>(end - begin), begin);
    return text;
}

// The value with its first "%s" replaced by the folder; any other "%" is
// taken as it stands.
CRefString WithFolder(const wchar_t* value, const wchar_t* folder) {
    // The value is not used as a format string: a stray "%" in it would make Format read arguments
    // that were not passed. With the folder "C:\Upd\", "%sNEW.EXE /A" becomes "C:\Upd\NEW.EXE /A".
    const wchar_t* at = wcsstr(value, L"%s");
    if (!at) return CRefString(value);
    CRefString text;
    text.AssignCopy(static_cast<int>(at - value), value);
    text += folder;
    text += at + 2;
    return text;
}

// The program of an item's value (SplitProgramLine) and the switches after
// it; false when there is none that may be started as it stands.
bool SplitProgram(const wchar_t* value, CRefString& program, CRefString& switches) {
    // Both outputs are set on success alone; after false they are as the caller left them.
    std::wstring name, rest;
    if (!SplitProgramLine(value, name, rest) || !IsStartableProgram(name.c_str())) return false;
    program = name.c_str();
    switches = Trimmed(rest.c_str(), rest.c_str() + rest.size());
    return true;
}

}  // namespace

// Gives the part after the last backslash in capitals. A value without a backslash leaves fileName
// empty although the result is TRUE, so callers have to look at the name as well. The buffer needs
// kFrameTextRoom characters, because the copy is bounded by the length check on the value alone.
BOOL CMainFrame::GetDepExeName(wchar_t* fileName) {
    fileName[0] = 0;
    const CRefString value = DriverValue(L"DepExe");
    TrayLog::WritePair(L"CMainFrame::GetDepExeName : csValue", value);
    if (value.IsEmpty() || value.GetLength() >= kFrameTextRoom) return FALSE;
    const wchar_t* slash = wcsrchr(value, L'\\');
    if (slash) wcscpy(fileName, slash + 1);
    UpperAscii(fileName);
    return TRUE;
}

// The file name has to arrive in capitals, as GetDepExeName returns it: the item's value is put in
// capitals here, but wcsstr itself respects case. The item counts when its value holds both that
// name and "MENU".
BOOL CMainFrame::IsInkOrderMenu(UINT id, const wchar_t* fileName) {
    // wcsstr finds an empty string in any text, so without a name each item would pass the first
    // half of the test.
    if (!HasText(fileName)) return FALSE;
    wchar_t name[16];
    swprintf(name, 16, L"%u", id);
    CRefString value;
    RegKeyWrapper machine;
    // The machine key is read directly where it opens; MenuValue steps in when it does not.
    if (machine.Open(HKEY_LOCAL_MACHINE, QtmDriverKey(m_szDriverName) + L"\\Menu", KEY_READ))
        value = machine.QueryString(name);
    else
        value = MenuValue(name);
    TrayLog::WritePair(L"CMainFrame::IsInkOrderMenu : csValue", value);
    if (value.GetLength() >= kFrameTextRoom) return FALSE;
    wchar_t upper[kFrameTextRoom] = {};
    wcscpy(upper, value);
    UpperAscii(upper);
    return wcsstr(upper, fileName) && wcsstr(upper, L"MENU");
}

// Splits the value into a name in capitals and, where the caller wants it, a folder in its own
// spelling: "C:\Upd\new.exe" gives "NEW.EXE" and "C:\Upd\". The folder keeps its closing
// backslash, which WithFolder relies on when it puts the folder directly before a name. Both
// buffers need kFrameTextRoom characters.
BOOL CMainFrame::GetDriverUpdateExeName(wchar_t* fileName, wchar_t* folder) {
    fileName[0] = 0;
    if (folder) folder[0] = 0;
    const CRefString value = DriverValue(L"DriverUpdateName");
    TrayLog::WritePair(L"CMainFrame::GetDriverUpdateExeName : csValue", value);
    if (value.IsEmpty()) return FALSE;
    wchar_t drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, extension[_MAX_EXT] = {};
    if (_wsplitpath_s(value, drive, _MAX_DRIVE, directory, _MAX_DIR, name, _MAX_FNAME, extension, _MAX_EXT) != 0)
        return FALSE;
    // The split bounds each part by itself; the copies below join two of them, so their sums have
    // to fit too.
    if (wcslen(name) + wcslen(extension) >= kFrameTextRoom || wcslen(drive) + wcslen(directory) >= kFrameTextRoom)
        return FALSE;
    wcscpy(fileName, name);
    wcscat(fileName, extension);
    UpperAscii(fileName);
    if (folder) {
        wcscpy(folder, drive);
        wcscat(folder, directory);
        TrayLog::WritePair(L"CMainFrame::GetDriverUpdateExeName : Path", folder);
    }
    return TRUE;
}

// Like IsInkOrderMenu, this needs the name in capitals and ignores the case of the item's value.
BOOL CMainFrame::IsDriverUpdateMenu(UINT id, const wchar_t* fileName) {
    if (!HasText(fileName)) return FALSE;
    const CRefString value = MenuValue(id);
    TrayLog::WritePair(L"CMainFrame::IsDriverUpdateMenu : csValue", value);
    if (value.GetLength() >= kFrameTextRoom) return FALSE;
    wchar_t upper[kFrameTextRoom] = {};
    wcscpy(upper, value);
    UpperAscii(upper);
    return wcsstr(upper, fileName) != nullptr;
}

// Goes through the ids in order and appends those that have both a Menu value and a text in the
// resource module. A FALSE return does not take back what was already appended.
BOOL CMainFrame::AddExMenu(HMENU contextMenu) {
    TrayLog::Write(L"CMainFrame::AddExMenu");
    AppendMenuW(contextMenu, MF_SEPARATOR, 0, nullptr);

    wchar_t depExe[kFrameTextRoom] = {};
    GetDepExeName(depExe);
    TrayLog::Write(L"CMainFrame::IsEnableInkOrder");
    CRefString orderKey;
    orderKey.Format(L"Software\\VEXOR\\%s IO_URL", m_szDriverName);
    // The existence of the key is all that counts; no value in it is read. The brokered wrapper is
    // asked when the direct open fails.
    bool inkOrderEnabled = false;
    {
        RegKeyWrapper direct;
        inkOrderEnabled = direct.Open(HKEY_LOCAL_MACHINE, orderKey, KEY_READ) != FALSE;
    }
    if (!inkOrderEnabled) {
        QzkapaRegKeyWrapper brokered(orderKey);
        inkOrderEnabled = brokered.IsOpen() != 0;
    }
    // 0 means that no item was found, which also keeps the loop going; the first match ends it.
    UINT inkOrderId = 0;
    for (UINT id = kExMenuFirst; id < kExMenuFirst + kExMenuCount && !inkOrderId; ++id)
        if (IsInkOrderMenu(id, depExe)) inkOrderId = id;

    const CRefString separators = MenuValue(L"Separators");
    TrayLog::WritePair(L"CMainFrame::AddExMenu : csSeparators", separators);
    if (separators.GetLength() >= kFrameTextRoom) return FALSE;
    int positions[kSeparatorRoom] = {};
    ParseSeparators(separators, positions);

    // added counts the items really appended and next the separators used up, so separator
    // positions refer to what the user sees, not to ids.
    int added = 0, next = 0;
    for (int index = 0; index < m_itemCount; ++index) {
        const UINT id = kExMenuFirst + static_cast<UINT>(index);
        wchar_t valueName[16];
        swprintf(valueName, 16, L"%u", id);
        TrayLog::WritePair(L"ValueName", valueName);
        if (MenuValue(id).IsEmpty()) continue;
        wchar_t text[kFrameTextRoom] = {};
        LoadStringW(m_resModule.get(), id, text, kFrameTextRoom);
        // An empty text is how an item is dropped: the check below skips it, and it does not count
        // towards the separator positions.
        if (id == inkOrderId && !inkOrderEnabled) text[0] = 0;
        TrayLog::WritePair(L"MenuName", text);
        if (!text[0]) continue;
        // With separators "3,5", the first one goes in once two items stand in the menu, that is
        // before the third, and the next before the fifth. Positions have to rise, since next
        // waits for its own position to come up.
        if (next < kSeparatorRoom && positions[next] == added + 1) {
            AppendMenuW(contextMenu, MF_SEPARATOR, 0, nullptr);
            ++next;
        }
        // The slot follows the id, not the place in the menu, so skipped items leave their slots
        // unused.
        ExMenuItem& item = m_items[index];
        // reset releases the bitmap of an earlier menu. When no bitmap can be loaded the handle is
        // null and OnDrawItem uses the fixed text offset.
        item.bitmap.reset(
            static_cast<HBITMAP>(LoadImageW(m_bmpModule, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
        item.id = id;
        TrayLog::WriteNumber(L"Bmp Handle", reinterpret_cast<LONG_PTR>(item.bitmap.get()));
        TrayLog::WriteNumber(L"ID", id);
        if (!CopyText(item.text, kFrameTextRoom, text)) return FALSE;
        // For an owner-drawn item Windows keeps this pointer as item data and does not copy the
        // text, so m_items has to stay in place as long as the menu.
        const BOOL appended =
            AppendMenuW(contextMenu, MF_OWNERDRAW, id, reinterpret_cast<const wchar_t*>(item.text));
        TrayLog::WriteNumber(L"AppendMenu", appended);
        ++added;
    }
    return TRUE;
}

void CMainFrame::OnMeasureItem(MEASUREITEMSTRUCT* measure) {
    if (!measure || measure->CtlType != ODT_MENU) return;
    const ExMenuItem* item = Item(measure->itemID);
    if (!item) return;
    // The measuring message brings no device context; an information context is enough to measure
    // text, and it has to be deleted again.
    HDC dc = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return;
    SIZE size = {};
    GetTextExtentPoint32W(dc, item->text, static_cast<int>(wcslen(item->text)), &size);
    DeleteDC(dc);
    measure->itemWidth = static_cast<UINT>(size.cx + GetSystemMetrics(SM_CXMENUCHECK));
    measure->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
}

void CMainFrame::OnDrawItem(const DRAWITEMSTRUCT* draw) {
    if (!draw || draw->CtlType != ODT_MENU) return;
    const ExMenuItem* item = Item(draw->itemID);
    if (!item) return;
    TrayLog::Write(L"CMainFrame::OnDrawItem ExMenuDrawn");
    HDC dc = draw->hDC;
    const RECT& area = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const int background = selected ? COLOR_HIGHLIGHT : COLOR_MENU;
    FillRect(dc, &area, GetSysColorBrush(background));

    int offset = kTextOffsetWithoutBitmap;
    BITMAP picture = {};
    if (item->bitmap && GetObjectW(item->bitmap.get(), sizeof picture, &picture)) {
        // Centres the bitmap: in a row 22 pixels high, one of 16 starts (22 - 16) / 2 = 3 pixels
        // below the top. From right to left the margin is taken from the right edge instead.
        const int top = area.top + (area.bottom - area.top - picture.bmHeight) / 2;
        const int left = m_fRtl ? area.right - kBitmapMargin - picture.bmWidth : area.left + kBitmapMargin;
        const DcOwner memory(CreateCompatibleDC(dc));
        if (memory) {
            // The old bitmap is selected back before the memory context goes, because the item's
            // bitmap has to be free for the next drawing.
            HGDIOBJ old = SelectObject(memory.get(), item->bitmap.get());
            BitBlt(dc, left, top, picture.bmWidth, picture.bmHeight, memory.get(), 0, 0, SRCCOPY);
            SelectObject(memory.get(), old);
        }
        offset = picture.bmWidth + kBitmapMargin;
        wchar_t updateName[kFrameTextRoom] = {};
        // The shield is laid over the item's bitmap, so an item without one gets no shield. The
        // names are looked up anew at each drawing; no folder is needed here.
        if (GetDriverUpdateExeName(updateName, nullptr) && IsDriverUpdateMenu(item->id, updateName)) {
            TrayLog::Write(L"DriverUpdateMenuDrawn");
            Vx_SHGetStockSmallIconInfo(dc, left, top, picture.bmWidth, picture.bmHeight);
        }
    }

    // The context belongs to the menu, so colours and alignment are put back once the text is out.
    const COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(background));
    SIZE size = {};
    const int length = static_cast<int>(wcslen(item->text));
    GetTextExtentPoint32W(dc, item->text, length, &size);
    const int y = area.top + (area.bottom - area.top - size.cy) / 2;
    if (m_fRtl) {
        // TA_RIGHT makes x the right end of the text: with area.right 200 and offset 20 it ends at
        // 200 - 20 - 10 = 170. The alignment is put back only if setting it worked.
        const UINT oldAlign = SetTextAlign(dc, TA_RTLREADING | TA_RIGHT);
        if (oldAlign == GDI_ERROR) TrayLog::Write(L"GDI Error");
        TextOutW(dc, area.right - offset - kTextGap, y, item->text, length);
        if (oldAlign != GDI_ERROR) SetTextAlign(dc, oldAlign);
    } else {
        TextOutW(dc, area.left + offset + kTextGap, y, item->text, length);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

// Draws the system's small shield icon onto the given bitmap area. The function is looked up at
// run time; where shell32 is not loaded or lacks it, the result is -1 and nothing is drawn.
HRESULT Vx_SHGetStockSmallIconInfo(HDC dc, int x, int y, int width, int height) {
    TrayLog::Write(L"Vx_SHGetStockSmallIconInfo");
    using StockIconProc = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);
    // GetModuleHandleW adds no reference to the module, so there is nothing to free.
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    TrayLog::WriteNumber(L"hMod", reinterpret_cast<LONG_PTR>(shell));
    auto stockIconInfo = shell ? reinterpret_cast<StockIconProc>(GetProcAddress(shell, "SHGetStockIconInfo")) : nullptr;
    TrayLog::WriteNumber(L"pShStockIconInfo", reinterpret_cast<LONG_PTR>(stockIconInfo));
    if (!stockIconInfo) return -1;
    SHSTOCKICONINFO info = {};
    info.cbSize = sizeof info;
    const HRESULT result = stockIconInfo(SIID_SHIELD, SHGSI_ICON | SHGSI_SMALLICON, &info);
    if (result != S_OK) {
        TrayLog::WriteNumber(L"Error hRes", result);
        return result;
    }
    TrayLog::WriteNumber(L"Success hRes == S_OK", result);
    TrayLog::WriteNumber(L"hiconShield", reinterpret_cast<LONG_PTR>(info.hIcon));
    // The shield sits towards the lower right corner: for a 16 by 16 bitmap at (4, 3) it is 12 by
    // 12 at (9, 8), reaching one pixel beyond the bitmap on both sides.
    const BOOL drawn = DrawIconEx(dc, x + 5, y + 5, info.hIcon, width - 4, height - 4, 0, nullptr, DI_NORMAL);
    TrayLog::WriteNumber(L"LastError", static_cast<long long>(GetLastError()));
    TrayLog::WriteNumber(L"bDraw", drawn);
    // SHGSI_ICON hands over an icon that the caller owns; without this each drawing would leak
    // one.
    DestroyIcon(info.hIcon);
    return result;
}

void CMainFrame::OnUniAux(UINT id) {
    TrayLog::WriteNumber(L"CMainFrame::OnAux : id", id);
    const CRefString value = MenuValue(id);
    TrayLog::WritePair(L"CMainFrame::OnAux : Param", value);
    if (value.IsEmpty()) return;

    // These ids go to the shell whatever their value holds, before any of the other routes is
    // tried.
    if (id >= kShellItemFirst) {
        TrayLog::Write(L"over ID:950 param");
        const wchar_t* text = value;
        const wchar_t* bar = wcschr(text, L'|');
        const wchar_t* slash = wcschr(text, L'/');
        const wchar_t* end = text + value.GetLength();
        CRefString program, parameters;
        // A bar takes precedence and is dropped; a slash starts the parameters and stays with
        // them. "A.EXE /x" gives "A.EXE" and "/x", as does "A.EXE | /x". A target that itself
        // holds slashes stays whole only when a bar follows it.
        if (bar) {
            program = Trimmed(text, bar);
            parameters = Trimmed(bar + 1, end);
        } else if (slash) {
            program = Trimmed(text, slash);
            parameters = Trimmed(slash, end);
        } else {
            program = Trimmed(text, end);
        }
        TrayLog::WritePair(L"ExeName", program);
        TrayLog::WritePair(L"parameter", parameters);
        OpenShellTarget(nullptr, L"open", program, parameters.IsEmpty() ? nullptr : parameters.GetString(), nullptr,
                        SW_SHOWNORMAL);
        return;
    }

    const bool utility = CUtyCall::IsUtyCallMenu(m_szDriverName, m_szPrinterName, m_szModelID, value) != FALSE;
    wchar_t updateName[kFrameTextRoom] = {}, updateFolder[kFrameTextRoom] = {};
    // A utility item is not tested for the driver update, so the utility route wins when a value
    // would fit both.
    const bool driverUpdate =
        !utility && GetDriverUpdateExeName(updateName, updateFolder) && wcsstr(value, updateName) != nullptr;
    if (utility) {
        TrayLog::WritePair(L"CMainFrame::OnUniAux : UtyCall Param", value);
        m_utyCall.StartUtyCall(m_szPrinterName, value);
        return;
    }
    if (driverUpdate) {
        TrayLog::Write(L"DriverUpdate(Unicode)");
        // The folder is put in before the split, so the first slash is searched in the complete
        // command. GetDriverUpdateExeName has filled it by now, since driverUpdate is true.
        const CRefString command = WithFolder(value, updateFolder);
        TrayLog::WritePair(L"CmdLine", command);
        const wchar_t* text = command;
        const wchar_t* slash = wcschr(text, L'/');
        CRefString program, parameters;
        if (slash) {
            program.AssignCopy(static_cast<int>(slash - text), text);
            program.TrimRight();
            parameters = slash;
        } else {
            program = command;
        }
        TrayLog::WritePair(L"Driver update exe", program);
        TrayLog::WritePair(L"Driver update param", parameters);
        OpenShellTarget(nullptr, L"open", program, parameters.IsEmpty() ? nullptr : parameters.GetString(), nullptr,
                        SW_SHOWNORMAL);
        return;
    }

    CRefString program, switches;
    if (!SplitProgram(value, program, switches)) {
        TrayLog::WritePair(L"CMainFrame::OnUniAux : no program in", value);
        return;
    }
    TrayLog::WritePair(L"CMainFrame::OnUniAux : program", program);
    // Without switches the program starts bare: it gets no argument file and no printer names.
    if (switches.IsEmpty()) {
        StartExe(program, nullptr);
        return;
    }
    // The port name goes into the argument file below, so it is refreshed first; if that fails,
    // nothing is started.
    if (!RefreshPort()) return;
    TrayLog::WritePair(L"CMainFrame::OnUniAux : printer name", m_szPrinterName);
    TrayLog::WritePair(L"CMainFrame::OnUniAux : port name", m_szPortName);
    TrayLog::WritePair(L"CMainFrame::OnUniAux : model id", m_szModelID);
    TrayLog::WritePair(L"CMainFrame::OnUniAux : driver name", m_szDriverName);
    // The program reads the names up to the next quotation mark: one inside
    // a name would end it early and make its rest switches.
    for (const wchar_t* name : {m_szPrinterName, m_szModelID, m_szDriverName, m_szPortName})
        if (wcschr(name, L'"')) {
            TrayLog::WritePair(L"CMainFrame::OnUniAux : a name holds a quotation mark", name);
            return;
        }
    CRefString lines;
    // Each name gets a line of its own in the slash, name, quoted value form that GetToken reads.
    // No length is given, so a value ends at the next quotation mark, which is why names holding
    // one were turned away above.
    lines.Format(L"\n/P \"%s\"\n/M \"%s\"\n/D \"%s\"\n/O \"%s\"", m_szPrinterName, m_szModelID, m_szDriverName,
                 m_szPortName);
    switches += lines;
    TrayLog::WritePair(L"CMainFrame::OnUniAux : command line", switches);
    TempParamFile file;
    DWORD written = 0;
    // The size is in bytes and includes the closing zero: 100 characters make 101 * 2 = 202 bytes.
    if (!file.Write(switches.GetString(), static_cast<DWORD>((switches.GetLength() + 1) * sizeof(wchar_t)),
                    &written))
        return;
    // The file stays for the program whatever becomes of the start.
    CRefString arguments;
    // The command line carries the file's name alone; the quotation marks keep a path with blanks
    // together as one value.
    arguments.Format(L"/FU \"%s\"", file.GetFileName());
    StartExe(program, arguments);
}
