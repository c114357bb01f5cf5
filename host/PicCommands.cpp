// qzhost pic [printer]
// Binds the application settings interface's exports by name, as an
// outside program would, and walks it through one session: the printer and
// printing information, the items and their lists, one request changing
// orientation, paper and quality, the message text and the DEVMODE.
// qzhost pic-presets [printer]
// The same for presets: the driver's presets listed, filtered, one applied
// and the DEVMODE it gives.
#include "PicCommands.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "DriverLibrary.h"
#include "appapi/PicApi.h"

namespace {

// Item slots of the record, by item number.
constexpr int kSourceSlot = 0, kPaperSlot = 3, kOrientationSlot = 5, kMediaSlot = 7, kQualitySlot = 8;

// Gives the text of an item value; type says which list the value belongs to: 1 source, 2 paper, 3
// media, 4 quality, as ShowItems passes them. A failed call gives its code in brackets, so -3
// prints as (-3) and the line around it still comes out.
std::wstring Text(const PicExportTable& pic, PicHandle* handle, int type, int value) {
    wchar_t text[256] = {};
    const int result = pic.PIC_GetStringW(handle, text, type, value);
    return result == 0 ? text : L"(" + std::to_wstring(result) + L")";
}

// Prints the current items, with when as the label of the line. It goes on after a failed
// PIC_GetDataW: the record starts value-initialised, and the result is printed beside the values.
void ShowItems(const PicExportTable& pic, PicHandle* handle, const wchar_t* when) {
    auto record = std::make_unique<PicItemRecordW>();
    wchar_t message[1024] = {};
    const int result = pic.PIC_GetDataW(handle, message, record.get());
    const auto& s = record->slots;
    // The strings Text returns are temporaries that live until the end of this statement, so their
    // c_str pointers hold for the whole call.
    wprintf(L"pic: %ls: PIC_GetDataW %d: source %d (%ls), paper %d (%ls), orientation %d, media %d (%ls), "
            L"quality position %d (%ls); message \"%ls\"\n",
            when, result, s[kSourceSlot].value, Text(pic, handle, 1, s[kSourceSlot].value).c_str(),
            s[kPaperSlot].value, Text(pic, handle, 2, s[kPaperSlot].value).c_str(), s[kOrientationSlot].value,
            s[kMediaSlot].value, Text(pic, handle, 3, s[kMediaSlot].value).c_str(), s[kQualitySlot].value,
            Text(pic, handle, 4, s[kQualitySlot].value).c_str(), message);
}

// Works in two calls: with a null record the interface gives only the size, then a buffer of that
// size is filled.
void ShowDevMode(const PicExportTable& pic, PicHandle* handle, const wchar_t* when) {
    int size = 0;
    int result = pic.PIC_GetDevModeW(handle, nullptr, &size);
    // The size is tested too, since a negative one cast to size_t would ask for a huge buffer.
    if (result != 0 || size <= 0) {
        wprintf(L"pic: %ls: PIC_GetDevModeW %d\n", when, result);
        return;
    }
    std::unique_ptr<BYTE[]> bytes(new BYTE[static_cast<size_t>(size)]());
    auto* record = reinterpret_cast<DEVMODEW*>(bytes.get());
    result = pic.PIC_GetDevModeW(handle, record, &size);
    wprintf(L"pic: %ls: PIC_GetDevModeW %d: %d bytes, orientation %d, paper %d (%d x %d), quality %d, source %d, "
            L"media %lu\n",
            when, result, size, record->dmOrientation, record->dmPaperSize, record->dmPaperWidth,
            record->dmPaperLength, record->dmPrintQuality, record->dmDefaultSource, record->dmMediaType);
}

// A selectable paper of the list other than the current one, A4 first.
int PickPaper(const PicAllowedValuesW& range, int current) {
    constexpr int kA4 = DMPAPER_A4;
    // Stays -1 until a paper is found, which the caller takes as no other paper. With 5, 9 and 11
    // enabled, a current paper of 1 gives 9 (A4), while a current 9 is skipped and 5, the first
    // other, is returned.
    int other = -1;
    for (int i = 0; i < range.paper.header.count; ++i) {
        const auto& e = range.paper.entries[i];
        if (!e.enabled || static_cast<int>(e.value) == current) continue;
        if (static_cast<int>(e.value) == kA4) return kA4;
        if (other == -1) other = static_cast<int>(e.value);
    }
    return other;
}

}  // namespace

