// The pre-print status: before a job the rendering module asks what the
// printer reports; the answers are kept as per-printer items and port
// values, which other processes printing to the printer read too, and are
// folded into the job-status word of the caller's DEVMODE.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "DriverEvents.h"
#include "PrinterInterface.h"
#include "PrinterState.h"
#include "StatusLink.h"
#include "settings/Data.h"

namespace preprint = dmflags::preprint;

namespace {

// Tool kinds handed to BuildToolCommand: the first is asked for when the status-tool bit is
// folded, the second decides whether the printer can be queried at all.
constexpr WORD kToolExists = 5, kToolStatusLibrary = 6;
// Stored when the printer did not report a thing, which keeps that case apart from a real 0 or 1.
// FoldPrePrintStatus tests the ink level against it before splitting the level into its two
// halves.
constexpr DWORD kNoValue = 0xFFFFFFFF;
// Word 0 marks the image as filled, word 1 counts the positions, and the sets start at words 2 and
// 18. With ten positions each they end at words 11 and 27, so the flag and bin words 12 to 15 lie
// between them. TakeHolderNozzleData reads the holder's colour record by the same indexes, so the
// two layouts must stay in step.
constexpr size_t kImageValid = 0, kImageCount = 1, kImageFirstSet = 2, kImageSecondSet = 18;
// Byte offset of the head-check decision, a DWORD, inside the status record.
// QueryPrinterStatusItems writes it and FoldPrePrintStatus reads it back, so both depend on this
// one value.
constexpr size_t kRecordHeadCheck = 16;
constexpr BYTE kDefaultNozzleValue = 0x32;

// Word indexes of the head image.
constexpr size_t kImageFlag = 12, kImageBinA = 14, kImageBinB = 15;

// Only these two results of BuildToolCommand count as a usable tool here;
// InstallComponentForPrinter also starts its command on a 2.
bool Available(int tool) { return tool == 3 || tool == 4; }

// A missing item and a stored 0 look the same unless the caller passes another value for failed,
// as the page-position step of FoldPrePrintStatus does.
DWORD ReadItem(CData* settings, RegValueId id, DWORD failed = 0) {
    DWORD value = 0, size = sizeof value;
    return GetPrinterItem(settings, id, &value, &size) ? value : failed;
}

void WriteItem(CData* settings, RegValueId id, DWORD value) {
    SetPrinterItem(settings, id, REG_DWORD, &value, sizeof value);
}

// The holder keeps a field's data bytes without the record's length byte,
// so every byte it keeps is an entry.
bool HasNonzeroEntry(const ReplyField<std::vector<BYTE>>& field) {
    return field.present && std::any_of(field.value.begin(), field.value.end(), [](BYTE b) { return b != 0; });
}

// Three results: kNoValue when the field was not reported, 1 when it holds the wanted code, 0 when
// it holds some other code.
DWORD ByteItem(const ReplyField<BYTE>& field, BYTE one) {
    if (!field.present) return kNoValue;
    return field.value == one ? 1 : 0;
}

// Deletes the holder on each way out of QueryPrinterStatusItems, exceptions included. The state
// may be null and must be tested by the user; copying is barred because two owners would delete
// the same holder.
struct HolderOwner {
    CPrinterState* state;
    explicit HolderOwner(CData* settings) : state(NewPrinterState(settings)) {}
    ~HolderOwner() { delete state; }
    HolderOwner(const HolderOwner&) = delete;
    HolderOwner& operator=(const HolderOwner&) = delete;
};

}  // namespace

