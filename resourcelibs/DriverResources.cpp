/*
 * Opens up to three resource libraries for one printer and loads display strings from them by
 * number. Each wrapper asks the driver data file, through a path rule, where its library lies. The
 * string getters turn a setting value into a string id, mostly through a constant table, and load
 * that id into the caller's buffer. An unknown value or a library that did not open gives length
 * 0. The control classes are registered once the language library is open and must be unregistered
 * before it is released.
 */
#include "DriverResources.h"

#include <winspool.h>

#include <new>

#include "base/StringHelpers.h"
#include "controls/ControlLibrary.h"
#include "modeldata/Flnx.h"

namespace {

#if defined(_WIN64)
constexpr DriverFileId kFileCommonRes = 55;
#else
constexpr DriverFileId kFileCommonRes = 54;
#endif

// Every name is loaded into at most this many characters, its terminator
// included.
constexpr int kNameChars = MAX_PATH;

int LanguagePath(CFlnx& flnx, HANDLE, wchar_t* out) { return flnx.GetUIResModulePath(out, MAX_PATH); }

// Falls back to the language library's path when the data file yields none for this id. Both
// objects then open the same file, each with its own load.
int CommonPath(CFlnx& flnx, HANDLE printer, wchar_t* out) {
    if (flnx.GetDriverFilePath(printer, out, MAX_PATH, kFileCommonRes)) return 1;
    return LanguagePath(flnx, printer, out);
}

int PrintTicketPath(CFlnx& flnx, HANDLE printer, wchar_t* out) {
    if (flnx.GetUIResPTModulePath(out)) return 1;
    return LanguagePath(flnx, printer, out);
}

struct NameRow {
    int value;
    UINT id;
};
constexpr NameRow kCollateNames[] = {{-1, 1}, {1, 2}, {0, 3}};
// The ids do not follow the order of the values: 2 gives string 7 and 3 gives string 6. An id
// therefore cannot be computed from the value.
constexpr NameRow kDuplexNames[] = {{-1, 4}, {1, 5}, {2, 7}, {3, 6}};
constexpr NameRow kColorManagementNames[] = {{-1, 8}, {1, 9}, {2, 11}, {3, 10}};
constexpr NameRow kOrientationNames[] = {{-1, 15}, {1, 16}, {2, 17}, {3, 18}, {4, 19}};
constexpr NameRow kOutputColorNames[] = {{-1, 20}, {1, 32}, {2, 21}, {3, 41}};
constexpr NameRow kRenderingIntentNames[] = {{-1, 23}, {1, 27}, {2, 26}, {3, 25}, {4, 24}};
constexpr NameRow kBorderlessNames[] = {{-1, 28}, {1, 29}, {2, 30}};
constexpr NameRow kDestinationProfileNames[] = {{-1, 133}, {1, 134}, {0, 135}};

// Quality levels -1 to -3 of the PrintTicket library, whatever the label set.
constexpr UINT kQualityLevelNames[] = {33, 34, 35};
constexpr int kLabelSets = 5;
// Per label set: level 1, levels 2 and 3 (user-interface library), level -4
// (PrintTicket library).
constexpr UINT kQualityLabels[kLabelSets][3] = {
    {1700, 1710, 36}, {1701, 1700, 37}, {1702, 1712, 38}, {1703, 1713, 39}, {1704, 1714, 40}};

// The caller's size bounds the load too: a smaller buffer is never overrun.
int Load(const CRes* res, UINT id, wchar_t* buffer, int size) {
    // LoadStringW takes a size of 0 as a request for a pointer to the resource itself and would
    // write that pointer into the buffer, so such sizes stop here.
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = 0;
    if (res == nullptr || res->GetModule() == nullptr) return 0;
    return LoadStringW(res->GetModule(), id, buffer, size < kNameChars ? size : kNameChars);
}

// Duplex value 3 loads string 6. Value 4 is in no row, so the buffer is emptied and the result is
// 0, the same answer as for a library that did not open.
template <size_t N>
int Lookup(const CRes* res, const NameRow (&rows)[N], int value, wchar_t* buffer, int size) {
    for (const NameRow& row : rows)
        if (row.value == value) return Load(res, row.id, buffer, size);
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}

void RegisterControls(HMODULE module) {
#if defined(_WIN64)
    DriverControls::RegisterInkMeterClasses(module);
#else
    (void)module;  // the 32-bit library carries no controls
#endif
}

void UnregisterControls(HMODULE module) {
#if defined(_WIN64)
    DriverControls::UnregisterInkMeterClasses(module);
#else
    (void)module;
#endif
}

}  // namespace

CRes::~CRes() {
    if (m_pszPath) GlobalFree(m_pszPath);
    m_pszPath = nullptr;
}

