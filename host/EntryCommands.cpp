/*
 * Three console commands that call an installed printer driver through its own exports and print
 * what it answers. Each builds a Session, which loads the driver library and opens the printer,
 * and returns 1 if that fails. The first command lists the capabilities, the second passes records
 * of other layouts through conversion and merging and compares the results with the driver's
 * default, and the third runs the driver's upgrade entry between two snapshots of registry, files
 * and stored record. Records are handled as raw byte vectors, so the public size of 220 bytes and
 * the offsets behind it matter throughout.
 */
#include "EntryCommands.h"

#include <shlobj.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "DriverLibrary.h"
#include "modeldata/DevModeFields.h"

namespace {

// DeviceCapabilities answers -1 for a query that failed or is not supported; held in a DWORD that
// is 0xFFFFFFFF.
constexpr DWORD kNone = static_cast<DWORD>(-1);

// The driver library and an open handle of the printer for one command.
class Session {
public:
    // The printer is opened only after the library has loaded, so a handle that is not null stands
    // for both and ok() needs to test nothing else. A failure is printed here, and the callers
    // just return.
    Session(const wchar_t* command, const wchar_t* printerName) : m_command(command), m_name(printerName) {
        std::wstring error;
        if (!LoadDriverLibrary(printerName, m_exports, error)) {
            fwprintf(stderr, L"%ls: %ls\n", command, error.c_str());
            return;
        }
        if (!OpenPrinterW(m_name.data(), &m_printer, nullptr)) {
            fwprintf(stderr, L"%ls: cannot open printer \"%ls\" (error %lu)\n", command, printerName, GetLastError());
            return;
        }
        wprintf(L"%ls: driver library %ls\n", command, m_exports.path.c_str());
    }
    ~Session() {
        // Runs before the members are destroyed, so the driver library is still held while the
        // handle is closed.
        if (m_printer != nullptr) ClosePrinter(m_printer);
    }
    bool ok() const { return m_printer != nullptr; }
    const DriverExports& driver() const { return m_exports; }
    HANDLE printer() const { return m_printer; }
    std::wstring& name() { return m_name; }
    const wchar_t* command() const { return m_command; }

    DWORD Ask(WORD index, void* output, DEVMODEW* record = nullptr) const {
        return m_exports.capabilities(m_printer, m_name.data(), index, output, record);
    }
    // A list answered with no buffer for its count, then into a buffer.
    template <class T>
    std::vector<T> List(WORD index, size_t perEntry, DEVMODEW* record = nullptr) const {
        // perEntry is the number of T in one entry, not a number of bytes: a paper size is two
        // ints, so three papers need a vector of six.
        const DWORD count = Ask(index, nullptr, record);
        // No answer and an empty list both come back as an empty vector.
        if (count == kNone || count == 0) return {};
        std::vector<T> values(count * perEntry);
        // A count that differs from the first answer means the buffer cannot be relied on to match
        // it, so the whole list is dropped.
        if (Ask(index, values.data(), record) != count) return {};
        return values;
    }
    std::vector<std::wstring> Names(WORD index, size_t slot) const {
        std::vector<wchar_t> slots = List<wchar_t>(index, slot);
        std::vector<std::wstring> names;
        // Names lie in slots of fixed width, and one that fills its slot has no terminator, hence
        // the bounded length. With 24 characters a slot, the second name starts at index 24.
        for (size_t i = 0; i + slot <= slots.size(); i += slot) names.emplace_back(slots.data() + i, wcsnlen(slots.data() + i, slot));
        return names;
    }
    // The driver's default record (CDM_DRIVER_DEFAULT), asked as the
    // spooler asks: the size first, then the record.
    std::vector<BYTE> DefaultRecord(bool show) {
        LONG count = 0;
        // With no buffer the call is meant to fail and leave the needed size in count. TRUE, or a
        // size that is not positive, gives an empty record further down.
        BOOL sized = m_exports.convert(m_name.data(), nullptr, nullptr, &count, kDriverDefaultDevMode);
        // Read at once, before printing can change it.
        const DWORD error = GetLastError();
        if (show) wprintf(L"%ls: driver default, no buffer: %ls, error %lu, %ld bytes needed\n", m_command,
                          sized ? L"TRUE" : L"FALSE", error, count);
        if (sized || count <= 0) return {};
        std::vector<BYTE> record(static_cast<size_t>(count));
        // count goes in as the size of the buffer just made from it.
        if (!m_exports.convert(m_name.data(), nullptr, reinterpret_cast<DEVMODEW*>(record.data()), &count,
                               kDriverDefaultDevMode))
            return {};
        return record;
    }

private:
    const wchar_t* m_command;
    // The exports take the name through a pointer that is not const, so the const methods above
    // need it mutable to pass it on.
    mutable std::wstring m_name;
    DriverExports m_exports;
    HANDLE m_printer = nullptr;
};

std::wstring Join(const std::vector<std::wstring>& parts, const wchar_t* separator = L", ") {
    std::wstring text;
    // The separator goes in front of every part except the first, so there is none at the end.
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? separator : L"") + parts[i];
    return text;
}

