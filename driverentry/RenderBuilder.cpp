// The record builder over its context: memory, versions, dispatch by kind
// and the preparation of the settings object before a fill.
#include "RenderBuilder.h"

#include <cstring>
#include <new>

#include "PrinterInterface.h"
#include "settings/Data.h"

namespace {

// Blocks of the builders alive in the process, and the allocation that is
// to fail (0 none), which tests set to reach the failure roads.
volatile LONG g_nLiveBlocks = 0;
volatile LONG g_nFailCountdown = 0;

struct KindOfType {
    int type;
    int kind;
};
// A record type and its builder kind are different numbers: type 0 is built as kind 2, type 1 as
// kind 0 and type 2 as kind 1. Types 10 and 20 have no row, so RenderKindOfType answers -1 for
// them.
constexpr KindOfType kKindsOfTypes[] = {
    {kStructModel, kRenderKindModel},
    {kStructJob, kRenderKindJob},
    {kStructFileList, kRenderKindFileList},
};

// The getter comes in as a member pointer so that the version reads share one path. A getter that
// fails counts as version 0, and a larger value keeps its low 8 bits.
int InfoByte(CData* settings, int (CCfgDat::*get)(int*)) {
    int value = 0;
    return (settings->*get)(&value) ? (value & 0xFF) : 0;
}

}  // namespace

void FailRenderAllocation(LONG nth) { InterlockedExchange(&g_nFailCountdown, nth); }

int RenderKindOfType(int type) {
    for (const KindOfType& row : kKindsOfTypes)
        if (row.type == type) return row.kind;
    return -1;
}

void* RenderBlockAlloc(SIZE_T size) {
    // The countdown stops at 0, so one request fails and later ones succeed again. With 3 set, the
    // first two requests lower it to 2 and 1, and the third reaches 0 and gets null.
    if (g_nFailCountdown > 0 && InterlockedDecrement(&g_nFailCountdown) == 0) return nullptr;
    // The handle is not handed out. Callers hold the locked address, and RenderBlockFree gets the
    // handle back from it.
    HGLOBAL handle = GlobalAlloc(GHND, size);
    if (handle == nullptr) return nullptr;
    void* block = GlobalLock(handle);
    if (block == nullptr) {
        GlobalFree(handle);
        return nullptr;
    }
    std::memset(block, 0, size);
    InterlockedIncrement(&g_nLiveBlocks);
    return block;
}

bool RenderBlockFree(void* block) {
    if (block == nullptr) return true;
    HGLOBAL handle = GlobalHandle(block);
    if (handle == nullptr) return false;
    GlobalUnlock(handle);
    // GlobalFree answers null on success. The live count falls after a real free, so a block that
    // could not be released still shows in RenderBlocksLive.
    if (GlobalFree(handle) != nullptr) return false;
    InterlockedDecrement(&g_nLiveBlocks);
    return true;
}

LONG RenderBlocksLive() { return g_nLiveBlocks; }

// The versions decide which sub-blocks the allocators ask for, so they have to be read before a
// record is allocated. With null settings the context keeps the versions it had.
void ReadRenderVersions(RenderStructContext* context, CData* settings) {
    if (context == nullptr || settings == nullptr) return;
    context->jobVersion = static_cast<WORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion0));
    context->modelVersion = static_cast<WORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion1));
    context->pageVersion = static_cast<WORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion3));
    context->duplexVersion = static_cast<WORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion4));
    context->nameVersion = static_cast<WORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion5));
    context->areaVersion = static_cast<WORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion6));
    context->inkVersion = static_cast<WORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion7));
    context->colorBlockVersion = static_cast<DWORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion8));
    context->moduleVersion = static_cast<DWORD>(InfoByte(settings, &CCfgDat::GetModelRecordVersion9));
}

void* RenderAlloc(RenderStructContext* context, SIZE_T size) {
    // The error word is sticky: once it is set, further requests return null at once. That lets
    // AllocJobRecord ask for a whole row of blocks and test the error a single time at its end.
    if (context == nullptr || context->error != kRenderNoError || size == 0) return nullptr;
    void* block = RenderBlockAlloc(size);
    if (block == nullptr) context->error = kRenderNoMemory;
    return block;
}

void RenderFree(RenderStructContext*, void* block) { RenderBlockFree(block); }