// Can be called again: the old module goes first, and the path block is allocated once and reused.
// A null path changes nothing, while a failed allocation leaves no module.
void CRes::Open(const wchar_t* path) {
    if (path == nullptr) return;
    m_module.reset();
    if (m_pszPath == nullptr) m_pszPath = static_cast<wchar_t*>(GlobalAlloc(GPTR, kNameChars * sizeof(wchar_t)));
    if (m_pszPath == nullptr) return;
    SafeCopyW(m_pszPath, kNameChars, path);
    m_module.reset(LoadLibraryExW(m_pszPath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

void CRes::OpenFor(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer, PathRule rule) {
    if (printerName == nullptr || modelName == nullptr) return;
    PrinterOwner own;
    // Only a handle opened here goes into own; a handle passed in stays the caller's. own is
    // declared before flnx, so it outlives the object that was given the handle.
    if (printer == nullptr) {
        if (!OpenPrinterW(const_cast<wchar_t*>(printerName), own.put(), nullptr)) return;
        printer = own.get();
    }
    CFlnx flnx;
    wchar_t path[MAX_PATH] = {};
    if (flnx.Init(printerName, modelName, printer) && rule(flnx, printer, path) && path[0]) Open(path);
}

CVXDependLangRes::CVXDependLangRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
    OpenFor(printerName, modelName, printer, LanguagePath);
}

CVXCommonRes::CVXCommonRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
    OpenFor(printerName, modelName, printer, CommonPath);
}

CVXPrintTicketRes::CVXPrintTicketRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
    OpenFor(printerName, modelName, printer, PrintTicketPath);
}

// Each allocation may fail and leave a null pointer, and an object that exists may still hold no
// module. Users have to test both.
CVXResControl::CVXResControl(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer)
    : m_pDependLangRes(new (std::nothrow) CVXDependLangRes(printerName, modelName, printer)),
      m_pCommonRes(new (std::nothrow) CVXCommonRes(printerName, modelName, printer)),
      m_pPrintTicketRes(new (std::nothrow) CVXPrintTicketRes(printerName, modelName, printer)) {}

CVXResControl::~CVXResControl() {
    delete m_pDependLangRes;
    m_pDependLangRes = nullptr;
    delete m_pCommonRes;
    m_pCommonRes = nullptr;
    delete m_pPrintTicketRes;
    m_pPrintTicketRes = nullptr;
}

// CVXResControl is the first base of CVXRes and so is destroyed last: this destructor still finds
// the language library object alive and can unregister the classes with its module. Another base
// order would leave the pointer dangling here.
CCustomCtrl::~CCustomCtrl() {
    if (m_pCustomCtrlRes && m_pCustomCtrlRes->GetModule()) UnregisterControls(m_pCustomCtrlRes->GetModule());
}

CVXRes::CVXRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer)
    : CVXResControl(printerName, modelName, printer) {
    // Without both objects the feature pointers stay null, no class is registered, and the
    // destructor of CCustomCtrl has nothing to undo.
    if (m_pDependLangRes == nullptr || m_pCommonRes == nullptr) return;
    m_pPropDlgRes = m_pDependLangRes;
    m_pCustomCtrlRes = m_pDependLangRes;
    m_pUiktxRes = m_pCommonRes;
    m_nUiktxValue = 0;
    m_pStampMarkRes = m_pDependLangRes;
    m_pHelpStringRes = m_pDependLangRes;
    if (m_pDependLangRes->GetModule()) RegisterControls(m_pDependLangRes->GetModule());
}

HMODULE CVXRes::GetDependLangModule() const { return m_pDependLangRes ? m_pDependLangRes->GetModule() : nullptr; }
HMODULE CVXRes::GetCommonModule() const { return m_pCommonRes ? m_pCommonRes->GetModule() : nullptr; }
HMODULE CVXRes::GetPrintTicketModule() const {
    return m_pPrintTicketRes ? m_pPrintTicketRes->GetModule() : nullptr;
}

int CVXRes::GetCollateString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kCollateNames, value, buffer, size);
}
int CVXRes::GetDuplexString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kDuplexNames, value, buffer, size);
}
int CVXRes::GetColorManagementString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kColorManagementNames, value, buffer, size);
}
int CVXRes::GetOrientationString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kOrientationNames, value, buffer, size);
}
int CVXRes::GetOutputColorString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kOutputColorNames, value, buffer, size);
}
int CVXRes::GetRenderingIntentString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kRenderingIntentNames, value, buffer, size);
}
int CVXRes::GetBorderlessString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kBorderlessNames, value, buffer, size);
}
int CVXRes::GetDestinationProfileString(int value, wchar_t* buffer, int size) {
    return Lookup(m_pPrintTicketRes, kDestinationProfileNames, value, buffer, size);
}

// Level -2 takes index 1, string 34, under any label set. With label set 1, level 1 loads 1701 and
// levels 2 and 3 load 1700, both from the language library, while -4 loads 37 from the PrintTicket
// library. Level 0 gives an empty text.
int CVXRes::GetOutputQualityString(int value, int labelSet, wchar_t* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (m_pPrintTicketRes == nullptr) return 0;
    if (value >= -3 && value <= -1) return Load(m_pPrintTicketRes, kQualityLevelNames[-value - 1], buffer, size);
    if (labelSet < 0 || labelSet >= kLabelSets) return 0;
    if (value == -4) return Load(m_pPrintTicketRes, kQualityLabels[labelSet][2], buffer, size);
    if (value < 1 || value > 3 || m_pCommonRes == nullptr) return 0;
    return Load(m_pDependLangRes, kQualityLabels[labelSet][value == 1 ? 0 : 1], buffer, size);
}

int CVXRes::GetPrintTicketString(UINT id, wchar_t* buffer, int size) { return Load(m_pPrintTicketRes, id, buffer, size); }

int CVXRes::GetLanguageString(UINT id, wchar_t* buffer, int size) {
    if (GetCommonModule() == nullptr) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return Load(m_pDependLangRes, id, buffer, size);
}