template <class T>
std::wstring Numbers(const std::vector<T>& values) {
    std::vector<std::wstring> parts;
    for (const T& v : values) parts.push_back(std::to_wstring(v));
    return Join(parts, L" ");
}

std::wstring Extent(DWORD packed) {
    // The low word is the width and the high word the length. 0x0B9A0834 gives 2100 x 2970, which
    // is A4.
    return std::to_wstring(LOWORD(packed)) + L" x " + std::to_wstring(HIWORD(packed)) + L" (0.1 mm)";
}

std::wstring Answer(DWORD value) { return value == kNone ? L"-1 (not answered)" : std::to_wstring(value); }

// Listed from the lowest bit to the highest, which sets the order of the names in the output. A
// bit that has no row here is left out of the text.
const struct {
    DWORD bit;
    const wchar_t* name;
} kFieldBits[] = {
    {DM_ORIENTATION, L"orientation"}, {DM_PAPERSIZE, L"paper size"}, {DM_PAPERLENGTH, L"paper length"},
    {DM_PAPERWIDTH, L"paper width"}, {DM_SCALE, L"scale"}, {DM_COPIES, L"copies"},
    {DM_DEFAULTSOURCE, L"default source"}, {DM_PRINTQUALITY, L"print quality"}, {DM_COLOR, L"colour"},
    {DM_DUPLEX, L"duplex"}, {DM_YRESOLUTION, L"y resolution"}, {DM_TTOPTION, L"TrueType option"},
    {DM_COLLATE, L"collate"}, {DM_FORMNAME, L"form name"}, {DM_ICMMETHOD, L"ICM method"},
    {DM_ICMINTENT, L"ICM intent"}, {DM_MEDIATYPE, L"media type"}, {DM_DITHERTYPE, L"dither type"},
};

std::wstring FieldNames(DWORD fields) {
    std::vector<std::wstring> names;
    // For 0x3 the result is "orientation, paper size".
    for (const auto& f : kFieldBits)
        if (fields & f.bit) names.push_back(f.name);
    return Join(names);
}

// ------------------------------------------------------------ record fields

// One named field of the driver's record, from the record's field table.
struct NamedField {
    // The member as written in the field table, perhaps with a path in front; FieldName cuts that
    // off.
    const char* name;
    size_t offset;
    size_t size;
    // Set for arrays of WCHAR, which are printed as quoted strings instead of numbers or bytes.
    bool text;
    bool isSigned;
};

template <class T>
constexpr bool kScalar = std::is_integral_v<T> && sizeof(T) <= 4;

// Turns one entry of the field table into one row. A field is text when its type equals a WCHAR
// array of the same size: 64 bytes are compared with WCHAR[32]. For arrays the sign is that of the
// element type.
#define QZ_HOST_FIELD(name, offset, type, member, meaning)                                         \
    NamedField{#member, offset, sizeof(type), std::is_same_v<type, WCHAR[sizeof(type) / 2]>,       \
               std::is_signed_v<std::remove_all_extents_t<type>>},
const NamedField kAllFields[] = {QZ_DEVMODE_FIELDS(QZ_HOST_FIELD)};
#undef QZ_HOST_FIELD