// Builds settings from a copy of the caller's record, refreshes the stored items from the printer,
// folds them into the job-status word and returns that word. The caller's record is only read. A 0
// can mean that no bit is set, but also that the settings could not be made or that something was
// thrown.
extern "C" DWORD WINAPI DRVUIGetPrePrintStatus(DEVMODEW* devMode, HANDLE printer) {
    try {
        // The settings object works on a copy: it writes into its record,
        // and the caller's may be shorter than the driver's.
        std::vector<BYTE> copy;
        // The copy is declared ahead of the settings object and so is destroyed after it, which
        // matters because that object keeps working on this memory.
        if (devMode != nullptr) {
            copy.assign(kDriverDevModeBytes, 0);
            // The length is what the caller's record claims for its public and private parts,
            // capped at the driver's own size. A shorter record leaves the rest of the copy zero;
            // a longer one is cut.
            const size_t bytes = std::min<size_t>(size_t{devMode->dmSize} + devMode->dmDriverExtra, copy.size());
            std::memcpy(copy.data(), devMode, bytes);
        }
        // A record of another driver must not name the keys the status is
        // kept in, nor bring its private fields.
        std::unique_ptr<CData> settings(
            copy.empty() ? NewPrinterData(nullptr, printer, nullptr, nullptr)
                         : NewPrinterDataForCallerRecord(reinterpret_cast<DEVMODEW*>(copy.data()), printer, nullptr));
        if (settings == nullptr) return 0;
        // The order matters: the fold looks only at stored items and port values, so folding first
        // would report the state found before the previous job.
        RefreshPrePrintItems(printer, settings.get());
        FoldPrePrintStatus(printer, settings.get());
        return settings->GetJobStatus();
    } catch (...) {
        // No C++ exception may pass through this C entry point into the caller.
        TraceEvent(L"pre-print status failed");
        return 0;
    }
}

// With a status library at hand it prepares the head image, lets QueryPrinterStatusItems fill it,
// and stores the image and the status record. Without one it only brings the BRS word and the ink
// port value to a defined state.
void RefreshPrePrintItems(HANDLE printer, CData* settings) {
    if (settings == nullptr) return;
    wchar_t command[MAX_PATH] = {};
    // Only the returned kind is of interest; the command text is not run.
    if (!Available(BuildToolCommand(command, printer, kToolStatusLibrary, nullptr, settings))) {
        DWORD word = 0;
        if (!settings->GetBrsInfo(&word)) word = 0;
        // A word with bit 31 set is left alone. Otherwise only bit 0 survives, so the 4 or 8 that
        // StoreDerivedStatusItems may have set is dropped: 5 becomes 1, and 8 becomes 0.
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kBrsInfo) && !(word & 0x80000000)) settings->SetBrsInfo(word & 1);
        if (settings->TestModelLayoutOptions(cfgflags::model_layout_options::kPortValueReset)) ResetIkInfoPortValue(settings);
        return;
    }
    DWORD image[kHeadImageWords] = {};
    BYTE record[kStatusRecordBytes] = {};
    size_t positions = 0;
    if (settings->TestModelVariantWord(cfgflags::model_variant_word::kRenderOption100)) {
        // The image holds ten positions per set, whatever the model counts.
        const size_t count = static_cast<size_t>(std::max(settings->GetVariantBitCount(), 0));
        image[kImageValid] = 1;
        image[kImageCount] = static_cast<DWORD>(std::min(count, kHeadPositions));
        // A model with doubled positions gets defaults for twice its count, within the limit of
        // ten: a count of 4 gives 8, a count of 6 gives 10 and not 12. The count word itself stays
        // undoubled.
        positions = std::min(settings->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kDoubleHeadPositions) ? 2 * count : count, kHeadPositions);
    }
    // With neither a head image to fill nor one of these model options, the printer is not asked
    // and the stored items stay as they are.
    if (image[kImageValid] == 0 && !settings->TestModelVariantWord(cfgflags::model_variant_word::kRenderOption400 | cfgflags::model_variant_word::kHeadCheck))
        return;

    DWORD size = sizeof image;
    // A stored image replaces the words prepared above. The defaults serve a printer that has no
    // stored image yet.
    if (!GetPrinterItem(settings, kRegVqHeadId, image, &size)) {
        for (size_t i = 0; i < positions; ++i) {
            image[kImageFirstSet + i] = kDefaultNozzleValue;
            if (settings->TestModelVariantWord(cfgflags::model_variant_word::kSecondSetValue)) image[kImageSecondSet + i] = kDefaultNozzleValue;
        }
        if (settings->TestModelFeatures(cfgflags::model_features::kRenderOption48)) image[kImageFlag] = 1;
        if (settings->TestModelFeatures(cfgflags::model_features::kSourcesByRegistry)) image[kImageBinA] = 1;
    }
    // The count may now come from the stored image, so it is limited again before it is used as a
    // number of positions.
    image[kImageCount] = std::min<DWORD>(image[kImageCount], kHeadPositions);
    // When the library gives no answer, the head image and status record of the last successful
    // query are kept.
    if (!QueryPrinterStatusItems(settings, image, record)) return;
    image[kImageValid] = 1;
    SetPrinterItem(settings, kRegVqHeadId, REG_BINARY, image, sizeof image);
    if (settings->TestModelVariantWord(cfgflags::model_variant_word::kHeadCheck)) {
        SetPrinterItem(settings, kRegVqPrnStatus, REG_BINARY, record, sizeof record);
        // FoldPrePrintStatus raises the head-check bit only when this flag is 1 and the record's
        // decision is 1, so the two are written together.
        WriteItem(settings, kRegVqPaperFlag, 1);
    }
}