// The driver library of the printer and the interface's exports in it.
static bool LoadPic(const wchar_t* printerName, const wchar_t* verb, DriverExports& exports, PicExportTable& pic) {
    std::wstring error;
    // Binding needs the loaded module, so it is tried second. The table then points into that
    // module, and exports has to stay alive as long as pic is used.
    if (LoadDriverLibrary(printerName, exports, error) && BindPicExports(exports.module.get(), pic)) return true;
    fwprintf(stderr, L"%ls: the driver library or its exports: %ls\n", verb, error.c_str());
    return false;
}

int RunPicClient(const wchar_t* printerName) {
    DriverExports exports;
    PicExportTable pic;
    if (!LoadPic(printerName, L"pic", exports, pic)) return 1;
    wprintf(L"pic: loaded %ls\n", exports.path.c_str());
    PicHandle handle{};
    // The handle is created, bound to a printer, used and disposed of, in that order. A failed
    // creation returns without disposing; the later ways out dispose of it.
    int result = pic.PIC_CreateInstance(&handle, 100);
    wprintf(L"pic: PIC_CreateInstance(100) %d, handle kind %d\n", result, handle.kind);
    if (result != 0) return 1;
    PicPrinterInfoW info{};
    result = pic.PIC_PrinterSpecifiesW(&handle, &info, printerName);
    wprintf(L"pic: PIC_PrinterSpecifiesW(\"%ls\") %d: record version %lu, model class %lu, features %lu\n",
            printerName, result, info.recordVersion, info.modelClass, info.features);
    if (result != 0) {
        pic.PIC_DisposeInstance(&handle);
        return 1;
    }
    auto printing = std::make_unique<PicPrintingInfoW>();
    result = pic.PIC_GetPrintingInfoW(&handle, printing.get());
    wprintf(L"pic: PIC_GetPrintingInfoW %d: model \"%ls\" id %ls, paper extent %d x %d, resolution %d x %d\n", result,
            printing->modelName, printing->modelId, printing->paperExtent[0], printing->paperExtent[1],
            printing->resolution[0], printing->resolution[1]);
    ShowItems(pic, &handle, L"bound");
    ShowDevMode(pic, &handle, L"bound");

    auto range = std::make_unique<PicAllowedValuesW>();
    result = pic.PIC_GetRangeW(&handle, range.get());
    wprintf(L"pic: PIC_GetRangeW %d: %d sources, %d papers, %d media, %d quality positions\n", result,
            range->source.header.count, range->paper.header.count, range->media.header.count,
            range->quality.header.count);

    // The current items are read again because the request is built from them: its orientation and
    // paper have to differ from these to show a change.
    auto before = std::make_unique<PicItemRecordW>();
    wchar_t message[1024] = {};
    pic.PIC_GetDataW(&handle, message, before.get());
    auto request = std::make_unique<PicItemRecordW>();
    // A slot that is not asked for keeps -1 and is not marked as set, and the line printed after
    // the request then shows -1 for it.
    for (auto& slot : request->slots) slot.value = -1;
    auto ask = [&](int slot, int value) {
        request->slots[slot].value = value;
        request->slots[slot].set = 1;
    };
    // The orientation is switched: 2 turns into 1, anything else into 2.
    ask(kOrientationSlot, before->slots[kOrientationSlot].value == 2 ? 1 : 2);
    const int paper = PickPaper(*range, before->slots[kPaperSlot].value);
    if (paper != -1) ask(kPaperSlot, paper);
    // The count itself serves as the position, so with five positions the request is for 5.
    if (range->quality.header.count > 0) ask(kQualitySlot, range->quality.header.count);
    result = pic.PIC_SetDataW(&handle, message, request.get());
    wprintf(L"pic: PIC_SetDataW(orientation %d, paper %d, quality position %d) %d; message \"%ls\"\n",
            request->slots[kOrientationSlot].value, request->slots[kPaperSlot].value,
            request->slots[kQualitySlot].value, result, message);
    ShowItems(pic, &handle, L"changed");
    ShowDevMode(pic, &handle, L"changed");
    pic.PIC_DisposeInstance(&handle);
    wprintf(L"pic: PIC_DisposeInstance: handle kind %d\n", handle.kind);
    // Here result still holds the answer of PIC_SetDataW, so that call decides the exit code; the
    // codes of the reading calls after binding are only printed.
    return result == 0 ? 0 : 1;
}