// Scalars and texts; blocks only where no smaller field lies inside them.
std::vector<NamedField> ShownFields() {
    std::vector<NamedField> shown;
    for (const NamedField& f : kAllFields) {
        const bool scalar = f.size <= 4 && !f.text;
        // A 16-byte block at offset 100 is covered by a 2-byte field at 104, as 104 to 106 lies
        // within 100 to 116, and is left out so its bytes are not reported twice. The size has to
        // be strictly smaller; otherwise two fields over the same range would remove each other.
        bool covers = false;
        for (const NamedField& g : kAllFields)
            if (&g != &f && g.offset >= f.offset && g.offset + g.size <= f.offset + f.size && g.size < f.size)
                covers = true;
        if (scalar || f.text || !covers) shown.push_back(f);
    }
    return shown;
}

std::wstring FieldName(const NamedField& f) {
    // Keeps what follows the first dot, so "a.b" becomes "b".
    const char* dot = strchr(f.name, '.');
    std::string name = dot ? dot + 1 : f.name;
    std::wstring wide(name.begin(), name.end());
    // From byte 220 on the field belongs to the driver's private part, so its offset is added to
    // help find it.
    return f.offset >= 220 ? wide + L" (byte " + std::to_wstring(f.offset) + L")" : wide;
}

std::wstring FieldValue(const NamedField& f, const BYTE* record) {
    if (f.text) {
        // One character more than the 64 bytes copied at most, so a text that fills its field
        // still ends in a zero.
        wchar_t text[33] = {};
        std::memcpy(text, record + f.offset, f.size < 64 ? f.size : 64);
        return L"\"" + std::wstring(text) + L"\"";
    }
    if (f.size <= 4) {
        long long value = 0;
        if (f.size == 1) value = f.isSigned ? static_cast<signed char>(record[f.offset]) : record[f.offset];
        else if (f.size == 2) {
            WORD w;
            // Copied out instead of read through a pointer, since the record is a plain byte
            // buffer.
            std::memcpy(&w, record + f.offset, 2);
            value = f.isSigned ? static_cast<short>(w) : w;
        } else {
            DWORD d;
            std::memcpy(&d, record + f.offset, 4);
            value = f.isSigned ? static_cast<int>(d) : d;
        }
        wchar_t text[32];
        // Unsigned values above 255 are also shown in hexadecimal: 256 prints as "256 (0x100)",
        // 255 as "255". The shorter format ignores the second argument.
        swprintf(text, 32, value > 255 && !f.isSigned ? L"%lld (0x%llX)" : L"%lld", value, value);
        return text;
    }
    std::wstring bytes;
    // Blocks show their first 16 bytes; dots mark that more follow.
    for (size_t i = 0; i < f.size && i < 16; ++i) {
        wchar_t hex[4];
        swprintf(hex, 4, L"%02X", record[f.offset + i]);
        bytes += (i ? L" " : L"") + std::wstring(hex);
    }
    return bytes + (f.size > 16 ? L" ..." : L"");
}

// The named fields within limit bytes of both records that differ.
void ShowChanges(const wchar_t* command, const std::vector<BYTE>& before, const std::vector<BYTE>& after,
                 size_t limit) {
    int changes = 0;
    for (const NamedField& f : ShownFields()) {
        // A field has to end within the limit and within both records. With a limit of 188, a
        // 4-byte field at offset 186 ends at 190 and is skipped, so a short record is not read
        // past its end.
        if (f.offset + f.size > limit || f.offset + f.size > before.size() || f.offset + f.size > after.size())
            continue;
        if (std::memcmp(before.data() + f.offset, after.data() + f.offset, f.size) == 0) continue;
        wprintf(L"%ls:     %ls: %ls -> %ls\n", command, FieldName(f).c_str(), FieldValue(f, before.data()).c_str(),
                FieldValue(f, after.data()).c_str());
        ++changes;
    }
    if (changes == 0) wprintf(L"%ls:     no field changed\n", command);
}

}  // namespace

// ------------------------------------------------------------ caps

