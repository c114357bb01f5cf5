// Binding a settings object to a PIC_ instance and exchanging its DEVMODE
// record in the wide and the ANSI layout.
#include "DataWrapperForPic.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "PicInternal.h"
#include "base/StringHelpers.h"
#include "base/TextBuffers.h"
#include "driverentry/PrinterInterface.h"
#include "modeldata/ResourceStrings.h"
#include "settings/Data.h"

namespace {

// Public-part layout of the two record forms.
constexpr size_t kAnsiPublicSize = sizeof(DEVMODEA);
// Both name fields are handled at this length: 32 bytes in the ANSI record, 32 characters or 64
// bytes in the wide one. That difference is what moves the later offsets apart, 32 against 64 for
// the first block and 102 against 166 for the second.
constexpr size_t kNameBytes = CCHDEVICENAME;
constexpr size_t kAnsiFirstBlock = 32;   // dmSpecVersion .. dmCollate
constexpr size_t kWideFirstBlock = 64;
// The block runs exactly up to the form name in both layouts: 32 + 38 = 70 and 64 + 38 = 102.
constexpr size_t kFirstBlockSize = 38;
constexpr size_t kAnsiFormName = 70;
constexpr size_t kWideFormName = 102;
constexpr size_t kAnsiSecondBlock = 102;  // dmLogPixels .. dmPanningHeight
constexpr size_t kWideSecondBlock = 166;
// This block ends the public part in both layouts: 102 + 54 = 156 and 166 + 54 = 220.
constexpr size_t kSecondBlockSize = 54;
static_assert(kAnsiPublicSize == 156 && offsetof(DEVMODEA, dmSpecVersion) == kAnsiFirstBlock &&
              offsetof(DEVMODEA, dmFormName) == kAnsiFormName && offsetof(DEVMODEA, dmLogPixels) == kAnsiSecondBlock &&
              offsetof(DEVMODEW, dmSpecVersion) == kWideFirstBlock && offsetof(DEVMODEW, dmFormName) == kWideFormName &&
              offsetof(DEVMODEW, dmLogPixels) == kWideSecondBlock);

// A record's header: up to and with its dmDriverExtra.
constexpr size_t kWideHeader = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
// The ANSI header takes 40 bytes and the wide one 72; a smaller dmSize does not even cover
// dmDriverExtra.
constexpr size_t kAnsiHeader = offsetof(DEVMODEA, dmDriverExtra) + sizeof(WORD);

// The registry-backed value that holds the option of bit 128 at byte 460.
constexpr RegValueId kOptionBit128Value = 266;

// An ANSI name of at most 32 bytes, terminated or not, as at most 32 wide
// characters.
int AnsiNameToWide(const char* name, wchar_t* out) {
    // The extra zero byte terminates a name that fills all 32 bytes, so the converter does not run
    // on into the next field.
    char bounded[kNameBytes + 1] = {};
    std::memcpy(bounded, name, kNameBytes);
    wchar_t* wide = AnsiToWideAlloc(bounded);
    if (wide == nullptr) return kPicReadFailed;
    // No terminator is written, so out must hold 32 characters that the caller has already zeroed.
    for (size_t i = 0; i < kNameBytes && wide[i] != 0; ++i) out[i] = wide[i];
    GlobalFree(wide);
    return kPicOk;
}

// Counterpart of AnsiNameToWide. The cut counts ANSI bytes, not characters, and a result of 32
// bytes or more fills the field without a terminator. Here too out must be zeroed beforehand.
int WideNameToAnsi(const wchar_t* name, char* out) {
    wchar_t bounded[kNameBytes + 1] = {};
    std::memcpy(bounded, name, kNameBytes * sizeof(wchar_t));
    char* ansi = WideToAnsiAlloc(bounded);
    if (ansi == nullptr) return kPicReadFailed;
    for (size_t i = 0; i < kNameBytes && ansi[i] != 0; ++i) out[i] = ansi[i];
    GlobalFree(ansi);
    return kPicOk;
}

}  // namespace

