// CDevMode: typed access to the driver's 1016-byte DEVMODE record, one
// virtual getter and setter per field, plus its allocation and a one-level
// save and restore. The settings object derives from it.
#pragma once
#include <windows.h>
#include <cstddef>

#include "DevModeFields.h"

// Every virtual operation in virtual-table order: OP(kind, name, field).
// The kind fixes the signature and, unless it ends in X, the body; X kinds
// have rules of their own written out in DevMode.cpp.
// clang-format off
#define QZ_DEVMODE_OPERATIONS(OP) \
    OP(PUBLIC_PTR, GetPublicDevMode, Public) \
    OP(GET, GetSpecVersion, SpecVersion) \
    OP(SET, SetSpecVersion, SpecVersion) \
    OP(GET, GetDriverVersion, DriverVersion) \
    OP(SET, SetDriverVersion, DriverVersion) \
    OP(GET, GetSize, Size) \
    OP(SET, SetSize, Size) \
    OP(GET, GetDriverExtra, DriverExtra) \
    OP(SET, SetDriverExtra, DriverExtra) \
    OP(GET, GetFields, Fields) \
    OP(SET, SetFields, Fields) \
    OP(GET, GetOrientation, Orientation) \
    OP(SETX, SetOrientation, Orientation) \
    OP(GET, GetPaperSize, PaperSize) \
    OP(SET, SetPaperSize, PaperSize) \
    OP(GET, GetPaperLength, PaperLength) \
    OP(SET, SetPaperLength, PaperLength) \
    OP(GET, GetPaperWidth, PaperWidth) \
    OP(SET, SetPaperWidth, PaperWidth) \
    OP(GET, GetScale, Scale) \
    OP(SET, SetScale, Scale) \
    OP(GET, GetCopies, Copies) \
    OP(SETX, SetCopies, Copies) \
    OP(GET, GetDefaultSource, DefaultSource) \
    OP(SET, SetDefaultSource, DefaultSource) \
    OP(GET, GetPrintQuality, PrintQuality) \
    OP(SET, SetPrintQuality, PrintQuality) \
    OP(GET, GetColor, Color) \
    OP(SETX, SetColor, Color) \
    OP(GET, GetDuplex, Duplex) \
    OP(SETX, SetDuplex, Duplex) \
    OP(GET, GetYResolution, YResolution) \
    OP(SET, SetYResolution, YResolution) \
    OP(GET, GetTTOption, TTOption) \
    OP(SET, SetTTOption, TTOption) \
    OP(GET, GetCollate, Collate) \
    OP(SETX, SetCollate, Collate) \
    OP(GET, GetICMMethod, ICMMethod) \
    OP(SET, SetICMMethod, ICMMethod) \
    OP(GET, GetICMIntent, ICMIntent) \
    OP(SET, SetICMIntent, ICMIntent) \
    OP(GET, GetMediaType, MediaType) \
    OP(SET, SetMediaType, MediaType) \
    OP(GET, GetDitherType, DitherType) \
    OP(SET, SetDitherType, DitherType) \
    OP(TEXT_PTR, GetPrivPtr224, Text224) \
    OP(TEXT_SET, SetPrivString224, Text224) \
    OP(GET, GetPriv220, F220) \
    OP(SET, SetPriv220, F220) \
    OP(GET, GetPriv1014, F1014) \
    OP(SET, SetPriv1014, F1014) \
    OP(GET, GetPriv872, F872) \
    OP(SET, SetPriv872, F872) \
    OP(GET, GetPriv874, F874) \
    OP(SET, SetPriv874, F874) \
    OP(GET, GetPriv876, F876) \
    OP(SET, SetPriv876, F876) \
    OP(GET, GetPriv880, F880) \
    OP(SET, SetPriv880, F880) \
    OP(GET, GetPriv884, F884) \
    OP(SET, SetPriv884, F884) \
    OP(GET, GetPriv888, F888) \
    OP(SET, SetPriv888, F888) \
    OP(GET, GetPriv892, F892) \
    OP(SET, SetPriv892, F892) \
    OP(GET, GetPriv776, F776) \
    OP(SET, SetPriv776, F776) \
    OP(PAIR_GET, GetPriv784Pair, Pair784) \
    OP(RESOLUTION_SETX, SetPriv784Pair, Pair784) \
    OP(GET, GetPriv778, F778) \
    OP(SET, SetPriv778, F778) \
    OP(GET, GetPriv796, F796) \
    OP(SET, SetPriv796, F796) \
    OP(GET, GetPriv792, F792) \
    OP(SET, SetPriv792, F792) \
    OP(PAIR_GET, GetPriv800Pair, Pair800) \
    OP(PAIR_SET, SetPriv800Pair, Pair800) \
    OP(PAIR_GET, GetPriv808Pair, Pair808) \
    OP(PAIR_SET, SetPriv808Pair, Pair808) \
    OP(BLOCK_GET, GetPrivBlock816, Block816) \
    OP(BLOCK_SET, SetPrivBlock816, Block816) \
    OP(BLOCK_GET, GetPrivBlock832, Block832) \
    OP(BLOCK_SET, SetPrivBlock832, Block832) \
    OP(PAIR_GET, GetPriv848Pair, Pair848) \
    OP(PAIR_SET, SetPriv848Pair, Pair848) \
    OP(BLOCK_GET, GetPrivBlock856, Block856) \
    OP(BLOCK_SET, SetPrivBlock856, Block856) \
    OP(GET, GetPriv780, F780) \
    OP(SET, SetPriv780, F780) \
    OP(BLOCK_GET, GetPrivBlock904, Block904) \
    OP(BLOCK_SET, SetPrivBlock904, Block904) \
    OP(GET, GetPriv322, F322) \
    OP(SET, SetPriv322, F322) \
    OP(GET, GetPriv324, F324) \
    OP(SET, SetPriv324, F324) \
    OP(GET, GetPriv320, F320) \
    OP(SETX, SetPriv320, F320) \
    OP(BLOCK_GET, GetPrivBlock328, Block328) \
    OP(BLOCK_SET, SetPrivBlock328, Block328) \
    OP(GET, GetPriv762, F762) \
    OP(SET, SetPriv762, F762) \
    OP(PAIR_GET, GetPriv768Pair, Pair768) \
    OP(PAIR_SETX, SetPriv768Pair, Pair768) \
    OP(GET, GetPriv768, F768) \
    OP(GET, GetPriv772, F772) \
    OP(GET, GetPriv896, F896) \
    OP(SETX, SetPriv896, F896) \
    OP(GET, GetPriv900, F900) \
    OP(SET, SetPriv900, F900) \
    OP(GET, GetPriv902, F902) \
    OP(SET, SetPriv902, F902) \
    OP(GET, GetPriv944, F944) \
    OP(SETX, SetPriv944, F944) \
    OP(GET, GetPriv326, F326) \
    OP(SETX, SetPriv326, F326) \
    OP(GET, GetPriv748, F748) \
    OP(SET, SetPriv748, F748) \
    OP(GET, GetPriv476, F476) \
    OP(SET, SetPriv476, F476) \
    OP(GET, GetPriv478, F478) \
    OP(SET, SetPriv478, F478) \
    OP(GET, GetPriv760, F760) \
    OP(SET, SetPriv760, F760) \
    OP(GET, GetPriv222, F222) \
    OP(SET, SetPriv222, F222) \
    OP(GET, GetPriv328, F328) \
    OP(SET, SetPriv328, F328) \
    OP(GET, GetPriv330, F330) \
    OP(GET, GetPriv332, F332) \
    OP(GET, GetPriv334, F334) \
    OP(SET, SetPriv334, F334) \
    OP(GET, GetPriv336, F336) \
    OP(SET, SetPriv336, F336) \
    OP(GET, GetPriv340, F340) \
    OP(SET, SetPriv340, F340) \
    OP(GET, GetPriv342, F342) \
    OP(SET, SetPriv342, F342) \
    OP(GET, GetPriv428, F428) \
    OP(SET, SetPriv428, F428) \
    OP(GET, GetPriv432, F432) \
    OP(SET, SetPriv432, F432) \
    OP(GET, GetPriv436, F436) \
    OP(SET, SetPriv436, F436) \
    OP(GET, GetPriv452, F452) \
    OP(SET, SetPriv452, F452) \
    OP(GET, GetPriv736Alt, F736) \
    OP(SET, SetPriv736Alt, F736) \
    OP(TEXT_PTR, GetPrivPtr640Alt, Text640) \
    OP(BLOCK_SET, SetPrivBlock640, Text640) \
    OP(GET, GetPriv344, F344) \
    OP(SET, SetPriv344, F344) \
    OP(GET, GetPriv346, F346) \
    OP(SET, SetPriv346, F346) \
    OP(GET, GetPriv348, F348) \
    OP(GET, GetPriv350, F350) \
    OP(SET, SetPriv350, F350) \
    OP(GET, GetPriv352, F352) \
    OP(SET, SetPriv352, F352) \
    OP(GET, GetPriv356, F356) \
    OP(SET, SetPriv356, F356) \
    OP(GET, GetPriv360, F360) \
    OP(SET, SetPriv360, F360) \
    OP(GET, GetPriv364, F364) \
    OP(SET, SetPriv364, F364) \
    OP(GET, GetPriv368, F368) \
    OP(SET, SetPriv368, F368) \
    OP(GET, GetPriv370, F370) \
    OP(SET, SetPriv370, F370) \
    OP(GET, GetPriv372, F372) \
    OP(SET, SetPriv372, F372) \
    OP(GET, GetPriv374, F374) \
    OP(SET, SetPriv374, F374) \
    OP(GET, GetPriv376, F376) \
    OP(SET, SetPriv376, F376) \
    OP(GET, GetPriv378, F378) \
    OP(SET, SetPriv378, F378) \
    OP(GET, GetPriv380, F380) \
    OP(SET, SetPriv380, F380) \
    OP(GET, GetPriv382, F382) \
    OP(SET, SetPriv382, F382) \
    OP(GET, GetPriv408, F408) \
    OP(SET, SetPriv408, F408) \
    OP(GET, GetPriv384, F384) \
    OP(SET, SetPriv384, F384) \
    OP(GET, GetPriv390, F390) \
    OP(SET, SetPriv390, F390) \
    OP(GET, GetPriv392, F392) \
    OP(SET, SetPriv392, F392) \
    OP(GET, GetPriv394, F394) \
    OP(SET, SetPriv394, F394) \
    OP(GET, GetPriv386, F386) \
    OP(SET, SetPriv386, F386) \
    OP(GET, GetPriv388, F388) \
    OP(SET, SetPriv388, F388) \
    OP(GET, GetPriv396, F396) \
    OP(SET, SetPriv396, F396) \
    OP(GET, GetPriv409, F409) \
    OP(SET, SetPriv409, F409) \
    OP(GET, GetPriv410, F410) \
    OP(SET, SetPriv410, F410) \
    OP(GET, GetPriv411, F411) \
    OP(SET, SetPriv411, F411) \
    OP(GET, GetPriv412, F412) \
    OP(SET, SetPriv412, F412) \
    OP(GET, GetPriv413, F413) \
    OP(SET, SetPriv413, F413) \
    OP(GET, GetPriv414, F414) \
    OP(SET, SetPriv414, F414) \
    OP(GET, GetPriv415, F415) \
    OP(SET, SetPriv415, F415) \
    OP(GET, GetPriv416, F416) \
    OP(SET, SetPriv416, F416) \
    OP(GET, GetPriv417, F417) \
    OP(SET, SetPriv417, F417) \
    OP(GET, GetPriv418, F418) \
    OP(SET, SetPriv418, F418) \
    OP(GET, GetPriv904, F904) \
    OP(SET, SetPriv904, F904) \
    OP(GET, GetPriv906, F906) \
    OP(SET, SetPriv906, F906) \
    OP(GET, GetPriv908, F908) \
    OP(SET, SetPriv908, F908) \
    OP(GET, GetPriv932, F932) \
    OP(SET, SetPriv932, F932) \
    OP(BLOCK_GET, GetPrivBlock912, Block912) \
    OP(BLOCK_SET, SetPrivBlock912, Block912) \
    OP(WHOLE_PTR, GetWholeDevMode, Whole) \
    OP(BLOCK_SET, SetWholeDevMode, Whole) \
    OP(PUBLIC_PTR, GetDevMode, Public) \
    OP(BLOCK_SET, SetPublicDevMode, Public) \
    OP(GET, GetPriv456, F456) \
    OP(SET, SetPriv456, F456) \
    OP(GET, GetPriv460, F460) \
    OP(SET, SetPriv460, F460) \
    OP(GET, GetPriv292, F292) \
    OP(SET, SetPriv292, F292) \
    OP(GET, GetPriv468, F468) \
    OP(SET, SetPriv468, F468) \
    OP(GET, GetPriv472, F472) \
    OP(SET, SetPriv472, F472) \
    OP(OUT_GET, GetPriv928, F928) \
    OP(SET, SetPriv928, F928) \
    OP(GET, GetPriv934, F934) \
    OP(SET, SetPriv934, F934) \
    OP(GET, GetPriv936, F936) \
    OP(SET, SetPriv936, F936) \
    OP(MEMORY, AllocDevMode, Whole) \
    OP(MEMORY, FreeDevMode, Whole) \
    OP(FLAGS_SET, SetPrivFlags456, F456) \
    OP(FLAGS_TEST, TestPrivFlags456, F456) \
    OP(FLAGS_SETX, SetPrivFlags460, F460) \
    OP(FLAGS_TESTX, TestPrivFlags460, F460) \
    OP(FLAGS_SET, SetPrivFlags468, F468) \
    OP(FLAGS_TEST, TestPrivFlags468, F468) \
    OP(FLAGS_SET, SetPrivFlags472, F472) \
    OP(FLAGS_TEST, TestPrivFlags472, F472) \
    OP(FLAGS_SET, SetPrivFlags428, F428) \
    OP(FLAGS_TEST, TestPrivFlags428, F428) \
    OP(FLAGS_SET, SetPrivFlags432, F432) \
    OP(FLAGS_TEST, TestPrivFlags432, F432) \
    OP(FLAGS_SET, SetPrivFlags436, F436) \
    OP(FLAGS_TEST, TestPrivFlags436, F436) \
    OP(FLAGS_SET, SetPrivFlags368, F368) \
    OP(FLAGS_TEST, TestPrivFlags368, F368) \
    OP(FLAGS_SET, SetPrivFlags370, F370) \
    OP(FLAGS_TEST, TestPrivFlags370, F370) \
    OP(FLAGS_SET, SetPrivFlags288, F288) \
    OP(FLAGS_TEST, TestPrivFlags288, F288) \
    OP(FLAGS_SET, SetPrivFlags292, F292) \
    OP(FLAGS_TEST, TestPrivFlags292, F292) \
    OP(FLAGS_SET, SetPrivFlags896, F896) \
    OP(FLAGS_TEST, TestPrivFlags896, F896) \
    OP(FLAGS_SET, SetPrivFlags748, F748) \
    OP(FLAGS_TEST, TestPrivFlags748, F748) \
    OP(TEXT_GET, GetDeviceName, DeviceName) \
    OP(BLOCK_EQUAL, IsPrivBlock328Equal, Block328) \
    OP(BLOCK_EQUAL, IsPrivBlock904Equal, Block904) \
    OP(FLAGS_SET, SetPrivFlags884, F884) \
    OP(FLAGS_TEST, TestPrivFlags884, F884) \
    OP(GET, GetLogPixels, LogPixels) \
    OP(SET, SetLogPixels, LogPixels) \
    OP(GET, GetBitsPerPel, BitsPerPel) \
    OP(SET, SetBitsPerPel, BitsPerPel) \
    OP(GET, GetPelsWidth, PelsWidth) \
    OP(SET, SetPelsWidth, PelsWidth) \
    OP(GET, GetPelsHeight, PelsHeight) \
    OP(SET, SetPelsHeight, PelsHeight) \
    OP(GET, GetNup, Nup) \
    OP(SET, SetNup, Nup) \
    OP(GET, GetDisplayFrequency, DisplayFrequency) \
    OP(SET, SetDisplayFrequency, DisplayFrequency) \
    OP(TEXT_PTR, GetFormNamePtr, FormName) \
    OP(TEXT_SET, SetFormName, FormName) \
    OP(TEXT_GET, GetFormName, FormName) \
    OP(TEXT_SET, PutDeviceName, DeviceName) \
    OP(TEXT_SET, SetDeviceName, DeviceName) \
    OP(FLAGS_SET, SetPrivFlags908, F908) \
    OP(FLAGS_SET1, SetPrivFlags880, F880) \
    OP(FLAGS_TEST, TestPrivFlags888, F888) \
    OP(FLAGS_SET1, SetPrivFlags888, F888) \
    OP(SETX, SetPriv768, F768) \
    OP(SETX, SetPriv772, F772) \
    OP(FLAGS_TEST, TestPrivFlags944, F944) \
    OP(FLAGS_SET1, SetPrivFlags944, F944) \
    OP(GET, GetPriv808, F808) \
    OP(GET, GetPriv812, F812) \
    OP(SET, SetPriv808, F808) \
    OP(SET, SetPriv812, F812) \
    OP(GET, GetPriv848, F848) \
    OP(GET, GetPriv852, F852) \
    OP(SET, SetPriv848, F848) \
    OP(SET, SetPriv852, F852) \
    OP(FLAGS_TEST, TestPrivFlags880, F880) \
    OP(FLAGS_TEST, TestPrivFlags908, F908) \
    OP(BLOCK_GET_SIZED, GetPrivBlock304, Block304) \
    OP(BLOCK_SET_SIZED, SetPrivBlock304, Block304) \
    OP(GET, GetPriv424, F424) \
    OP(SET, SetPriv424, F424) \
    OP(FLAGS_TEST, TestPrivFlags424, F424) \
    OP(TEXT_PTR, GetPrivPtr544, Text544) \
    OP(TEXT_SET, SetPrivString544, Text544) \
    OP(TEXT_PTR, GetPrivPtr576, Text576) \
    OP(TEXT_SET, SetPrivString576, Text576) \
    OP(TEXT_PTR, GetPrivPtr608, Text608) \
    OP(TEXT_SET, SetPrivString608, Text608) \
    OP(TEXT_PTR, GetPrivPtr640, Text640) \
    OP(TEXT_SET, SetPrivString640, Text640) \
    OP(TEXT_PTR, GetPrivPtr672, Text672) \
    OP(TEXT_SET, SetPrivString672, Text672) \
    OP(TEXT_PTR, GetPrivPtr704, Text704) \
    OP(TEXT_SET, SetPrivString704, Text704) \
    OP(GET, GetPriv736, F736) \
    OP(SET, SetPriv736, F736) \
    OP(GET, GetPriv740, F740) \
    OP(SET, SetPriv740, F740) \
    OP(GET, GetPriv744, F744) \
    OP(SET, SetPriv744, F744) \
    OP(GET, GetPriv464, F464) \
    OP(SET, SetPriv464, F464) \
    OP(FLAGS_SET, SetPrivFlags464, F464) \
    OP(FLAGS_TEST, TestPrivFlags464, F464) \
    OP(BLOCK_GET, GetPrivBlock480, Block480) \
    OP(BLOCK_SET, SetPrivBlock480, Block480) \
    OP(GET, GetPriv752, F752) \
    OP(SET, SetPriv752, F752)