int ShowCapabilities(const wchar_t* printerName) {
    // Once the session stands the command returns 0, even if the driver leaves queries unanswered;
    // those show up in the printed text.
    Session s(L"caps", printerName);
    if (!s.ok()) return 1;
    const DWORD fields = s.Ask(DC_FIELDS, nullptr);
    wprintf(L"caps: fields 0x%08lX: %ls\n", fields, FieldNames(fields).c_str());

    const std::vector<WORD> papers = s.List<WORD>(DC_PAPERS, 1);
    // A paper size is a POINT, read here as two ints.
    const std::vector<int> sizes = s.List<int>(DC_PAPERSIZE, 2);
    const std::vector<std::wstring> paperNames = s.Names(DC_PAPERNAMES, 64);
    wprintf(L"caps: papers of the current source: %zu\n", papers.size());
    // The three lists are asked for separately and may differ in length, so the code list leads
    // and the others are checked by index. Paper 3 takes its size from entries 6 and 7; a missing
    // name prints as empty and a missing size as 0.
    for (size_t i = 0; i < papers.size(); ++i)
        wprintf(L"caps:   paper %u \"%ls\" %d x %d (0.1 mm)\n", papers[i],
                i < paperNames.size() ? paperNames[i].c_str() : L"", 2 * i + 1 < sizes.size() ? sizes[2 * i] : 0,
                2 * i + 1 < sizes.size() ? sizes[2 * i + 1] : 0);

    const std::vector<WORD> bins = s.List<WORD>(DC_BINS, 1);
    // Bin names have slots of 24 characters, paper and media names slots of 64. A wrong width
    // would shift every name after the first.
    const std::vector<std::wstring> binNames = s.Names(DC_BINNAMES, 24);
    wprintf(L"caps: bins: %zu\n", bins.size());
    for (size_t i = 0; i < bins.size(); ++i)
        wprintf(L"caps:   bin %u \"%ls\"\n", bins[i], i < binNames.size() ? binNames[i].c_str() : L"");

    const std::vector<DWORD> media = s.List<DWORD>(DC_MEDIATYPES, 1);
    const std::vector<std::wstring> mediaNames = s.Names(DC_MEDIATYPENAMES, 64);
    wprintf(L"caps: media: %zu\n", media.size());
    for (size_t i = 0; i < media.size(); ++i)
        wprintf(L"caps:   media %lu \"%ls\"\n", media[i], i < mediaNames.size() ? mediaNames[i].c_str() : L"");

    wprintf(L"caps: resolutions: %ls\n", Answer(s.Ask(DC_ENUMRESOLUTIONS, nullptr)).c_str());
    wprintf(L"caps: minimum extent %ls\n", Extent(s.Ask(DC_MINEXTENT, nullptr)).c_str());
    wprintf(L"caps: maximum extent %ls\n", Extent(s.Ask(DC_MAXEXTENT, nullptr)).c_str());
    wprintf(L"caps: copies up to %ls\n", Answer(s.Ask(DC_COPIES, nullptr)).c_str());
    wprintf(L"caps: duplex %ls, collate %ls, colour device %ls\n", Answer(s.Ask(DC_DUPLEX, nullptr)).c_str(),
            Answer(s.Ask(DC_COLLATE, nullptr)).c_str(), Answer(s.Ask(DC_COLORDEVICE, nullptr)).c_str());
    wprintf(L"caps: landscape orientation %ls degrees, bin adjust %ls, EMF compliant %ls, TrueType %ls, staple %ls\n",
            Answer(s.Ask(DC_ORIENTATION, nullptr)).c_str(), Answer(s.Ask(DC_BINADJUST, nullptr)).c_str(),
            Answer(s.Ask(DC_EMF_COMPLIANT, nullptr)).c_str(), Answer(s.Ask(DC_TRUETYPE, nullptr)).c_str(),
            Answer(s.Ask(DC_STAPLE, nullptr)).c_str());
    wprintf(L"caps: record size %ls + %ls, spec version 0x%lX, driver version 0x%lX\n",
            Answer(s.Ask(DC_SIZE, nullptr)).c_str(), Answer(s.Ask(DC_EXTRA, nullptr)).c_str(),
            s.Ask(DC_VERSION, nullptr), s.Ask(DC_DRIVER, nullptr));
    // Zeroed before each of the three text queries, so one that is not answered prints as empty
    // instead of repeating the text before it.
    wchar_t text[64] = {};
    s.Ask(DC_PERSONALITY, text);
    wprintf(L"caps: personality \"%ls\"\n", text);
    std::memset(text, 0, sizeof text);
    s.Ask(DC_MEDIAREADY, text);
    wprintf(L"caps: paper loaded \"%ls\"\n", text);
    std::memset(text, 0, sizeof text);
    // The query runs while the arguments are worked out, and the text is read only once wprintf
    // itself runs, so the line shows what this query wrote.
    wprintf(L"caps: file dependencies %ls \"%ls\"\n", Answer(s.Ask(DC_FILEDEPENDENCIES, text)).c_str(), text);
    return 0;
}