// Converts the two names and copies the blocks between them unchanged, since those fields have the
// same form in both layouts. A failed name conversion leaves wide partly filled, so its contents
// count only on kPicOk.
int AnsiToWideDevMode(const DEVMODEA* ansi, BYTE* wide) {
    if (ansi == nullptr || wide == nullptr) return kPicNotAllowed;
    const auto* from = reinterpret_cast<const BYTE*>(ansi);
    // The name conversions write only the characters they find and rely on this for the
    // terminators and the rest of each field.
    std::memset(wide, 0, kPublicDevModeSize);
    PIC_TRY(AnsiNameToWide(reinterpret_cast<const char*>(ansi->dmDeviceName), reinterpret_cast<wchar_t*>(wide)));
    std::memcpy(wide + kWideFirstBlock, from + kAnsiFirstBlock, kFirstBlockSize);
    PIC_TRY(AnsiNameToWide(reinterpret_cast<const char*>(ansi->dmFormName),
                           reinterpret_cast<wchar_t*>(wide + kWideFormName)));
    std::memcpy(wide + kWideSecondBlock, from + kAnsiSecondBlock, kSecondBlockSize);
    // The first block brought along the ANSI record's dmSize, so the wide size has to be set after
    // that copy.
    reinterpret_cast<DEVMODEW*>(wide)->dmSize = kPublicDevModeSize;
    // The private bytes are read from offset 156 whatever the source's dmSize says, so the source
    // needs a full public part. SetDevModeA brings its caller's record into that form with
    // OverlayDeclared first.
    if (ansi->dmDriverExtra != 0) std::memcpy(wide + kPublicDevModeSize, from + kAnsiPublicSize, ansi->dmDriverExtra);
    return kPicOk;
}

// Mirror of AnsiToWideDevMode with the same preconditions: a full 220-byte public part in the
// source, and dmDriverExtra private bytes directly behind it.
int WideToAnsiDevMode(const DEVMODEW* wide, BYTE* ansi) {
    if (wide == nullptr || ansi == nullptr) return kPicNotAllowed;
    const auto* from = reinterpret_cast<const BYTE*>(wide);
    std::memset(ansi, 0, kAnsiPublicSize);
    PIC_TRY(WideNameToAnsi(wide->dmDeviceName, reinterpret_cast<char*>(ansi)));
    std::memcpy(ansi + kAnsiFirstBlock, from + kWideFirstBlock, kFirstBlockSize);
    PIC_TRY(WideNameToAnsi(wide->dmFormName, reinterpret_cast<char*>(ansi + kAnsiFormName)));
    std::memcpy(ansi + kAnsiSecondBlock, from + kWideSecondBlock, kSecondBlockSize);
    // Replaces the wide size that came with the first block.
    reinterpret_cast<DEVMODEA*>(ansi)->dmSize = kAnsiPublicSize;
    if (wide->dmDriverExtra != 0) std::memcpy(ansi + kAnsiPublicSize, from + kPublicDevModeSize, wide->dmDriverExtra);
    return kPicOk;
}

// The null pointers are the unbound state that Attach requires; nothing is acquired until then.
CDataWrapperForPic::CDataWrapperForPic()
    : m_pSettings(nullptr),
      m_pResources(nullptr),
      m_hPrinter(nullptr),
      m_pDevMode(nullptr),
      m_bScanAll(0),
      m_nScanColor(0),
      m_nScanMedia(0),
      m_nEntryColor(0),
      m_nEntryMedia(0),
      m_dwScanSourceBit(0),
      m_bTextMode(0),
      m_nWantedValue(0),
      m_nFoundTextId(-1),
      m_cbDevMode(0) {}

CDataWrapperForPic::~CDataWrapperForPic() { Detach(); }

// ------------------------------------------------------------ binding

