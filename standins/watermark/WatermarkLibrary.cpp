// Stand-in of the outside watermark library: takes the caller's table of
// watermark records, applies the edits of its script (README.md), shows a
// small dialog of its own over the result (a list of the marks, a name and
// buttons to add a text mark or delete one) and, on OK, hands back the
// table in a locked movable global block with the record count and the
// current mark; on Cancel, or when the script says so, it hands back
// nothing. Every call is logged.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "WatermarkDialogIds.h"
#include "standins/common/StandinLog.h"
#include "standins/script/StandinScript.h"

namespace {

// The record of the watermark file, as the library knows it.
constexpr size_t kRecordSize = 1496;
// The offsets are in bytes, while kNameChars and kPathChars count wide characters. The name
// therefore covers bytes 10 to 73 (32 * 2), the picture path 442 to 961 and the cache path 970 to
// 1489, which all fit in the 1496 bytes. Offset 0 holds the record's own index as a WORD and has
// no constant.
constexpr size_t kSecondKind = 2, kKind = 6, kName = 10, kNameChars = 32, kPosition = 122, kStyle = 124,
                 kSize = 426, kColour = 436, kDensity = 440, kPicture = 442, kCache = 970, kPathChars = 260;
constexpr int kTextKind = 0, kPictureKind = 1;

struct ModuleRecord {
    wchar_t name[kPathChars];
    WORD kind;
};
// Member order is part of the binary layout shared with the caller. The two untyped pointers are
// not called here, but they keep isConstructed in its place.
struct HelpBlock {
    void* object;
    HWND(CALLBACK* showHelp)(void*, HWND, const wchar_t*, int, const wchar_t*);
    void* showContextHelp;
    void* setMenuText;
    int(CALLBACK* isConstructed)(void*);
};

// Set by DllMain on process attach. It supplies the dialog template and the module name under
// which log lines are written.
HMODULE g_module = nullptr;

std::wstring LogName() { return standin::ModuleBaseName(g_module); }

// One call: the table being edited and what goes back.
struct Call {
    std::wstring entry;
    std::vector<BYTE> table;
    // Zero-based index of the selected record, with -1 for no selection, the same value a list box
    // uses.
    int current = -1;
    long long reportedCount = -1;  // -1: the records the table holds
    long long blockRecords = -1;   // -1: as many as the count
    bool answerNull = false;
    // Indexes of records whose three text fields Run fills to the last character in the returned
    // block, leaving no terminator.
    std::vector<int> unterminated;
    // This pointer and the help pointer are borrowed from the caller for the length of the call
    // and are not freed here.
    const ModuleRecord* module = nullptr;
    const HelpBlock* help = nullptr;
    std::wstring folder;  // where text marks' pictures go
    int madeTexts = 0;
};

// The count is derived from the byte size, so the table must grow and shrink by whole records.
int Records(const Call& call) { return static_cast<int>(call.table.size() / kRecordSize); }
// Does no range check. The pointer goes stale as soon as a mark is added or deleted, because the
// vector may move or shift its bytes.
BYTE* Record(Call& call, int i) { return call.table.data() + static_cast<size_t>(i) * kRecordSize; }

// Copies bytes instead of assigning through a cast pointer, since fields are not naturally
// aligned: the int kind sits at offset 6. The template argument fixes how many bytes are written,
// so callers name it explicitly.
template <class T>
void Put(BYTE* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Clears the whole field first so no tail of a longer old text survives, then copies at most chars
// - 1 characters to keep a terminator. A 40-character name in the 32-character field keeps its
// first 31.
void PutText(BYTE* record, size_t offset, size_t chars, const std::wstring& text) {
    std::memset(record + offset, 0, chars * sizeof(wchar_t));
    std::memcpy(record + offset, text.c_str(), std::min(text.size(), chars - 1) * sizeof(wchar_t));
}

// The length search stops at the field's end, so a field without a terminator does not run into
// the next one.
std::wstring TextAt(const BYTE* record, size_t offset, size_t chars) {
    const auto* text = reinterpret_cast<const wchar_t*>(record + offset);
    return std::wstring(text, wcsnlen(text, chars));
}

// The folder of the first record's cache file, where the marks' pictures
// and their caches live.
std::wstring CacheFolder(const Call& call) {
    if (call.table.size() < kRecordSize) return L"";
    std::wstring cache = TextAt(call.table.data(), kCache, kPathChars);
    const size_t slash = cache.rfind(L'\\');
    // The trailing backslash is kept, so a file name can be appended directly. An empty result
    // makes such names relative to the current directory.
    return slash == std::wstring::npos ? L"" : cache.substr(0, slash + 1);
}

// Replaces an existing file. A short write counts as failure just as an error does, and the handle
// is closed in either case.
bool WriteBytes(const std::wstring& path, const std::vector<BYTE>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

// The text drawn black on white into a 24-bit bitmap file.
bool WriteTextPicture(const std::wstring& path, const std::wstring& text) {
    constexpr int kWidth = 320, kHeight = 80;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A positive height means rows are stored bottom-up, the order a bitmap file uses too, so the
    // pixels can later be copied without flipping.
    info.bmiHeader.biHeight = kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    LOGFONTW face{};
    // A negative height asks for a character height of 56 pixels; a positive one would be matched
    // against the cell height, which includes internal leading.
    face.lfHeight = -56;
    face.lfWeight = FW_BOLD;
    wcscpy(face.lfFaceName, L"Arial");
    HFONT font = CreateFontIndirectW(&face);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The font has to leave the device context before it is deleted, and the same holds for the
    // bitmap further down.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    // GDI may batch drawing calls. Flushing makes sure the text has reached the bitmap's memory
    // before the pixels are read directly.
    GdiFlush();
    // Bitmap rows are padded to a multiple of four bytes. Here 320 * 3 = 960 needs no padding,
    // giving 76800 pixel bytes and a file of 76854.
    const DWORD stride = (kWidth * 3 + 3) / 4 * 4, pixels = stride * kHeight;
    std::vector<BYTE> file(14 + 40 + pixels);
    BITMAPFILEHEADER head{};
    head.bfType = 0x4D42;
    head.bfSize = static_cast<DWORD>(file.size());
    // The pixels follow the 14-byte file header and the 40-byte info header, with no colour table
    // at 24 bits.
    head.bfOffBits = 54;
    std::memcpy(file.data(), &head, 14);
    std::memcpy(file.data() + 14, &info.bmiHeader, 40);
    std::memcpy(file.data() + 54, bits, pixels);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return WriteBytes(path, file);
}

// A user mark at the end of the table: its name and kind, its picture and
// the cache file beside the others.
void AddMark(Call& call, int kind, const std::wstring& name, std::wstring picture) {
    // Starting from zeros gives every byte not set below a defined value.
    std::vector<BYTE> record(kRecordSize, 0);
    // The count before the append is the index the new record will have.
    const int index = Records(call);
    std::wstring base;
    if (kind == kTextKind) {
        // The counter keeps names apart when an index is used again within a call. A first text
        // mark at index 3 becomes QZWMTX3; if it is deleted and another is added at index 3, that
        // one becomes QZWMTX103.
        base = L"QZWMTX" + std::to_wstring(index + 100 * call.madeTexts++);
        picture = call.folder + base + L".BMP";
        WriteTextPicture(picture, name);
    } else {
        // Strips the folder and the last extension, so C:\pics\logo.big.png gives logo.big and the
        // cache name logo.big.SWB. The cache goes to the call's folder, not the picture's.
        const size_t slash = picture.rfind(L'\\');
        base = slash == std::wstring::npos ? picture : picture.substr(slash + 1);
        const size_t dot = base.rfind(L'.');
        if (dot != std::wstring::npos) base.resize(dot);
    }
    Put<WORD>(record.data(), 0, static_cast<WORD>(index));
    Put<DWORD>(record.data(), kSecondKind, 0);
    Put<int>(record.data(), kKind, kind);
    PutText(record.data(), kName, kNameChars, name);
    Put<short>(record.data(), kPosition, 0);
    Put<WORD>(record.data(), kStyle, 1);
    Put<short>(record.data(), kSize, 50);
    Put<DWORD>(record.data(), kColour, 0x00FF0000);
    Put<short>(record.data(), kDensity, 30);
    PutText(record.data(), kPicture, kPathChars, picture);
    PutText(record.data(), kCache, kPathChars, call.folder + base + L".SWB");
    // Appending leaves the indexes of existing records unchanged, but may reallocate the table.
    call.table.insert(call.table.end(), record.begin(), record.end());
    call.current = index;
}

void DeleteMark(Call& call, int index) {
    // Also covers a delete with no selection, where the index is -1.
    if (index < 0 || index >= Records(call)) return;
    call.table.erase(call.table.begin() + static_cast<ptrdiff_t>(index) * kRecordSize,
                     call.table.begin() + static_cast<ptrdiff_t>(index + 1) * kRecordSize);
    // Each record stores its own position in its first WORD, so those after the gap must be
    // renumbered.
    for (int i = 0; i < Records(call); ++i) Put<WORD>(Record(call, i), 0, static_cast<WORD>(i));
    // Deleting the current mark 1 of three leaves 1, now the following mark. Deleting the last one
    // moves the selection back by one, and emptying the table gives -1.
    if (call.current >= Records(call)) call.current = Records(call) - 1;
}

// Returns false for an index out of range, an unknown field or a numeric field without a number,
// and then leaves the record as it was. Field names are compared in lower case, so the caller must
// lower them first.
bool SetField(Call& call, int index, const std::wstring& field, const std::wstring& value) {
    if (index < 0 || index >= Records(call)) return false;
    BYTE* record = Record(call, index);
    long long number = 0;
    // The text fields are tested before the numeric check because their values need not be
    // numbers. Numbers are narrowed to the field's width without a range check: 70000 stored as a
    // position becomes 4464.
    const bool numeric = standin::ParseNumber(value, number);
    if (field == L"picture") PutText(record, kPicture, kPathChars, value);
    else if (field == L"cache") PutText(record, kCache, kPathChars, value);
    else if (field == L"name") PutText(record, kName, kNameChars, value);
    else if (!numeric) return false;
    else if (field == L"kind") Put<int>(record, kKind, static_cast<int>(number));
    else if (field == L"second") Put<DWORD>(record, kSecondKind, static_cast<DWORD>(number));
    else if (field == L"position") Put<short>(record, kPosition, static_cast<short>(number));
    else if (field == L"size") Put<short>(record, kSize, static_cast<short>(number));
    else if (field == L"density") Put<short>(record, kDensity, static_cast<short>(number));
    else if (field == L"colour") Put<DWORD>(record, kColour, static_cast<DWORD>(number));
    else if (field == L"style") Put<WORD>(record, kStyle, static_cast<WORD>(number));
    else return false;
    return true;
}

// The rest of a line after its first words.
std::wstring After(const std::wstring& rest, size_t words) {
    // Each round skips blanks and then one word. For "text Top secret" and one word the result is
    // "Top secret", so names and paths may contain spaces. Too few words give an empty string.
    size_t at = 0;
    for (size_t w = 0; w < words; ++w) {
        at = rest.find_first_not_of(L" \t", at);
        if (at == std::wstring::npos) return L"";
        at = rest.find_first_of(L" \t", at);
        if (at == std::wstring::npos) return L"";
    }
    return standin::Trim(rest.substr(at));
}

// Runs before the dialog opens, so the user sees the edited table. Lines take effect in order, and
// an index refers to the table as earlier lines left it: after "delete 0", the former record 1 is
// addressed as 0.
void ApplyScript(Call& call) {
    const std::wstring path = standin::FindScriptPath(L"QZ_WATERMARK_SCRIPT", L"WatermarkLibrary");
    if (path.empty()) return;
    std::vector<standin::ScriptLine> lines;
    std::wstring error;
    if (!standin::ReadScript(path, lines, error)) {
        StandinLog(LogName().c_str(), L"script %s: %s", path.c_str(), error.c_str());
        return;
    }
    const std::wstring section = standin::Lower(call.entry);
    for (const auto& line : lines) {
        if (line.header || line.keyword.empty()) continue;
        // Lines outside any section apply to both entry points; the others must name the current
        // one.
        if (!line.section.empty() && standin::Lower(line.sectionName) != section && line.section != section) continue;
        const std::vector<std::wstring> words = standin::SplitWords(line.rest);
        long long n = 0;
        // Commands that need an index or a count test this flag. Without a number they fall
        // through to the last branch and are logged as not understood.
        const bool first = !words.empty() && standin::ParseNumber(words[0], n);
        bool ok = true;
        if (line.keyword == L"add" && words.size() >= 2 && standin::Lower(words[0]) == L"text")
            AddMark(call, kTextKind, After(line.rest, 1), L"");
        else if (line.keyword == L"add" && words.size() >= 3 && standin::Lower(words[0]) == L"picture")
            AddMark(call, kPictureKind, words[1], After(line.rest, 2));
        else if (line.keyword == L"delete" && first)
            DeleteMark(call, static_cast<int>(n));
        else if (line.keyword == L"set" && first && words.size() >= 3)
            ok = SetField(call, static_cast<int>(n), standin::Lower(words[1]), After(line.rest, 2));
        else if (line.keyword == L"select" && first)
            call.current = static_cast<int>(n);
        else if (line.keyword == L"count" && first)
            call.reportedCount = n;
        else if (line.keyword == L"records" && first)
            call.blockRecords = n;
        else if (line.keyword == L"unterminated" && first)
            call.unterminated.push_back(static_cast<int>(n));
        else if (line.keyword == L"answer" && standin::Lower(line.rest) == L"null")
            call.answerNull = true;
        else
            ok = false;
        // A bad line is logged and skipped, while the remaining lines still run.
        if (!ok) StandinLog(LogName().c_str(), L"script line %d not understood", line.number);
    }
}

// Rebuilds the list from the table after each change. List positions are used directly as record
// indexes, so the list box must keep insertion order and not sort.
void FillList(HWND dialog, Call& call) {
    HWND list = GetDlgItem(dialog, IDC_WATERMARK_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < Records(call); ++i) {
        const std::wstring name = TextAt(Record(call, i), kName, kNameChars);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // An index of -1 clears the selection.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(call.current), 0);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The Call pointer passed to DialogBoxParamW is kept with the window for later messages.
        // Messages that arrive before WM_INITDIALOG find null there and are left to default
        // handling.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillList(dialog, *reinterpret_cast<Call*>(lParam));
        return TRUE;
    }
    auto* call = reinterpret_cast<Call*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message != WM_COMMAND || call == nullptr) return FALSE;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
        case IDC_WATERMARK_LIST:
            if (code == LBN_SELCHANGE)
                call->current = static_cast<int>(SendDlgItemMessageW(dialog, IDC_WATERMARK_LIST, LB_GETCURSEL, 0, 0));
            return TRUE;
        case IDC_WATERMARK_ADD: {
            // The buffer has the size of the record's name field, so input is cut to 31 characters
            // and a terminator, and the logged name matches the stored one.
            wchar_t name[kNameChars] = {};
            GetDlgItemTextW(dialog, IDC_WATERMARK_NAME, name, kNameChars);
            if (name[0] == 0) return TRUE;
            AddMark(*call, kTextKind, name, L"");
            StandinLog(LogName().c_str(), L"dialog add text %s", name);
            FillList(dialog, *call);
            return TRUE;
        }
        case IDC_WATERMARK_DELETE:
            StandinLog(LogName().c_str(), L"dialog delete %d", call->current);
            DeleteMark(*call, call->current);
            FillList(dialog, *call);
            return TRUE;
        case IDC_WATERMARK_HELP: {
            const HelpBlock* help = call->help;
            // The help object is asked whether it is ready before it is used; a missing block or
            // callback counts as unavailable.
            const bool ready = help && help->isConstructed && help->isConstructed(help->object);
            StandinLog(LogName().c_str(), L"dialog help %s", ready ? L"shown" : L"unavailable");
            if (ready && help->showHelp) help->showHelp(help->object, dialog, call->module ? call->module->name : L"", 1, nullptr);
            return TRUE;
        }
        case IDOK:
        // The button's id becomes the result of DialogBoxParamW. Edits were made directly in the
        // Call, so Cancel does not undo them; Run discards them by returning null.
        case IDCANCEL: EndDialog(dialog, id); return TRUE;
        default: return FALSE;
    }
}

// Shared body of both exports. It works on a copy, so the caller's table is not modified, and
// count and index are written only when a block is returned. On a null return they keep their old
// values.
BYTE* Run(const wchar_t* entry, HWND page, HMODULE resources, BYTE* table, INT32* count, INT16* index, WORD capacity,
          ULONGLONG pageSize, INT32* margins, void* reserved, ModuleRecord* module, HelpBlock* help) {
    Call call;
    call.entry = entry;
    call.module = module;
    call.help = help;
    const int given = count ? *count : 0;
    // The caller's table must hold at least the given number of full records, since that many are
    // read.
    if (table && given > 0) call.table.assign(table, table + static_cast<size_t>(given) * kRecordSize);
    call.current = index ? *index : -1;
    // Must come after the table is copied and before the script runs, because the script may
    // delete the first record or change its cache path.
    call.folder = CacheFolder(call);
    // The page size arrives packed, width in the low 32 bits and height in the high 32 bits:
    // 0x00000129000000D2 is 210 by 297.
    const int width = static_cast<int>(pageSize & 0xFFFFFFFF), height = static_cast<int>(pageSize >> 32);
    StandinLog(LogName().c_str(),
               L"%s count=%d index=%d capacity=%u page=%dx%d margins=%d,%d,%d,%d reserved=%s module=%s kind=%u "
               L"resources=%s help=%s",
               entry, given, call.current, capacity, width, height, margins ? margins[0] : 0, margins ? margins[1] : 0,
               margins ? margins[2] : 0, margins ? margins[3] : 0, reserved ? L"set" : L"null",
               module ? module->name : L"(null)", module ? module->kind : 0, resources ? L"set" : L"null",
               help ? L"set" : L"null");
    ApplyScript(call);
    const INT_PTR answer = DialogBoxParamW(g_module, MAKEINTRESOURCEW(IDD_WATERMARKS), page, DialogProc,
                                           reinterpret_cast<LPARAM>(&call));
    // A dialog that could not be created does not return IDOK either, so it also ends in a null
    // answer.
    if (answer != IDOK || call.answerNull) {
        StandinLog(LogName().c_str(), L"%s -> null", entry);
        return nullptr;
    }
    // The block's size and the reported count are set independently, so a script can make them
    // disagree with each other and with the table.
    const long long records = call.blockRecords >= 0 ? call.blockRecords : Records(call);
    // Room for at least one record is reserved, so an emptied table still yields a real block and
    // not null, which stands for no result.
    const SIZE_T bytes = static_cast<SIZE_T>(records > 0 ? records : 1) * kRecordSize;
    // GHND makes the block movable and zero-filled. It is returned locked and no handle is kept,
    // so unlocking and freeing it falls to the caller.
    HGLOBAL handle = GlobalAlloc(GHND, bytes);
    BYTE* block = handle ? static_cast<BYTE*>(GlobalLock(handle)) : nullptr;
    if (block == nullptr) {
        if (handle) GlobalFree(handle);
        return nullptr;
    }
    // Copies the smaller of the two sizes. With three marks and "records 5", the last two records
    // stay zero; with "records 2", the third mark is dropped.
    std::memcpy(block, call.table.data(), std::min<size_t>(bytes, call.table.size()));
    for (int i : call.unterminated)
        if (i >= 0 && static_cast<size_t>(i + 1) * kRecordSize <= bytes) {
            // Done after the copy so that it overwrites the real texts, and only for records that
            // lie wholly inside the block.
            BYTE* record = block + static_cast<size_t>(i) * kRecordSize;
            for (size_t offset : {kName, kPicture, kCache})
                for (size_t c = 0; c < (offset == kName ? kNameChars : kPathChars); ++c)
                    Put<wchar_t>(record, offset + c * sizeof(wchar_t), L'W');
        }
    const long long reported = call.reportedCount >= 0 ? call.reportedCount : Records(call);
    if (count) *count = static_cast<INT32>(reported);
    if (index) *index = static_cast<INT16>(call.current);
    StandinLog(LogName().c_str(), L"%s -> count=%lld index=%d records=%lld", entry, reported, call.current, records);
    return block;
}

}  // namespace

extern "C" {

// Differs from the other export only in the entry name, which selects the script section and
// labels the log lines.
BYTE* WINAPI PreWatermarkDialog(HWND page, HMODULE resources, BYTE* table, INT32* count, INT16* index, WORD capacity,
                                ULONGLONG pageSize, INT32* margins, void* reserved, ModuleRecord* module, HelpBlock* help) {
    return Run(L"PreWatermarkDialog", page, resources, table, count, index, capacity, pageSize, margins, reserved, module,
               help);
}

BYTE* WINAPI PreWaterAddDeleteDlg(HWND page, HMODULE resources, BYTE* table, INT32* count, INT16* index, WORD capacity,
                                  ULONGLONG pageSize, INT32* margins, void* reserved, ModuleRecord* module,
                                  HelpBlock* help) {
    return Run(L"PreWaterAddDeleteDlg", page, resources, table, count, index, capacity, pageSize, margins, reserved,
               module, help);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Runs while the library loads, before an export can be called, so the handle is ready for the
    // dialog and the log.
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

}  // extern "C"