// Asks the status library once and spreads its answers over the head image, the status record and
// the per-printer items. The result is 1 only when the library answered; RefreshPrePrintItems
// stores the image and the record on that result alone.
int QueryPrinterStatusItems(CData* settings, DWORD (&headImage)[kHeadImageWords],
                            BYTE (&statusRecord)[kStatusRecordBytes]) {
    if (settings == nullptr) return 0;
    const bool inkLevel = settings->TestModelFeatures(cfgflags::model_features::kUtilityJobCheck) != 0;
    // The old level is wiped before the query, so that a printer that fails to answer does not
    // pass on the level of an earlier job.
    if (inkLevel) WriteItem(settings, kRegInkLevel, kNoValue);
    HolderOwner holder(settings);
    CPrinterState* state = holder.state;
    if (state == nullptr) return 0;
    int result = 0;
    if (state->QueryStatusLibrary() > 0) {
        const PrinterStateFields& f = state->fields();
        if (inkLevel) WriteItem(settings, kRegInkLevel, state->GetWarningInkSummary());
        // The decision is kept in the record and not acted on here; copying its bytes avoids any
        // demand on the alignment of the byte array.
        const DWORD decision = static_cast<DWORD>(DecideHeadCheck(state, settings));
        std::memcpy(statusRecord + kRecordHeadCheck, &decision, sizeof decision);

        TakeHolderNozzleData(*state, headImage);

        if (settings->TestModelHardware(cfgflags::model_hardware::kBinInfo)) {
            DWORD bin = kNoValue;
            if (f.paperPath[0].present) {
                const BYTE first = f.paperPath[0].value, second = f.paperPath[1].value;
                // The pair 3 and 1 gives 1, the pair 3 and 2 gives 2, and any other reported pair
                // gives 0. Without a report the item becomes kNoValue.
                bin = first == 3 && second == 1 ? 1 : first == 3 && second == 2 ? 2 : 0;
            }
            WriteItem(settings, kRegBinInfo, bin);
        }
        // The stacker item and the page-position item on the next line are read from the same
        // byte, 2 for the one and 5 for the other, so one answer can never set both to 1.
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kStackerStatus)) WriteItem(settings, kRegVqStacker, ByteItem(f.byte24, 2));
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kPaperChecks)) WriteItem(settings, kRegVqPgPos, ByteItem(f.byte24, 5));
        if (settings->TestModelFeatures(cfgflags::model_features::kRenderItem130)) WriteItem(settings, kRegVqOvTemp, ByteItem(f.byte28, 1));
        BYTE info[kInfoRecordBytes];
        // The item is written only when the field holds data and the holder could build the record
        // from it; otherwise the buffer is not filled and the earlier item stays. The HT record
        // below follows the same rule.
        if (settings->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kIwfInfo) && f.iwfInfo.present && !f.iwfInfo.value.empty() &&
            state->GetIwfInfo(info))
            SetPrinterItem(settings, kRegIwfInfo, REG_BINARY, info, sizeof info);
        if (settings->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kHtInfo) && f.htInfo.present && !f.htInfo.value.empty() &&
            state->GetHtInfo(info))
            SetPrinterItem(settings, kRegHtInfo, REG_BINARY, info, sizeof info);
        // Unlike the items above, an unreported value is stored as 0 here and cannot be told from
        // a reported 0.
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kSingleAdjustValue)) WriteItem(settings, kRegRtInfo, f.byte29.present ? f.byte29.value : 0);
        result = 1;
    }
    // Runs whether or not the library answered, since several of these items have a value of their
    // own for an absent field.
    StoreDerivedStatusItems(state, settings);
    return result;
}