// ------------------------------------------------------------ convert

namespace {

// What the print subsystem learns from a caller's record without a property
// sheet: the capabilities and job attributes of the record merged.
struct MergedView {
    std::vector<WORD> papers;
    DWORD maxExtent = 0;
    DWORD fields = 0;
    JobAttributes2 job{};
    BOOL jobResult = FALSE;
};

// Asks the same questions with or without a record. The view taken with null is the baseline that
// the merged views are compared with.
MergedView ViewThrough(Session& s, DEVMODEW* record) {
    MergedView v;
    v.papers = s.List<WORD>(DC_PAPERS, 1, record);
    v.maxExtent = s.Ask(DC_MAXEXTENT, nullptr, record);
    v.fields = s.Ask(DC_FIELDS, nullptr, record);
    // The job query is given the driver's default record where the caller has none, while the
    // capability queries above take the null as it is. The vector has to live until that call
    // returns.
    std::vector<BYTE> fallback = s.DefaultRecord(false);
    // The level 2 has to match the JobAttributes2 structure that receives the answer.
    v.jobResult = s.driver().jobAttributes(s.printer(),
                                           record ? record : reinterpret_cast<DEVMODEW*>(fallback.data()), 2,
                                           reinterpret_cast<BYTE*>(&v.job));
    return v;
}

void ShowMerged(const wchar_t* how, const MergedView& plain, const MergedView& merged) {
    wprintf(L"convert:   %ls\n", how);
    // Compares the finished texts, so a value is called unchanged when it would print the same.
    // Otherwise both are shown with an arrow between them.
    auto line = [](const wchar_t* what, const std::wstring& before, const std::wstring& after) {
        wprintf(L"convert:     %ls: %ls%ls%ls\n", what, before.c_str(), before == after ? L" (unchanged)" : L" -> ",
                before == after ? L"" : after.c_str());
    };
    line(L"papers", Numbers(plain.papers), merged.papers.empty() ? L"-1 (not answered)" : Numbers(merged.papers));
    // A merged answer of -1 is caught before Extent, which would split it into 65535 x 65535.
    line(L"maximum extent", Extent(plain.maxExtent), merged.maxExtent == kNone ? L"-1" : Extent(merged.maxExtent));
    line(L"fields", std::to_wstring(plain.fields), merged.fields == kNone ? L"-1" : std::to_wstring(merged.fields));
    line(L"job copies", std::to_wstring(plain.job.common.dwJobNumberOfCopies), std::to_wstring(merged.job.common.dwJobNumberOfCopies));
    line(L"page order", plain.job.common.dwJobPageOrderFlags ? L"reverse" : L"normal",
         merged.job.common.dwJobPageOrderFlags ? L"reverse" : L"normal");
}

// A record of another driver as an application keeps it: 220 public bytes
// and private bytes of its own.
std::vector<BYTE> ForeignRecord() {
    // The private bytes keep the 0xAB pattern while the public 220 are cleared. ShowConversions
    // later compares the private part with a copy to see whether the driver wrote into it.
    std::vector<BYTE> bytes(220 + 64, 0xAB);
    std::memset(bytes.data(), 0, 220);
    auto* r = reinterpret_cast<DEVMODEW*>(bytes.data());
    wcscpy(r->dmDeviceName, L"Another Vendor Printer");
    r->dmSpecVersion = 0x401;
    r->dmDriverVersion = 0x0600;
    // These two sizes have to add up to the buffer made above, 284 bytes, because a reader finds
    // the private part by dmSize.
    r->dmSize = 220;
    r->dmDriverExtra = 64;
    // A member counts only if its bit is set here, so this mask and the six values below have to
    // be changed together.
    r->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX | DM_COLOR;
    r->dmOrientation = DMORIENT_LANDSCAPE;
    r->dmPaperSize = DMPAPER_LEGAL;
    r->dmCopies = 2;
    // 256 is DMBIN_USER, where the bin numbers that drivers define for themselves begin.
    r->dmDefaultSource = 256;
    r->dmDuplex = DMDUP_VERTICAL;
    r->dmColor = DMCOLOR_MONOCHROME;
    return bytes;
}

// An old application's record of this driver: the driver default cut to
// the public size, followed by the same private part.
std::vector<BYTE> OldSizeRecord(const std::vector<BYTE>& current, WORD size, short copies) {
    // For a size of 188 this makes 984 bytes, for 156 it makes 952.
    std::vector<BYTE> bytes(size + 796u);
    std::memcpy(bytes.data(), current.data(), size);
    // The private part moves from byte 220 of the current record to directly behind the shortened
    // public part. The current record must therefore hold at least 220 + 796 = 1016 bytes.
    std::memcpy(bytes.data() + size, current.data() + 220, 796);
    auto* r = reinterpret_cast<DEVMODEW*>(bytes.data());
    r->dmSize = size;
    r->dmSpecVersion = size == 188 ? 0x320 : 0x300;
    // Replaces the mask copied from the default, so the record asks for copies and orientation and
    // nothing else.
    r->dmFields = DM_COPIES | DM_ORIENTATION;
    r->dmCopies = copies;
    r->dmOrientation = DMORIENT_LANDSCAPE;
    return bytes;
}

}  // namespace