int CDataWrapperForPic::Attach(const DEVMODEW* wide, const DEVMODEA* ansi, HANDLE printer, bool applyDefaults) {
    if ((wide != nullptr && ansi != nullptr) || (printer == nullptr && wide == nullptr && ansi == nullptr))
        return kPicNotAllowed;
    // A bound wrapper must be detached first. A failed Attach can leave behind what it had already
    // made, so Detach is also needed before another try.
    if (m_pSettings != nullptr || m_pResources != nullptr || m_pDevMode != nullptr) return kPicNoDefault;
    return PicGuarded([&] {
        m_hPrinter = printer;
        if (wide != nullptr || ansi != nullptr) {
            // The size is counted in the wide layout for either form: an ANSI record with 1000
            // private bytes takes 156 + 1000 bytes at the caller but 220 + 1000 = 1220 here.
            const size_t size = kPublicDevModeSize + (wide != nullptr ? wide->dmDriverExtra : ansi->dmDriverExtra);
            // The settings object uses its record in place as the driver's
            // whole record, so a shorter copy still gets that many bytes.
            m_cbDevMode = std::max(size, kDevModeSize);
            // The parentheses zero the array, so bytes beyond the copied record are defined when
            // the settings object uses them.
            m_pDevMode = new (std::nothrow) BYTE[m_cbDevMode]();
            if (m_pDevMode == nullptr) return kPicNoMemory;
            if (wide != nullptr)
                std::memcpy(m_pDevMode, wide, size);
            else
                PIC_TRY(AnsiToWideDevMode(ansi, m_pDevMode));
        }
        // With neither record given, m_pDevMode is null here and the settings object has to supply
        // the record itself.
        m_pSettings = NewPrinterData(reinterpret_cast<DEVMODEW*>(m_pDevMode), printer, nullptr, nullptr);
        if (m_pSettings == nullptr) return kPicNoMemory;
        if (applyDefaults) {
            // Read before the reset and applied again after it, so that taking the model's
            // defaults does not change this option.
            const bool option = m_pSettings->TestJobOptions(dmflags::job::kPreview) != 0;
            const wchar_t* model = m_pSettings->GetModelNamePtr();
            if (model == nullptr) return kPicReadFailed;
            // The reset works from a local copy rather than from the pointer handed out by the
            // object it is changing. The extra element keeps a name of full length terminated.
            wchar_t name[kModelNameChars + 1] = {};
            SafeCopyNW(name, kModelNameChars + 1, model, kModelNameChars);
            if (!m_pSettings->ResetToDefaults(name)) return kPicReadFailed;
            PIC_TRY(ApplyOptionBit128(option));
        }
        // Needed only for a binding made from the printer alone.
        if (m_pDevMode == nullptr) PIC_TRY(RevalidateDevMode());
        // A failure here fails the whole Attach although the settings object is already held;
        // Detach releases it.
        return LoadResourceModule();
    });
}

// Works on a partly built binding and can be repeated, since each pointer is nulled after its
// release. m_hPrinter is neither closed nor cleared, and ConvertAndMerge relies on it still being
// there.
int CDataWrapperForPic::Detach() {
    delete m_pResources;
    m_pResources = nullptr;
    // The settings object uses m_pDevMode in place, so it must go before that array is freed.
    if (m_pSettings != nullptr) DeletePrinterData(m_pSettings);
    m_pSettings = nullptr;
    delete[] m_pDevMode;
    m_pDevMode = nullptr;
    m_cbDevMode = 0;
    return kPicOk;
}

int CDataWrapperForPic::LoadResourceModule() {
    // Only a loaded module counts as a repeat. An object left without a module by a failed load is
    // used again, so the load can be retried.
    if (m_pResources != nullptr && m_pResources->m_module) return kPicNoDefault;
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (m_pResources == nullptr) {
        m_pResources = new (std::nothrow) CDriverUIResource();
        if (m_pResources == nullptr) return kPicNoMemory;
    }
    wchar_t path[MAX_PATH + 1] = {};
    if (!m_pSettings->FlnxGetPath(path, MAX_PATH + 1)) return kPicReadFailed;
    // Loaded as a data file, the module serves for its resources only and none of its code runs.
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) return kPicNoResources;
    m_pResources->m_module.reset(module);
    return kPicOk;
}