// Copies the colour record of the holder into the head image. The sets and the count are taken
// only from a record marked as filled, while the two flag words are taken in either case and
// replace what the stored image or the defaults held.
void TakeHolderNozzleData(const CPrinterState& state, DWORD (&headImage)[kHeadImageWords]) {
    DWORD nozzles[kColorRecordWords] = {};
    state.GetColorRecord(nozzles);
    if (nozzles[kImageValid] != 0) {
        headImage[kImageValid] = 1;
        headImage[kImageCount] = std::min<DWORD>(nozzles[kImageCount], kHeadPositions);
        // A holder of one row has no second set: the image keeps its own.
        const bool secondSet = state.GetVariantRows() > 1;
        for (size_t i = 0; i < kHeadPositions; ++i) {
            headImage[kImageFirstSet + i] = nozzles[kImageFirstSet + i];
            if (secondSet) headImage[kImageSecondSet + i] = nozzles[kImageSecondSet + i];
        }
    }
    headImage[kImageFlag] = nozzles[kImageFlag];
    headImage[kImageFlag + 1] = nozzles[kImageFlag + 1];
    // The bin words are only ever raised here; a missing paper-path report leaves them as the
    // image had them.
    if (state.fields().paperPath[0].present) headImage[kImageBinA] = headImage[kImageBinB] = 1;
}

// The sources are asked in a fixed order and the first that applies decides: a library in mode 1
// answers by its own flag, then the MKIWT setting picks which reply fields are looked at. Models
// without the head check get 0.
int DecideHeadCheck(CPrinterState* state, CData* settings) {
    if (state == nullptr || settings == nullptr || !settings->TestModelVariantWord(cfgflags::model_variant_word::kHeadCheck)) return 0;
    if (state->GetStatusLibraryMode() == 1) return state->GetStatusLibraryFlag() == 1 ? 1 : 0;
    const PrinterStateFields& f = state->fields();
    const int mkiwt = settings->GetIniInt(L"User Mode Printer Driver Information", L"MKIWT", 0, nullptr);
    if (mkiwt == 1) {
        // A missing data36 asks for the check, but a missing data41 does not. With data36 as 0, 0
        // the decision falls to data41: 0, 1 gives 1, while 0, 0 or no field gives 0.
        if (!f.data36.present || HasNonzeroEntry(f.data36)) return 1;
        return HasNonzeroEntry(f.data41) ? 1 : 0;
    }
    // Outside that setting any reply code at all asks for the check, whatever its content; data42
    // counts only through a nonzero byte.
    if (f.replyCode.present && !f.replyCode.value.empty()) return 1;
    return HasNonzeroEntry(f.data42) ? 1 : 0;
}