// clang-format on

#define QZ_DEVMODE_FIELD(f) devmode_fields::f
#define QZ_DEVMODE_VALUE(f) DevModeWide<QZ_DEVMODE_FIELD(f)::Type>

// Signature of each kind.
#define QZ_DEVMODE_SIG_GET(name, f) QZ_DEVMODE_VALUE(f) name() const
#define QZ_DEVMODE_SIG_SET(name, f) void name(QZ_DEVMODE_VALUE(f) value)
#define QZ_DEVMODE_SIG_SETX QZ_DEVMODE_SIG_SET
#define QZ_DEVMODE_SIG_FLAGS_SET(name, f) void name(DWORD bits, int on)
#define QZ_DEVMODE_SIG_FLAGS_SET1 QZ_DEVMODE_SIG_FLAGS_SET
#define QZ_DEVMODE_SIG_FLAGS_SETX QZ_DEVMODE_SIG_FLAGS_SET
#define QZ_DEVMODE_SIG_FLAGS_TEST(name, f) int name(DWORD bits) const
#define QZ_DEVMODE_SIG_FLAGS_TESTX QZ_DEVMODE_SIG_FLAGS_TEST
#define QZ_DEVMODE_SIG_TEXT_PTR(name, f) WCHAR* name() const
#define QZ_DEVMODE_SIG_TEXT_SET(name, f) void name(const WCHAR* text)
#define QZ_DEVMODE_SIG_TEXT_GET(name, f) void name(WCHAR* buffer, size_t count) const
#define QZ_DEVMODE_SIG_BLOCK_GET(name, f) void name(void* buffer) const
#define QZ_DEVMODE_SIG_BLOCK_SET(name, f) void name(const void* buffer)
#define QZ_DEVMODE_SIG_BLOCK_EQUAL(name, f) int name(const void* buffer) const
#define QZ_DEVMODE_SIG_BLOCK_GET_SIZED(name, f) int name(void* buffer, int size) const
#define QZ_DEVMODE_SIG_BLOCK_SET_SIZED(name, f) int name(const void* buffer, int size)
#define QZ_DEVMODE_SIG_PAIR_GET(name, f) void name(int* pair) const
#define QZ_DEVMODE_SIG_PAIR_SET(name, f) void name(const int* pair)
#define QZ_DEVMODE_SIG_PAIR_SETX QZ_DEVMODE_SIG_PAIR_SET
#define QZ_DEVMODE_SIG_RESOLUTION_SETX(name, f) void name(int horizontal, int vertical)
#define QZ_DEVMODE_SIG_OUT_GET(name, f) DWORD* name(DWORD* out) const
#define QZ_DEVMODE_SIG_PUBLIC_PTR(name, f) DEVMODEW* name() const
#define QZ_DEVMODE_SIG_WHOLE_PTR(name, f) DriverDevMode* name() const
#define QZ_DEVMODE_SIG_MEMORY(name, f) int name()