// The wrapper keeps ownership. Detach and a successful SetDevModeW or SetDevModeA release the
// module, so a handle fetched earlier must not be used after them.
HMODULE CDataWrapperForPic::ResourceModule() const { return m_pResources != nullptr ? m_pResources->m_module.get() : nullptr; }

// ------------------------------------------------------------ DEVMODE exchange

namespace {

// The bytes of the settings object's record that its header claims, never
// more than the record holds.
DWORD RecordBytes(const DEVMODEW* whole, size_t capacity) {
    const size_t claimed = kPublicDevModeSize + whole->dmDriverExtra;
    // A header claiming 1500 private bytes in a record of 1220 bytes gives min(1720, 1220) = 1220.
    return static_cast<DWORD>(std::min(claimed, capacity));
}

}  // namespace

// Hands out a pointer to the settings object's record, not a copy, so it must not be kept across a
// rebuild. The capacity is m_cbDevMode when the wrapper made the record, and kDevModeSize
// otherwise.
int CDataWrapperForPic::CurrentRecord(const DEVMODEW** whole, DWORD* bytes) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    *whole = reinterpret_cast<const DEVMODEW*>(m_pSettings->GetWholeDevMode());
    if (*whole == nullptr) return kPicReadFailed;
    *bytes = RecordBytes(*whole, m_pDevMode != nullptr ? m_cbDevMode : kDevModeSize);
    return kPicOk;
}

// The incoming value of size is not read. The buffer must already hold as many bytes as a call
// without a buffer reports.
int CDataWrapperForPic::GetDevModeW(DEVMODEW* buffer, DWORD* size) {
    const DEVMODEW* whole = nullptr;
    DWORD bytes = 0;
    PIC_TRY(CurrentRecord(&whole, &bytes));
    if (size == nullptr) return kPicNotAllowed;
    *size = bytes;
    if (buffer != nullptr) std::memcpy(buffer, whole, bytes);
    return kPicOk;
}

// Only the public part changes size between the layouts, so a wide record of 1220 bytes is
// reported as 156 + 1220 - 220 = 1156. As in GetDevModeW, the buffer must hold that many.
int CDataWrapperForPic::GetDevModeA(DEVMODEA* buffer, DWORD* size) {
    const DEVMODEW* whole = nullptr;
    DWORD bytes = 0;
    PIC_TRY(CurrentRecord(&whole, &bytes));
    if (size == nullptr) return kPicNotAllowed;
    *size = static_cast<DWORD>(kAnsiPublicSize) + bytes - kPublicDevModeSize;
    if (buffer == nullptr) return kPicOk;
    return PicGuarded([&] {
        // The private part goes as far as the record holds.
        std::vector<BYTE> bounded(reinterpret_cast<const BYTE*>(whole), reinterpret_cast<const BYTE*>(whole) + bytes);
        // WideToAnsiDevMode trusts dmDriverExtra for its copy length, so the copy's field is set
        // to what was really taken; the settings' own record stays unchanged.
        reinterpret_cast<DEVMODEW*>(bounded.data())->dmDriverExtra = static_cast<WORD>(bytes - kPublicDevModeSize);
        return WideToAnsiDevMode(reinterpret_cast<const DEVMODEW*>(bounded.data()), reinterpret_cast<BYTE*>(buffer));
    });
}