// Turns the holder's fields into items and port values that need more than a plain copy. Each part
// is guarded by its own model option.
int StoreDerivedStatusItems(CPrinterState* state, CData* settings) {
    if (state == nullptr || settings == nullptr) return 1;
    const PrinterStateFields& f = state->fields();
    if (settings->TestModelCapabilities(cfgflags::model_capabilities::kHpiInfo)) {
        const DWORD hpi = ReadItem(settings, kRegHpiInfo);
        if (f.record32.present && f.record32.value.size() >= 2) {
            // Bit 1 tells whether the record was reported, and bit 0 is carried over from the
            // stored item: a stored 1 becomes 3 here, and falls back to 1 in the other branch.
            WriteItem(settings, kRegHpiInfo, (hpi & 3) | 2);
            // Byte 1 of the record counts the bytes after the two-byte head, so a 4 there means 6
            // bytes in all. The size received is the upper limit: a 10 there with 8 bytes at hand
            // stores 8.
            const size_t length = std::min<size_t>(f.record32.value[1] + 2u, f.record32.value.size());
            SetPrinterItem(settings, kRegHighPrecisionId, REG_BINARY, f.record32.value.data(),
                           static_cast<DWORD>(length));
        } else {
            WriteItem(settings, kRegHpiInfo, hpi & 1);
        }
    }
    if (settings->TestModelCapabilities(cfgflags::model_capabilities::kCriInfo)) {
        const DWORD cri = ReadItem(settings, kRegCriInfo);
        if (f.text31.present) {
            // The same two-bit scheme as for the HPI item above.
            WriteItem(settings, kRegCriInfo, (cri & 3) | 2);
            const std::string& serial = f.text31.value;
            // One wide character per byte is always enough room. An empty serial is not converted,
            // because MultiByteToWideChar fails on a length of 0.
            std::wstring wide(serial.size(), L'\0');
            const int count = serial.empty() ? 0
                                             : MultiByteToWideChar(CP_ACP, 0, serial.data(), static_cast<int>(serial.size()),
                                                                   wide.data(), static_cast<int>(wide.size()));
            wide.resize(count > 0 ? static_cast<size_t>(count) : 0);
            // The size is in bytes and includes the closing zero: 10 characters make 22 bytes. A
            // failed conversion stores an empty text.
            SetPrinterItem(settings, kRegSerialNo, REG_SZ, wide.c_str(),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        } else {
            WriteItem(settings, kRegCriInfo, cri & 1);
        }
    }
    if (settings->TestModelCapabilities(cfgflags::model_capabilities::kPaperRemain)) {
        const std::vector<BYTE>& codes = f.warnings.value;
        // A code of 0 anywhere in the warning list sets the item; an empty list gives 0.
        WriteItem(settings, kRegPaperRemain, std::find(codes.begin(), codes.end(), 0) != codes.end() ? 1 : 0);
    }

    DWORD ppck = 0;
    const int source = settings->GetSourceTableIndex();
    const bool sourceFed = settings->TestSourceFlagsB(source, cfgflags::source_b::kGroup2 | cfgflags::source_b::kGroup4) != 0;
    if (settings->TestModelCapabilities(cfgflags::model_capabilities::kPpckValue) && f.paperPath[0].present) {
        // The bits mark a disagreement between the job's paper source and the reported path. A
        // reported 2 with a source outside the two groups gives 0x10000, another value with a
        // source inside them gives 0x20000, and when both agree no bit is set.
        const bool two = f.paperPath[0].value == 2;
        if (!sourceFed && two) ppck |= 0x10000;
        if (sourceFed && !two) ppck |= 0x20000;
    }
    // A dmColor of 1 is DMCOLOR_MONOCHROME, so monochrome jobs skip this ink test.
    if (settings->TestModelLayoutOptions(cfgflags::model_layout_options::kPrintModeRenderFlag) && settings->TestPrintModeSecondFlags(settings->GetPrintModeIndex(), 0x4000) &&
        settings->GetPublicDevMode()->dmColor != 1) {
        const DWORD ink = state->GetWarningInkSummary();
        // The upper half is tested first: 0x00000003 gives 0x100000, 0x00010000 gives 0x80000, and
        // 0x00010003 gives no bit.
        if ((ink >> 16) == 0)
            ppck |= 0x100000;
        else if ((ink & 0xFFFF) == 0)
            ppck |= 0x80000;
    }
    if (ppck != 0) settings->RegWritePortValue(kRegPpck, &ppck, sizeof ppck, kViewBoth);

    DWORD brs = 0;
    if (!settings->GetBrsInfo(&brs)) brs = 0;
    if (settings->TestModelCapabilities(cfgflags::model_capabilities::kBrsInfo) && !(brs & 0x80000000)) {
        if (f.text31.present) {
            // Ten serial bytes at two digits each, and the closing zero.
            wchar_t digits[21] = {};
            static const wchar_t kHex[] = L"0123456789ABCDEF";
            const std::string& serial = f.text31.value;
            for (size_t i = 0; i < 10; ++i) {
                // A short serial is filled up with zero bytes and a long one is cut after ten. The
                // serial "A1" becomes 4131 followed by sixteen zeros.
                const BYTE b = i < serial.size() ? static_cast<BYTE>(serial[i]) : 0;
                digits[2 * i] = kHex[b >> 4];
                digits[2 * i + 1] = kHex[b & 0xF];
            }
            settings->RegWritePortValue(kRegSerialNo, digits, sizeof digits, kViewBoth);
            settings->SetBrsInfo(8);
        } else {
            settings->SetBrsInfo((brs & 1) | 4);
        }
    }
    if (settings->TestModelLayoutOptions(cfgflags::model_layout_options::kPortValueReset)) {
        DWORD size = 0;
        std::vector<BYTE> ink;
        // The first call asks for the size, the second fetches the data. Failure of either leaves
        // the vector empty, which leads to the reset below.
        if (state->FindInkRecord(nullptr, &size) && size != 0) {
            ink.resize(size);
            if (!state->FindInkRecord(ink.data(), &size)) ink.clear();
        }
        if (!ink.empty())
            settings->RegWritePortValue(kRegIkInfo, ink.data(), static_cast<DWORD>(ink.size()), kViewBoth);
        else
            ResetIkInfoPortValue(settings);
    }
    return 1;
}

// Writes two zero bytes unless the port value already holds something. A value counts as empty
// when it cannot be read, has no bytes or begins with two zeros: 0, 0, 7 is replaced, 0, 7 is
// kept. A single byte is judged alone.
void ResetIkInfoPortValue(CData* settings) {
    if (settings == nullptr) return;
    DWORD size = 0;
    bool reset = settings->RegReadPortValue(kRegIkInfo, nullptr, &size, kViewDefault) != ERROR_SUCCESS || size == 0;
    if (!reset) {
        std::vector<BYTE> value(size);
        reset = settings->RegReadPortValue(kRegIkInfo, value.data(), &size, kViewDefault) != ERROR_SUCCESS ||
                size == 0 || (size >= 2 ? value[0] == 0 && value[1] == 0 : value[0] == 0);
    }
    if (reset) {
        const BYTE zero[2] = {};
        settings->RegWritePortValue(kRegIkInfo, zero, sizeof zero, kViewBoth);
    }
}

// Runs after RefreshPrePrintItems and works from stored values. Each step reads the word afresh,
// changes its own bits and puts it back, so a step must not hold on to a word across another step.
void FoldPrePrintStatus(HANDLE printer, CData* settings) {
    if (settings == nullptr) return;
    if (settings->TestModelVariantWord(cfgflags::model_variant_word::kHeadCheck)) {
        DWORD word = settings->GetJobStatus() & ~preprint::kHeadCheck;
        BYTE record[kStatusRecordBytes] = {};
        DWORD size = sizeof record;
        DWORD decision = 0;
        // A record shorter than 20 bytes, the offset of 16 plus the 4 of the decision, leaves the
        // decision at 0.
        if (GetPrinterItem(settings, kRegVqPrnStatus, record, &size) && size >= kRecordHeadCheck + sizeof decision)
            std::memcpy(&decision, record + kRecordHeadCheck, sizeof decision);
        if (ReadItem(settings, kRegVqPaperFlag) == 1 && decision == 1) word |= preprint::kHeadCheck;
        settings->SetJobStatus(word);
    }
    if (settings->TestModelHardware(cfgflags::model_hardware::kBinInfo)) ApplyBinInfoFlags(settings);
    if (settings->TestModelFeatures(cfgflags::model_features::kUtilityJobCheck)) {
        DWORD word = settings->GetJobStatus();
        DWORD ink = 0, size = sizeof ink;
        const bool read = GetPrinterItem(settings, kRegInkLevel, &ink, &size) && ink != kNoValue;
        // The ink-check bit that comes in is the job's request. Without a request or a known level
        // both ink bits are cleared.
        if ((word & preprint::kInkCheck) && read) {
            // A lower half of 0 turns the request into the ink-out bit, even for 0x00010000. After
            // that an upper half of 1 clears both bits, as for 0x00010003, while 0x00000003 keeps
            // the request standing.
            if ((ink & 0xFFFF) == 0)
                word = (word & ~preprint::kInkCheck) | preprint::kInkOut;
            else if ((ink >> 16) == 1)
                word &= ~(preprint::kInkCheck | preprint::kInkOut);
            else
                word &= ~preprint::kInkOut;
        } else {
            word &= ~(preprint::kInkCheck | preprint::kInkOut);
        }
        settings->SetJobStatus(word);
    }
    {
        // The bit is cleared before the model is tested, so a value left in the caller's record
        // does not survive on a model without a stacker status. The tool, temperature and
        // paper-remain steps work alike.
        DWORD word = settings->GetJobStatus() & ~preprint::kStacker;
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kStackerStatus) && ReadItem(settings, kRegVqStacker) == 1) word |= preprint::kStacker;
        settings->SetJobStatus(word);
    }
    {
        const DWORD before = settings->GetJobStatus();
        DWORD word = before;
        // Here 0 has a meaning of its own, so an unreadable item must not arrive as 0.
        const DWORD position = ReadItem(settings, kRegVqPgPos, kNoValue);
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kPaperCheckB | cfgflags::model_capabilities::kPaperCheckMedia)) {
            // The decision uses the word as it was before this clearing. Position 1 keeps the bit
            // if the job had it; position 0 sets the unasked bit if the job had not; every other
            // mix leaves all of them clear.
            word &= ~(preprint::kPagePosition | preprint::kPagePositionUnasked | 0x800);
            if (position == 1 && (before & preprint::kPagePosition)) word |= preprint::kPagePosition;
            if (position == 0 && !(before & preprint::kPagePosition)) word |= preprint::kPagePositionUnasked;
        } else if (settings->TestModelCapabilities(cfgflags::model_capabilities::kPaperCheckC)) {
            // These models can lose the bit but never gain it.
            if (position != 1) word &= ~preprint::kPagePosition;
        } else {
            word &= ~preprint::kPagePosition;
        }
        settings->SetJobStatus(word);
    }
    {
        DWORD word = settings->GetJobStatus() & ~preprint::kStatusTool;
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kToolKind5A | cfgflags::model_capabilities::kToolKind5B)) {
            wchar_t command[MAX_PATH] = {};
            // The item is read only once the tool is known to be usable; bit 1 of the item must be
            // set as well.
            if (Available(BuildToolCommand(command, printer, kToolExists, nullptr, settings)) &&
                (ReadItem(settings, kRegPlatenInf) & 0x2))
                word |= preprint::kStatusTool;
        }
        settings->SetJobStatus(word);
    }
    {
        DWORD word = settings->GetJobStatus() & ~preprint::kOverTemperature;
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kOverTemperatureStatus) && ReadItem(settings, kRegVqOvTemp) == 1)
            word |= preprint::kOverTemperature;
        settings->SetJobStatus(word);
    }
    {
        DWORD word = settings->GetJobStatus() & ~preprint::kPaperRemain;
        if (settings->TestModelCapabilities(cfgflags::model_capabilities::kPaperRemain) && ReadItem(settings, kRegPaperRemain) == 1) word |= preprint::kPaperRemain;
        settings->SetJobStatus(word);
    }
    DWORD ppck = 0, size = sizeof ppck;
    if (settings->RegReadPortValue(kRegPpck, &ppck, &size, kViewDefault) != ERROR_SUCCESS) ppck = 0;
    // The port value is only added to the word, so this step clears nothing.
    settings->SetJobStatus(settings->GetJobStatus() | ppck);
}