void* AllocRenderStruct(RenderStructContext* context, int kind, DorlanRecord* record) {
    if (context == nullptr) return nullptr;
    // A null record is allowed here; the record is then sized by the versions already in the
    // context.
    ReadRenderVersions(context, record != nullptr ? record->settings : nullptr);
    switch (kind) {
        case kRenderKindJob: return AllocJobRecord(context);
        case kRenderKindFileList: return AllocFileListRecord(context);
        case kRenderKindModel: return AllocModelRecord(context);
        default: context->error = kRenderBadArgument; return nullptr;
    }
}

int FillRenderStruct(RenderStructContext* context, int kind, void* block, DorlanRecord* record) {
    if (context == nullptr) return 0;
    if (block == nullptr || record == nullptr || record->settings == nullptr) {
        context->error = kRenderBadArgument;
        return 0;
    }
    // Cleared before the fill because a non-null setAside afterwards means that a substitute is in
    // place and has to be swapped out. A pointer left from an earlier fill would be put into this
    // record.
    context->setAside = nullptr;
    ReadRenderVersions(context, record->settings);
    int result = 0;
    switch (kind) {
        case kRenderKindJob:
            // This may exchange record->settings, so the fill must come after it and take the
            // settings from the record again. The file list is filled without this step.
            PrepareRenderSettings(context, record);
            result = FillJobRecord(context, static_cast<RenderJobRecord*>(block), record);
            break;
        case kRenderKindFileList: result = FillFileListRecord(context, static_cast<RenderFileListRecord*>(block), record); break;
        case kRenderKindModel:
            PrepareRenderSettings(context, record);
            result = FillModelRecord(context, static_cast<RenderModelRecord*>(block), record);
            break;
        default: context->error = kRenderBadArgument; return 0;
    }
    // This comes after the fill because the preparation and the module block can change
    // context->flags on the way. It acts on the object the record names at this point, which may
    // be the substitute.
    if (record->settings->TestModelCapabilities(cfgflags::model_capabilities::kBrsInfo)) record->settings->SetBrsInfo(context->flags);
    // The substitute was constructed on devModeCopy, so it is given up before that memory is freed
    // below. The caller then finds its own settings object in the record again.
    if (context->setAside != nullptr) {
        DeletePrinterData(record->settings);
        record->settings = context->setAside;
        context->setAside = nullptr;
    }
    RenderFree(context, context->devModeCopy);
    context->devModeCopy = nullptr;
    RenderFree(context, context->freeAfterFill);
    context->freeAfterFill = nullptr;
    // FillModuleBlock may have freed the text already; it then set the pointer to null, which
    // RenderFree accepts.
    RenderFree(context, context->text);
    context->text = nullptr;
    return result;
}

// The kind must be the one the block was allocated as, since the casts below are unchecked and
// each release walks the pointers of its own record type.
int FreeRenderStruct(RenderStructContext* context, int kind, void* block) {
    if (context == nullptr) return 0;
    if (block == nullptr) {
        context->error = kRenderBadArgument;
        return 0;
    }
    switch (kind) {
        case kRenderKindJob: return FreeJobRecord(context, static_cast<RenderJobRecord*>(block));
        case kRenderKindFileList: return FreeFileListRecord(context, static_cast<RenderFileListRecord*>(block));
        case kRenderKindModel: return FreeModelRecord(context, static_cast<RenderModelRecord*>(block));
        default: context->error = kRenderBadArgument; return 0;
    }
}