int CDataWrapperForPic::CheckDevMode(const DEVMODEW* wide, const DEVMODEA* ansi, bool compareNames) {
    // Equal answers mean both records or none, and either is refused.
    if ((wide != nullptr) == (ansi != nullptr)) return kPicNotAllowed;
    // A record shorter than its own header declares nothing to take.
    if (wide != nullptr ? wide->dmSize < kWideHeader : ansi->dmSize < kAnsiHeader) return kPicNotAllowed;
    DWORD size = 0;
    // Besides giving the size to compare with, this returns early when there are no settings or no
    // record, which the next lines depend on.
    PIC_TRY(GetDevModeW(nullptr, &size));
    const DEVMODEW* current = reinterpret_cast<const DEVMODEW*>(m_pSettings->GetWholeDevMode());
    const WORD version = wide != nullptr ? wide->dmDriverVersion : ansi->dmDriverVersion;
    const DWORD extra = wide != nullptr ? wide->dmDriverExtra : ansi->dmDriverExtra;
    // The private part is equally long in both layouts, so an ANSI record is measured against the
    // wide size too: with a current size of 1220, dmDriverExtra must be 1000 in either form.
    if (version != current->dmDriverVersion || extra + kPublicDevModeSize != size) return kPicNotAllowed;
    if (!compareNames) return kPicOk;
    wchar_t given[kNameBytes] = {};
    if (wide != nullptr)
        std::memcpy(given, wide->dmDeviceName, sizeof given);
    else
        PIC_TRY(AnsiNameToWide(reinterpret_cast<const char*>(ansi->dmDeviceName), given));
    for (size_t i = 0; i < kNameBytes; ++i) {
        // The comparison ends where the shorter name ends, so "AB" matches "ABC" and an empty name
        // matches any device.
        if (given[i] == 0 || current->dmDeviceName[i] == 0) break;
        if (given[i] != current->dmDeviceName[i]) return kPicNotAllowed;
    }
    return kPicOk;
}

// The caller's record (already checked, in the wide layout) merged into a
// fresh settings object with the printer's defaults, then the wrapper
// rebuilt over the merged result.
int CDataWrapperForPic::ConvertAndMerge(const BYTE* wide) {
    Detach();
    // With no record passed, Attach needs a printer; a wrapper that was bound to a record alone
    // gets kPicNotAllowed here.
    PIC_TRY(Attach(nullptr, nullptr, m_hPrinter, false));
    // ValidateDevMode is given no length, so the buffer has at least the driver's whole record
    // size, zero-filled past the caller's bytes.
    std::vector<BYTE> work(std::max<size_t>(kDevModeSize, kPublicDevModeSize +
                                                              reinterpret_cast<const DEVMODEW*>(wide)->dmDriverExtra));
    std::memcpy(work.data(), wide, kPublicDevModeSize + reinterpret_cast<const DEVMODEW*>(wide)->dmDriverExtra);
    if (!m_pSettings->ValidateDevMode(work.data(), m_pSettings->GetPrinterHandle())) return kPicNoMemory;
    return kPicOk;
}

// Reads the merged record out of the temporary settings object and binds the wrapper to it, so
// that m_pDevMode again holds the wrapper's own copy. The first call asks for the size, the second
// fills the buffer. Attach copies the record, so the local vector may end with this method.
int CDataWrapperForPic::ReattachWith(bool ansi) {
    DWORD size = 0;
    PIC_TRY(ansi ? GetDevModeA(nullptr, &size) : GetDevModeW(nullptr, &size));
    std::vector<BYTE> merged(size);
    PIC_TRY(ansi ? GetDevModeA(reinterpret_cast<DEVMODEA*>(merged.data()), &size)
                 : GetDevModeW(reinterpret_cast<DEVMODEW*>(merged.data()), &size));
    const HANDLE printer = m_hPrinter;
    Detach();
    return ansi ? Attach(nullptr, reinterpret_cast<const DEVMODEA*>(merged.data()), printer, false)
                : Attach(reinterpret_cast<const DEVMODEW*>(merged.data()), nullptr, printer, false);
}