int ShowConversions(const wchar_t* printerName) {
    Session s(L"convert", printerName);
    if (!s.ok()) return 1;
    const std::vector<BYTE> current = s.DefaultRecord(true);
    if (current.empty()) {
        fwprintf(stderr, L"convert: no driver default (error %lu)\n", GetLastError());
        return 1;
    }
    wprintf(L"convert: driver default: %zu bytes, its fields against an empty record:\n", current.size());
    // Compared with zeros, the default record lists its public fields that are not zero; the limit
    // of 220 keeps the private part out.
    ShowChanges(L"convert", std::vector<BYTE>(current.size(), 0), current, 220);

    const MergedView plain = ViewThrough(s, nullptr);
    std::vector<BYTE> foreign = ForeignRecord();
    // Copied before the driver sees the record, to be compared after both the conversion and the
    // merge.
    const std::vector<BYTE> foreignPrivate(foreign.begin() + 220, foreign.end());
    wprintf(L"convert: a foreign application's record (driver version 0x600, 220 + 64 private bytes), asking for %ls\n",
            FieldNames(reinterpret_cast<DEVMODEW*>(foreign.data())->dmFields).c_str());
    // Starts as the driver default, so "unchanged" below means that the output bytes are the same
    // as before the call.
    std::vector<BYTE> out = current;
    LONG count = static_cast<LONG>(out.size());
    // Cleared first, so the error printed afterwards is not left over from an earlier call.
    SetLastError(0);
    BOOL converted = s.driver().convert(s.name().data(), reinterpret_cast<DEVMODEW*>(foreign.data()),
                                        reinterpret_cast<DEVMODEW*>(out.data()), &count, kConvertDevMode);
    wprintf(L"convert:   CDM_CONVERT into the driver default: %ls, error %lu, output %ls\n",
            converted ? L"TRUE" : L"FALSE", GetLastError(), out == current ? L"unchanged" : L"changed");
    ShowMerged(L"merged by DrvDeviceCapabilities and DrvQueryJobAttributes:", plain,
               ViewThrough(s, reinterpret_cast<DEVMODEW*>(foreign.data())));
    wprintf(L"convert:   its private bytes %ls\n", std::equal(foreignPrivate.begin(), foreignPrivate.end(),
                                                               foreign.begin() + 220)
                                                        ? L"unchanged"
                                                        : L"changed");

    for (WORD size : {WORD(188), WORD(156)}) {
        std::vector<BYTE> old = OldSizeRecord(current, size, 4);
        wprintf(L"convert: an old-size record of this driver (dmSize %u, spec version 0x%X), asking for %ls\n", size,
                reinterpret_cast<DEVMODEW*>(old.data())->dmSpecVersion,
                FieldNames(reinterpret_cast<DEVMODEW*>(old.data())->dmFields).c_str());
        // CDM_CONVERT of the driver default into a buffer of 1016 bytes that
        // holds the old record.
        std::vector<BYTE> into(1016, 0);
        // The old record takes 984 or 952 of the 1016 bytes; the rest stays zero.
        std::memcpy(into.data(), old.data(), old.size());
        // The conversion writes into the buffer, so the comparison needs this copy.
        const std::vector<BYTE> before = into;
        count = static_cast<LONG>(into.size());
        SetLastError(0);
        // The export takes its input through a pointer that is not const, hence the cast.
        converted = s.driver().convert(s.name().data(), reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(current.data())),
                                       reinterpret_cast<DEVMODEW*>(into.data()), &count, kConvertDevMode);
        wprintf(L"convert:   CDM_CONVERT of the driver default into it: %ls, error %lu, %ld bytes; public fields:\n",
                converted ? L"TRUE" : L"FALSE", converted ? 0 : GetLastError(), count);
        // Limited to the old public size. Behind it the old record's private bytes begin, and the
        // field table's offsets assume they start at 220.
        ShowChanges(L"convert", before, into, size);
        // Uses the old record itself, which the conversion above did not touch because it worked
        // on the copy in the buffer.
        ShowMerged(L"merged by DrvDeviceCapabilities and DrvQueryJobAttributes:", plain,
                   ViewThrough(s, reinterpret_cast<DEVMODEW*>(old.data())));
    }
    return 0;
}

