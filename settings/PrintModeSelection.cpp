// Print-mode selection steps that the table look-ups rely on: ink and
// option bits from the current print mode's variant.
#include "Data.h"

namespace {

constexpr DWORD kMediaTypeField = 0x800000;  // DM_ICMMETHOD in dmFields

// Block field offsets of the variant's option block by colour mode: 0 the
// second block (120), 2 the third (184), any other the first (56).
int BlockOffset(int colorMode) { return colorMode == 0 ? 120 : colorMode == 2 ? 184 : 56; }

}  // namespace

// The option block word at offset (0, 2 or 4) of the current variant.
int CData::VariantBlockWord(int offset) {
    const int variant = CurrentVariantIndex();
    switch (BlockOffset(GetPriv340()) + offset) {
        case 56: return FieldOf(&CCfgDat::GetDat8Field56, variant);
        case 58: return FieldOf(&CCfgDat::GetDat8Field58, variant);
        case 60: return FieldOf(&CCfgDat::GetDat8Field60, variant);
        case 120: return FieldOf(&CCfgDat::GetDat8Field120, variant);
        case 122: return FieldOf(&CCfgDat::GetDat8Field122, variant);
        case 124: return FieldOf(&CCfgDat::GetDat8Field124, variant);
        case 184: return FieldOf(&CCfgDat::GetDat8Field184, variant);
        case 186: return FieldOf(&CCfgDat::GetDat8Field186, variant);
        case 188: return FieldOf(&CCfgDat::GetDat8Field188, variant);
        default: return 0;
    }
}

void CData::ApplyIcmDefaults() {
    if (GetPriv344() == 1) {
        SetICMMethod(2);
        SetICMIntent(2);
    } else if (GetFields() & kMediaTypeField) {
        SetICMMethod(3);
    }
    int mediaId = 0;
    if (GetDat6Field0(GetMediaTypeIndex(), &mediaId)) SetMediaType(static_cast<DWORD>(mediaId));
}

void CData::ApplyPrintModeInkBits() {
    const DWORD flags = static_cast<DWORD>(FieldOf(&CCfgDat::GetDat8Field20, CurrentVariantIndex()));
    if (flags & 16) SetPrivFlags428(2, 1);
    if (flags & 32) SetPrivFlags428(2, 0);
    if (flags & 64) SetPrivFlags428(1, 1);
    if (flags & 128) SetPrivFlags428(1, 0);
}

void CData::ApplyInkOptionFlags(int kind) {
    const int w1 = VariantBlockWord(2);
    const int w2 = VariantBlockWord(4);
    int g = 0, f = 0;
    if (kind == 2) {
        g = TestPrivFlags428(1) ? 1 : 2;
        f = TestPrivFlags428(2) ? 1 : 2;
    } else if (kind == 1) {
        g = w1 == 3 ? 2 : w1 == 0 ? 1 : 0;
        f = w2 == 2 ? 2 : w2 == 0 ? 1 : 0;
    }
    auto both = [&](DWORD bit, int on) {
        SetPrivFlags428(bit, on);
        SetPrivFlags432(bit, on);
    };
    if (w1 == 1 || g == 1) both(1, 1);
    if (w1 == 2 || g == 2) both(1, 0);
    if (w2 == 1 || w2 == 4 || f == 1) both(2, 1);
    if (w2 == 3 || w2 == 5 || f == 2) both(2, 0);
}

void CData::ApplyPrintModeFlag4(int) {
    const int word = VariantBlockWord(0);
    if (word == 1) SetPrivFlags428(4, 1);
    if (word == 2) SetPrivFlags428(4, 0);
}

void CData::ApplyDuplexRecord(const BYTE* options) {
    if (options == nullptr) return;
    const WORD word = ReadAt<WORD>(options, 12);
    if (word == 1) SetPrivFlags428(8, 1);
    if (word == 2) SetPrivFlags428(8, 0);
}

// These come with the print-mode selection; until then there is no
// options record and nothing is applied.
int CData::GetPrintModeOptions(BYTE*) { return 0; }
void CData::ApplyPrintModeOptions() {}