namespace {

// A caller's record in the layout's own form, laid over the settings' own
// record (own): the public bytes its dmSize declares, at most the
// layout's, then its dmDriverExtra private bytes, which follow at dmSize;
// public fields the record does not reach stay the settings' own. Nothing
// past what the header declares is read; a record shorter than its header
// is refused.
template <class DevMode>
int OverlayDeclared(const DevMode* record, size_t publicSize, std::vector<BYTE>& own) {
    const size_t declared = record->dmSize;
    if (declared < offsetof(DevMode, dmDriverExtra) + sizeof(WORD) || own.size() < publicSize) return kPicNotAllowed;
    const auto* from = reinterpret_cast<const BYTE*>(record);
    // Must come before the copies, as it makes room for them. It also takes on the caller's
    // private length, which CheckDevMode later compares with the current one.
    own.resize(publicSize + record->dmDriverExtra, 0);
    // For a wide record with dmSize 188, bytes 0 to 187 come from the record and 188 to 219 stay
    // the settings' own; the private bytes move from offset 188 to 220. With dmSize 300, the first
    // 220 bytes are taken, 80 are skipped and the private bytes are read from 300.
    std::memcpy(own.data(), from, std::min(declared, publicSize));
    std::memcpy(own.data() + publicSize, from + declared, record->dmDriverExtra);
    // The copy overwrote this field with the caller's dmSize, which no longer fits the completed
    // public part.
    reinterpret_cast<DevMode*>(own.data())->dmSize = static_cast<WORD>(publicSize);
    return kPicOk;
}

}  // namespace

// The settings rebuilt over the caller's record (in the wide layout,
// checked). The ones held so far stay until the new ones stand: any
// failure on the way, an exception included, gives them back, so the
// wrapper is never left without settings.
int CDataWrapperForPic::RebuildWith(const BYTE* wide, bool ansi) {
    struct Held {
        CData* settings;
        CDriverUIResource* resources;
        BYTE* devMode;
        size_t bytes;
    };
    // Emptying the members makes the wrapper look unbound, so Attach accepts it and the Detach
    // calls during the rebuild cannot destroy the held objects.
    const Held held{std::exchange(m_pSettings, nullptr), std::exchange(m_pResources, nullptr),
                    std::exchange(m_pDevMode, nullptr), std::exchange(m_cbDevMode, 0)};
    auto giveBack = [&] {
        // Whatever the failed attempt built is released first; otherwise the assignments below
        // would leak it.
        Detach();
        m_pSettings = held.settings;
        m_pResources = held.resources;
        m_pDevMode = held.devMode;
        m_cbDevMode = held.bytes;
    };
    int result = kPicOtherFailure;
    try {
        result = ConvertAndMerge(wide);
        if (result == kPicOk) result = ReattachWith(ansi);
    } catch (...) {
        giveBack();
        // The held state is back by now; the exception goes on to the PicGuarded call in
        // SetDevModeW or SetDevModeA.
        throw;
    }
    if (result != kPicOk) {
        giveBack();
        return result;
    }
    delete held.resources;
    // Same order as in Detach: the old settings go before the record they use.
    if (held.settings != nullptr) DeletePrinterData(held.settings);
    delete[] held.devMode;
    return kPicOk;
}

// Lays the caller's record over a copy of the current one, checks the result and only then
// rebuilds. Until RebuildWith the wrapper's members are untouched, so a refused record changes
// nothing.
int CDataWrapperForPic::SetDevModeW(const DEVMODEW* record, bool compareNames) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (record == nullptr) return kPicNotAllowed;
    return PicGuarded([&] {
        DWORD size = 0;
        PIC_TRY(GetDevModeW(nullptr, &size));
        std::vector<BYTE> copy(size);
        PIC_TRY(GetDevModeW(reinterpret_cast<DEVMODEW*>(copy.data()), &size));
        PIC_TRY(OverlayDeclared(record, kPublicDevModeSize, copy));
        // Checked after the overlay, when dmSize is already the full public size; version, private
        // length and device name are still the caller's wherever its record reached them.
        PIC_TRY(CheckDevMode(reinterpret_cast<const DEVMODEW*>(copy.data()), nullptr, compareNames));
        return RebuildWith(copy.data(), false);
    });
}

