/*
 * Turns a button's control id into a call of one exported function in the printer's utility
 * library. RunUtilityForControl looks up the number, then opens, runs and closes a binding on its
 * own stack. RunUtility takes the path and model key from the settings, loads the library, finds
 * the export by name and calls it. A binding must be opened before use and closed afterwards,
 * since it owns both blocks and the module between those calls.
 */
#include "UtilityLibrary.h"

#include "base/GlobalBlock.h"
#include "base/LibraryLoad.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"

namespace {

// entry(printer name, model name, 0, model key) -> 16-bit answer.
using UtilityEntry = WORD(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);

struct UtilityRow {
    int number;
    const char* entry;
};
constexpr UtilityRow kUtilities[] = {
    {kUtilityNozzleCheck, "UtPrintNozzleTestPatternW"}, {kUtilityHeadCleaning, "UtCleanHeadW"},
    {kUtilityHeadAlignment, "UtAlignGapW"},             {kUtilityInkReplacement, "UtAbsInkRepW"},
    {kUtilityCutterAlignment, "UtAlignCutterW"},        {kUtilityCutterCleaning, "UtCleanCutterW"},
    {kUtilityAutoCleaning, "UtAutoCleanHeadW"}};

struct ControlRow {
    int control;
    int number;
};
constexpr ControlRow kControls[] = {{2311, kUtilityHeadCleaning},    {2312, kUtilityHeadAlignment},
                                    {2313, kUtilityNozzleCheck},     {2315, kUtilityInkReplacement},
                                    {2316, kUtilityAutoCleaning},    {2394, kUtilityCutterAlignment},
                                    {2395, kUtilityCutterCleaning}};


// Clearing the pointer makes a second call harmless and tells the readers below that nothing is
// cached.
void FreeBlock(wchar_t** block) {
    if (*block) FreeLockedBlock(*block);
    *block = nullptr;
}

// Uses settings without a null check, so RunUtility calls it only after UtilityLibraryPath has
// returned a path, which needs settings.
bool ReadModelKey(UtilityLibrary* binding) {
    if (binding->modelKey) return true;
    binding->modelKey = static_cast<wchar_t*>(AllocLockedBlock(kUtilityModelKeyChars * sizeof(wchar_t)));
    if (binding->modelKey == nullptr) return false;
    if (binding->settings->FlnxGetKeyValue(binding->modelKey, kUtilityModelKeyChars) == 0) {
        // Dropping the block here keeps a later call from taking an unfilled one for the cached
        // key.
        FreeBlock(&binding->modelKey);
        return false;
    }
    return true;
}

}  // namespace

// Overwrites the block pointers without freeing them, so a binding already in use must be closed
// first.
void OpenUtilityLibrary(UtilityLibrary* binding, CData* settings) {
    *binding = {};
    binding->settings = settings;
}

void CloseUtilityLibrary(UtilityLibrary* binding) {
    binding->module.reset();
    FreeBlock(&binding->libraryPath);
    FreeBlock(&binding->modelKey);
}

const wchar_t* UtilityLibraryPath(UtilityLibrary* binding) {
    if (binding->libraryPath) return binding->libraryPath;
    if (binding->settings == nullptr) return nullptr;
    binding->libraryPath = static_cast<wchar_t*>(AllocLockedBlock(MAX_PATH * sizeof(wchar_t)));
    if (binding->libraryPath == nullptr) return nullptr;
    // An empty path counts as a failure too; the block is freed, so null is returned and the next
    // call asks again.
    if (binding->settings->FlnxGetUtilModulePath(binding->libraryPath, MAX_PATH) == 0 || binding->libraryPath[0] == 0)
        FreeBlock(&binding->libraryPath);
    return binding->libraryPath;
}

const char* UtilityEntryName(int number) {
    for (const UtilityRow& row : kUtilities)
        if (row.number == number) return row.entry;
    return nullptr;
}

int RunUtility(UtilityLibrary* binding, int number) {
    const wchar_t* path = UtilityLibraryPath(binding);
    if (path == nullptr || !ReadModelKey(binding)) return -1;
    // A binding that runs several utilities loads the library once and keeps it until it is
    // closed.
    if (!binding->module) binding->module.reset(LoadLibraryByFullPath(path));
    if (!binding->module) return -1;
    const char* name = UtilityEntryName(number);
    auto entry = name ? reinterpret_cast<UtilityEntry>(GetProcAddress(binding->module.get(), name)) : nullptr;
    if (entry == nullptr) return -1;
    // The record's model name need not end within its 32 characters.
    wchar_t model[kModelNameChars + 1] = {};
    if (const wchar_t* own = binding->settings->GetModelNamePtr()) SafeCopyNW(model, kModelNameChars + 1, own, kModelNameChars);
    wchar_t printer[MAX_PATH] = {};
    // Without a name the zeroed buffer stays, and the entry gets an empty string instead of null.
    if (const wchar_t* own = binding->settings->GetPrinterName()) SafeCopyW(printer, MAX_PATH, own);
    // A nonzero answer such as 0xFFFF becomes 1, which leaves -1 to mean that nothing ran.
    return entry(printer, model, nullptr, binding->modelKey) != 0 ? 1 : 0;
}

// Control 2313, for example, gives 1, which UtilityEntryName maps to UtPrintNozzleTestPatternW. No
// utility is numbered 0, so 0 can mean none.
int UtilityForControl(int controlId) {
    for (const ControlRow& row : kControls)
        if (row.control == controlId) return row.number;
    return 0;
}

void RunUtilityForControl(CData* settings, int controlId) {
    const int number = UtilityForControl(controlId);
    if (settings == nullptr || number == 0) return;
    UtilityLibrary binding;
    OpenUtilityLibrary(&binding, settings);
    RunUtility(&binding, number);
    CloseUtilityLibrary(&binding);
}