// ------------------------------------------------------------ upgrade

namespace {

// Every value under a key and its subkeys in one view, as "path: name = value".
void CollectValues(HKEY root, const std::wstring& path, REGSAM view, std::vector<std::wstring>& lines) {
    HKEY key = nullptr;
    // A key that is not there adds no lines, so one the upgrade creates appears as new in the
    // second snapshot.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return;
    // The key gets a line of its own, so that a key without values is seen too.
    lines.push_back(path + L"\\");
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        BYTE data[1024] = {};
        // Two bytes of the zeroed buffer are held back, because registry strings may be stored
        // without a terminator; the text then still ends within the buffer.
        DWORD nameLength = 256, size = sizeof data - 2, type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::wstring value;
        if (type == REG_DWORD) value = L"DWORD " + std::to_wstring(*reinterpret_cast<DWORD*>(data));
        else if (type == REG_SZ || type == REG_EXPAND_SZ) value = L"\"" + std::wstring(reinterpret_cast<wchar_t*>(data)) + L"\"";
        else value = std::to_wstring(size) + L" bytes of type " + std::to_wstring(type);
        lines.push_back(path + L": " + name + L" = " + value);
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // The view is passed down because every open chooses it anew; without it the subkeys could
        // come from the other view.
        CollectValues(root, path + L"\\" + name, view, lines);
    }
    RegCloseKey(key);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A folder that does not exist gives an empty list, as an empty one does.
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        // Leaves out subfolders, and with them the "." and ".." entries. The size is part of the
        // line, so a file that changes its size later counts as new.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(folder + L"\\" + found.cFileName + L" (" + std::to_wstring(found.nFileSizeLow) + L" bytes)");
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

struct PrinterState {
    std::vector<std::wstring> values64, values32, files;
    std::wstring record;
};

std::wstring StoredRecordText(HANDLE printer, const std::wstring& driver) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return L"unreadable";
    // The record lies inside the block, so everything needed from it is turned into text before
    // the block goes.
    const DEVMODEW* r = reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode;
    if (r == nullptr) return L"none";
    wchar_t text[256];
    // The name is read at byte 224, four bytes into the private part. That is done only for a
    // public size of 220 with at least 64 private bytes; otherwise the empty text stands in and
    // other layouts are not read as a name.
    const wchar_t* model = r->dmSize == 220 && r->dmDriverExtra >= 64 ? reinterpret_cast<const wchar_t*>(
                                                                          reinterpret_cast<const BYTE*>(r) + 224)
                                                                    : L"";
    // Version, private size and name must all fit. The size is tested before the name, so up to 31
    // characters are compared only in a record with room for them. Longer driver names are told
    // apart by those 31 alone.
    const bool own = r->dmDriverVersion == 0x520 && r->dmDriverExtra == 796 && wcsncmp(model, driver.c_str(), 31) == 0;
    swprintf(text, 256, L"%ls record, driver version 0x%X, %u + %u bytes, paper %d, copies %d",
             own ? L"this driver's" : L"another driver's", r->dmDriverVersion, r->dmSize, r->dmDriverExtra,
             r->dmPaperSize, r->dmCopies);
    return text;
}