void PrepareRenderSettings(RenderStructContext* context, DorlanRecord* record) {
    CData* settings = record->settings;
    const int source = settings->GetSourceTableIndex();
    const bool linked = settings->TestSourceFlagsB(source, cfgflags::source_b::kGroup2 | cfgflags::source_b::kGroup4) &&
                        settings->TestPrintModeSecondFlags(settings->GetPrintModeIndex(), 0x200);
    const bool override = (record->flags & dorlan_flag::kColorOverride) != 0;
    // Without an override or a linked mode the fill reads the record's settings object as it
    // stands, and the print-mode check further down is not made either.
    if (!override && !linked) return;
    if ((record->flags & dorlan_flag::kOwnRecord) == 0) {
        // The substitute works on a copy, so the record's own object and
        // its DEVMODE stay as they were.
        BYTE* copy = static_cast<BYTE*>(RenderAlloc(context, kDevModeSize));
        if (copy == nullptr) return;
        std::memcpy(copy, settings->GetWholeDevMode(), kDevModeSize);
        CData* substitute = new (std::nothrow) CData(reinterpret_cast<DEVMODEW*>(copy), settings->GetPrinterHandle(),
                                                     settings->GetPrinterName(), settings->GetModelNamePtr());
        if (substitute == nullptr) {
            RenderFree(context, copy);
            return;
        }
        // Both pointers are set once the substitute exists. FillRenderStruct undoes the exchange
        // by them, and the job fill asks setAside for the original colour, which the override
        // below hides.
        context->devModeCopy = copy;
        context->setAside = settings;
        record->settings = substitute;
        settings = substitute;
    }
    if (override) {
        settings->SetColorCorrection(0);
        settings->SetCmModeFive();
        settings->SetColorMode(1);
    }
    // A failed check swaps one flag for the other. PrintFlags and FillModuleBlock read
    // kCheckPrintMode later, so the record then gets neither the print flag nor the module block.
    if ((context->flags & render_context::kCheckPrintMode) != 0 && !settings->CheckPrintModeRecord()) {
        context->flags &= ~render_context::kCheckPrintMode;
        context->flags |= render_context::kPrintModeCheckFailed;
    }
    if (linked) SwitchToLinkedPrintMode(settings);
}

void SwitchToLinkedPrintMode(CData* settings) {
    int resolution[2] = {};
    // The resolution is saved before the print mode changes and set again after the recompute, so
    // the job keeps the dots it was laid out for. If no entry matches, nothing has been changed.
    settings->GetResolution(resolution);
    const int key = settings->GetMediaId();
    int count = 0;
    settings->GetPrintModeRecordCount(&count);
    for (int i = 0; i < count; ++i) {
        int entryKey = 0;
        // The entry sought has the same media id and bit 0x400 in its second flags, while bit
        // 0x200 on the current mode is what led here. The first match wins.
        if (!settings->GetPrintModeMediaId(i, &entryKey) || entryKey != key || !settings->TestPrintModeSecondFlags(i, 0x400)) continue;
        int id = 0;
        settings->GetPrintModeRecordId(i, &id);
        // The linked entry is usually one the model hides: in force before
        // the recompute, which looks the print mode up itself.
        settings->SetPrintModeId(id);
        settings->SetAltPrintMode(1);
        settings->RecomputeAfterLoad();
        settings->SetResolution(resolution[0], resolution[1]);
        return;
    }
}

// The special case is tested before colour, so it wins when both hold. The index returned is
// meaningful together with kind, which tells LinkedField which getter to read it with.
int LinkedPrintModeEntry(CData* settings, LinkedKind* kind) {
    const int pm = settings->GetPrintModeIndex();
    LinkedKind which = kLinkedMono;
    if (settings->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) && settings->GetColorModeWord() == 2)
        which = kLinkedSpecial;
    else if (settings->CDevMode::GetColor() == DMCOLOR_COLOR)
        which = kLinkedColor;
    if (kind != nullptr) *kind = which;
    switch (which) {
        case kLinkedSpecial: return settings->GetCompanionPrintModeKind2(pm);
        case kLinkedColor: return settings->GetCompanionPrintModeColor(pm);
        default: return settings->GetCompanionPrintModeMono(pm);
    }
}

int ToNarrow(const wchar_t* text, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    out[0] = 0;
    if (text == nullptr || text[0] == 0) return 0;
    // A result of 0 also means that the buffer was too small, so it leads to the second conversion
    // instead of an immediate failure.
    int written = WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, nullptr, nullptr);
    if (written == 0) {
        // Too long: convert into room of its own and keep what fits.
        const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        char* whole = needed > 0 ? new (std::nothrow) char[needed] : nullptr;
        if (whole == nullptr) return 0;
        WideCharToMultiByte(CP_ACP, 0, text, -1, whole, needed, nullptr, nullptr);
        // The cut goes by bytes: with size 63 and 100 converted bytes, 62 are kept and the last
        // place takes the terminator. A double-byte character can be split here, which
        // CopyNarrowName deals with for names.
        std::memcpy(out, whole, size - 1);
        out[size - 1] = 0;
        delete[] whole;
    }
    return static_cast<int>(std::strlen(out));
}
