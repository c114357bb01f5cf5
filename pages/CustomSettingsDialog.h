// The custom settings dialog (template 2600): the current settings stored
// under a name as a user setting of the user custom file, user settings
// deleted, and, on models that keep a list of them, exported to a ".csf"
// file and imported from one. Its two small dialogs ask what to do with an
// imported setting whose name is taken (5025) and for a new name (5031).
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

constexpr int kCustomSettingsTemplate = 2600;
constexpr int kNameConflictTemplate = 5025;
constexpr int kRenameSettingTemplate = 5031;

// Answers of the name-conflict dialog.
constexpr int kConflictOverwrite = 100;
constexpr int kConflictRenamed = 101;
constexpr int kConflictSkip = 102;

INT_PTR CALLBACK CustomSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK NameConflictDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RenameSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Name rules: a name of spaces and tabs only is blank; a reserved name is
// one of the model's built-in settings' or the list's placeholder.
bool IsBlankSettingName(const wchar_t* name);
bool IsReservedSettingName(PageContext* context, const wchar_t* name);

// What an import asks while it runs.
class ImportPrompts {
public:
    virtual ~ImportPrompts() = default;
    // A record whose name is taken or not allowed; pendingName (64
    // characters) holds it and, for kConflictRenamed, the new name.
    virtual int NameConflict(wchar_t* pendingName) = 0;
    // A record the file marks as not to be imported, by its short name.
    virtual void MarkedRecord(const wchar_t* shortName) = 0;
};

struct ImportOutcome {
    int refusal;    // table message of the file's refusal (21-24), or 0
    bool imported;  // the records were read and stored (table message 19), else nothing of the file stays (20)
};

// Reads an export file into the user custom file. The file is outside
// input: every count and text is bounded, and a file that fails part way
// leaves the user custom file as it was, on disk and in memory.
ImportOutcome ImportUserSettingsFile(PageContext* context, const wchar_t* path, ImportPrompts& prompts);