PrinterState StateOf(HANDLE printer, const std::wstring& driver, const std::wstring& folder) {
    PrinterState state;
    const std::wstring tree = L"SOFTWARE\\VEXOR\\PRINTER\\" + driver;
    // The flags choose the registry view outright, so both are read whether this program is 32-bit
    // or 64-bit.
    CollectValues(HKEY_LOCAL_MACHINE, tree, KEY_WOW64_64KEY, state.values64);
    CollectValues(HKEY_LOCAL_MACHINE, tree, KEY_WOW64_32KEY, state.values32);
    state.files = FilesIn(folder);
    state.record = StoredRecordText(printer, driver);
    return state;
}

void ShowMade(const wchar_t* what, const std::vector<std::wstring>& before, const std::vector<std::wstring>& after) {
    // Marks the lines that were not there before. The value is part of the line, so one that went
    // from DWORD 1 to DWORD 2 is marked as new as well. Lines that are gone afterwards are not
    // listed.
    const std::set<std::wstring> old(before.begin(), before.end());
    wprintf(L"upgrade: %ls:\n", what);
    for (const auto& line : after) wprintf(L"upgrade:   %ls%ls\n", old.count(line) ? L"" : L"(new) ", line.c_str());
    if (after.empty()) wprintf(L"upgrade:   none\n");
}

}  // namespace

int RunUpgrade(const wchar_t* printerName) {
    Session s(L"upgrade", printerName);
    if (!s.ok()) return 1;
    DWORD needed = 0;
    GetPrinterW(s.printer(), 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterW(s.printer(), 2, block.data(), needed, &needed)) return 1;
    // Taken from the spooler, since a printer's name may differ from its driver's. The registry
    // path, the data folder and the test of the stored record are built on it.
    const std::wstring driver = reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDriverName;
    wchar_t common[MAX_PATH] = {};
    // The application data folder shared by all users; FALSE means it is not created if absent.
    SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE);
    const std::wstring folder = std::wstring(common) + L"\\VEXOR\\" + driver;

    // Has to come before the upgrade call, as this is what the later state is compared with.
    const PrinterState before = StateOf(s.printer(), driver, folder);
    DriverUpgradeInfo1 info{s.name().data(), nullptr};
    SetLastError(0);
    const BOOL result = s.driver().upgrade(1, reinterpret_cast<BYTE*>(&info));
    // The last error means something only after a failure, so a success prints 0.
    wprintf(L"upgrade: DrvUpgradePrinter level 1: %ls, error %lu\n", result ? L"TRUE" : L"FALSE",
            result ? 0 : GetLastError());
    // Taken before the level 2 call further down, so the differences shown belong to level 1.
    const PrinterState after = StateOf(s.printer(), driver, folder);
    ShowMade(L"keys and items, 64-bit view", before.values64, after.values64);
    ShowMade(L"keys and items, 32-bit view", before.values32, after.values32);
    ShowMade(L"files in the shared data folder", before.files, after.files);
    wprintf(L"upgrade: stored default record: %ls -> %ls\n", before.record.c_str(), after.record.c_str());
    SetLastError(0);
    // The same call with another level, to show how the driver answers it. Its result is printed
    // but has no part in the exit code, which follows level 1.
    const BOOL other = s.driver().upgrade(2, reinterpret_cast<BYTE*>(&info));
    wprintf(L"upgrade: DrvUpgradePrinter level 2: %ls, error %lu\n", other ? L"TRUE" : L"FALSE", GetLastError());
    return result ? 0 : 1;
}