class CDevMode {
public:
    // Both record pointers on the caller's record, or null when the owner
    // allocates one with AllocDevMode.
    explicit CDevMode(DEVMODEW* record = nullptr);
    // Frees neither the record nor a saved copy: who owns them frees them.
    ~CDevMode() = default;
    CDevMode(const CDevMode&) = delete;
    CDevMode& operator=(const CDevMode&) = delete;

#define QZ_DEVMODE_DECLARE(kind, name, f) virtual QZ_DEVMODE_SIG_##kind(name, f);
    QZ_DEVMODE_OPERATIONS(QZ_DEVMODE_DECLARE)
#undef QZ_DEVMODE_DECLARE

    // Saves the current record and puts a copy of the given 1016 bytes in
    // its place, keeping the current model name. One level only.
    int PushDevMode(const void* record);
    // Hands the current record to out (when given) and restores the saved one.
    int PopDevMode(void* out);

protected:
    DEVMODEW* m_pDevMode;
    DriverDevMode* m_pWholeDevMode;
    DriverDevMode* m_pSavedDevMode;

private:
    template <class F>
    BYTE* At() const;
    template <class F>
    DevModeWide<typename F::Type> Read() const;
    template <class F>
    void Write(DevModeWide<typename F::Type> value);
    template <class F>
    void ChangeBits(DWORD bits, bool set);
    template <class F>
    int AnyBit(DWORD bits) const;
    template <class F>
    WCHAR* Text() const;
};

// Value written to byte 964 while print preview is on: the proof that this
// driver switched it on, not a stray bit 0x80 at byte 460.
constexpr DWORD kPreviewMarker = 0x5056574Du;
constexpr DWORD kPreviewFlag = 0x80;

// Colour-adjustment values by number 0 to 11; any other number reads 0 and
// writes nothing.
int ReadColorAdjustment(const CDevMode& record, int number);
void WriteColorAdjustment(CDevMode& record, int number, int value);

// A record that this driver made for the printer whose driver is driverName.
bool IsDriverOwnDevMode(const DEVMODEW* record, const wchar_t* driverName);
// Two of the driver's records of the same kind: same header, model name and
// private version words.
bool IsSameDevModeKind(const DEVMODEW* first, const DEVMODEW* second);