namespace {

// A filter that restricts nothing: -1 in these fields stands for any value, and a caller then sets
// only the fields it cares about.
PicPresetFilter AnyPreset() {
    PicPresetFilter filter{};
    filter.sourceKind = filter.sourceOption = filter.paperId = filter.presetType = filter.color = -1;
    return filter;
}

// Lists the selected presets; false when the selection failed.
bool ListPresets(const PicExportTable& pic, PicHandle* handle, const wchar_t* what, const PicPresetFilter& filter) {
    int count = 0;
    // The selection belongs to the handle, and the indexes in the loop count within it, from 0 to
    // count - 1.
    const int result = pic.PICPreset_SelectPresetW(handle, &count, L"", &filter);
    wprintf(L"pic-presets: PICPreset_SelectPresetW(%ls) %d: %d presets\n", what, result, count);
    for (int i = 0; result == 0 && i < count; ++i) {
        auto info = std::make_unique<PicPresetInfoW>();
        const int found = pic.PICPreset_GetPresetOfIndexW(handle, info.get(), i);
        wprintf(L"pic-presets:   %d: PresetID %lu \"%ls\" (%d)\n", i, info->presetId, info->name, found);
    }
    return result == 0;
}

}  // namespace

int RunPicPresetClient(const wchar_t* printerName) {
    DriverExports exports;
    PicExportTable pic;
    if (!LoadPic(printerName, L"pic-presets", exports, pic)) return 1;
    PicHandle handle{};
    int result = pic.PICPreset_CreateInstance(&handle, 100);
    PicPrinterInfoW info{};
    // The printer is bound only on a created handle; result carries whichever of the two calls
    // failed to the test below.
    if (result == 0) result = pic.PICPreset_PrinterSpecifiesW(&handle, &info, printerName);
    wprintf(L"pic-presets: PICPreset_PrinterSpecifiesW(\"%ls\") %d\n", printerName, result);
    if (result != 0) {
        pic.PIC_DisposeInstance(&handle);
        return 1;
    }
    ShowItems(pic, &handle, L"before");
    bool ok = ListPresets(pic, &handle, L"all", AnyPreset());
    PicPresetFilter photo = AnyPreset();
    photo.presetType = 2;
    // ListPresets stands before ok so that the second listing runs even after the first failed.
    // This selection also has to be the last one made, since the preset applied next is named by
    // index 0 within it.
    ok = ListPresets(pic, &handle, L"preset type 2", photo) && ok;
    // The first photo preset, in landscape.
    result = pic.PICPreset_SetPresetOfIndex(&handle, 0, 2);
    wprintf(L"pic-presets: PICPreset_SetPresetOfIndex(0, landscape) %d\n", result);
    ShowItems(pic, &handle, L"applied");
    ShowDevMode(pic, &handle, L"applied");
    pic.PIC_DisposeInstance(&handle);
    return ok && result == 0 ? 0 : 1;
}