// Overlay and check run in the ANSI layout, because the caller's dmSize and offsets refer to it.
// Only the checked result is converted, as RebuildWith takes the wide form.
int CDataWrapperForPic::SetDevModeA(const DEVMODEA* record, bool compareNames) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (record == nullptr) return kPicNotAllowed;
    return PicGuarded([&] {
        DWORD size = 0;
        PIC_TRY(GetDevModeA(nullptr, &size));
        std::vector<BYTE> copy(size);
        PIC_TRY(GetDevModeA(reinterpret_cast<DEVMODEA*>(copy.data()), &size));
        PIC_TRY(OverlayDeclared(record, kAnsiPublicSize, copy));
        const auto* ansi = reinterpret_cast<const DEVMODEA*>(copy.data());
        PIC_TRY(CheckDevMode(nullptr, ansi, compareNames));
        std::vector<BYTE> wide(kPublicDevModeSize + ansi->dmDriverExtra);
        PIC_TRY(AnsiToWideDevMode(ansi, wide.data()));
        return RebuildWith(wide.data(), true);
    });
}

int CDataWrapperForPic::RevalidateDevMode() {
    if (m_pSettings == nullptr) return kPicNoSettings;
    return PicGuarded([&] {
        DWORD size = 0;
        PIC_TRY(GetDevModeW(nullptr, &size));
        // ValidateDevMode gets a copy, not the settings object's own record, and again at least
        // the driver's whole record size.
        std::vector<BYTE> copy(std::max<size_t>(size, kDevModeSize));
        PIC_TRY(GetDevModeW(reinterpret_cast<DEVMODEW*>(copy.data()), &size));
        return m_pSettings->ValidateDevMode(copy.data(), m_pSettings->GetPrinterHandle()) ? kPicOk : kPicNoMemory;
    });
}

// ------------------------------------------------------------ names and ids

int CDataWrapperForPic::GetModelNameW(std::wstring& name) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    const wchar_t* model = m_pSettings->GetModelNamePtr();
    if (model == nullptr) return kPicReadFailed;
    return PicGuarded([&] {
        // The length is bounded because a name of kModelNameChars characters need not be followed
        // by a terminator.
        size_t length = 0;
        while (length < kModelNameChars && model[length] != 0) ++length;
        name.assign(model, length);
        return kPicOk;
    });
}

int CDataWrapperForPic::GetModelNameA(std::string& name) {
    return PicGuarded([&] {
        std::wstring wide;
        PIC_TRY(GetModelNameW(wide));
        const int result = AssignWideToAnsi(name, wide.c_str());
        // The string helper has its own failure code, which must not reach callers as an interface
        // result.
        return result == kStringConversionFailed ? kPicReadFailed : result;
    });
}

// Packs the key bytes chosen by the mask into value, the lowest chosen index in the lowest byte.
// With mask 0x0A, key[1] = 0x12 and key[3] = 0x34, it ORs in 0x3412. Bits already in value stay,
// so the caller clears it first.
int CDataWrapperForPic::GetSettingsId(int* value) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (value == nullptr) return kPicNotAllowed;
    int mask = 0;
    m_pSettings->GetModelVariantMask(&mask);
    // An empty mask is a success that leaves value as it was.
    if (mask == 0) return kPicOk;
    int variant = 0;
    if (!m_pSettings->GetModelOwnVariant(&variant)) return kPicReadFailed;
    BYTE key[kModelKeySize] = {};
    if (!m_pSettings->GetModelKey(variant & 0xFFFF, key)) return kPicReadFailed;
    unsigned placed = 0;
    // Stops after four bytes, all that an int holds; further mask bits are ignored.
    for (unsigned i = 0; i < kModelKeySize && placed < 4; ++i) {
        if ((static_cast<unsigned>(mask) & (1u << i)) == 0) continue;
        *value = static_cast<int>(static_cast<unsigned>(*value) | (static_cast<unsigned>(key[i]) << (8 * placed)));
        ++placed;
    }
    return kPicOk;
}

// The registry value is written as 0 for either state of on; the state itself goes into the job
// options. Attach uses this to restore the option after a reset.
int CDataWrapperForPic::ApplyOptionBit128(bool on) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    const DWORD cleared = 0;
    m_pSettings->RegWritePortValue(kOptionBit128Value, &cleared, sizeof cleared, 0);
    m_pSettings->ChangeJobOptions(dmflags::job::kPreview, on ? 1 : 0);
    return kPicOk;
}
