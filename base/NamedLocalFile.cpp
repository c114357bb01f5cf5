#include "NamedLocalFile.h"
#include "HeldFolders.h"

#include <atomic>
#include <iterator>
#include <utility>

#include "base/PathRules.h"
#include "base/StringHelpers.h"

namespace {

std::atomic<NamedStepInfoFunction> g_stepInfo{nullptr};

bool StepInfo(HANDLE step, const wchar_t* path, FILE_ATTRIBUTE_TAG_INFO* info) {
    const NamedStepInfoFunction replaced = g_stepInfo.load();
    return replaced != nullptr ? replaced(step, path, info) : ReadNamedStepInfo(step, path, info);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A step the platform opens under the name it is written with: "a." or
// "a " would be opened as "a" when it ends the text, and as itself inside
// it; "." and ".." are no names.
bool IsPlainStep(const wchar_t* step, size_t length) {
    return length != 0 && step[length - 1] != L'.' && step[length - 1] != L' ';
}

bool SameFile(HANDLE one, HANDLE other) {
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    return GetFileInformationByHandle(one, &a) && GetFileInformationByHandle(other, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool IsPassableFolder(DWORD attributes, DWORD reparseTag) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsReparseTagNameSurrogate(reparseTag);
}

NamedFileStep JudgeNamedFile(DWORD attributes, DWORD reparseTag) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return NamedFileStep::Refuse;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return NamedFileStep::Take;
    return IsReparseTagNameSurrogate(reparseTag) ? NamedFileStep::Refuse : NamedFileStep::OpenThrough;
}

bool IsDiskFileHandle(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK) return false;
    FILE_STANDARD_INFO standard = {};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) && !standard.Directory;
}

bool ReadNamedStepInfo(HANDLE step, const wchar_t*, FILE_ATTRIBUTE_TAG_INFO* info) {
    return info != nullptr && GetFileInformationByHandleEx(step, FileAttributeTagInfo, info, sizeof *info) != FALSE;
}

NamedStepInfoFunction SetNamedStepInfoFunction(NamedStepInfoFunction function) { return g_stepInfo.exchange(function); }

HandleOwner OpenNamedLocalFile(const wchar_t* path, DWORD access) {
    if (path == nullptr || !IsLocalFilePath(path)) return HandleOwner();
    const size_t length = wcslen(path);
    // The root and each folder below it: a path shorter than MAX_PATH has
    // fewer steps of a name and a separator each.
    HandleOwner folders[MAX_PATH / 2];
    size_t held = 0;
    wchar_t step[MAX_PATH] = {};
    for (size_t at = 2, start = 3; at < length; ++at) {
        if (!IsSeparator(path[at])) continue;
        // The root keeps its separator; a folder below it is named without.
        const size_t end = at == 2 ? 3 : at;
        if (at > 2 && !IsPlainStep(path + start, at - start)) return HandleOwner();
        if (held == std::size(folders) || !SafeCopyNW(step, MAX_PATH, path, end)) return HandleOwner();
        HandleOwner folder = OpenFolderStep(step);
        FILE_ATTRIBUTE_TAG_INFO info = {};
        if (!folder || !StepInfo(folder.get(), step, &info) || !IsPassableFolder(info.FileAttributes, info.ReparseTag))
            return HandleOwner();
        folders[held++] = std::move(folder);
        start = at + 1;
    }
    const wchar_t* name = path + length;
    while (name > path && !IsSeparator(name[-1])) --name;
    if (!IsPlainStep(name, static_cast<size_t>(path + length - name))) return HandleOwner();

    const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    HandleOwner file(CreateFileW(path, access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info = {};
    if (!file || !StepInfo(file.get(), path, &info)) return HandleOwner();
    switch (JudgeNamedFile(info.FileAttributes, info.ReparseTag)) {
    case NamedFileStep::Refuse: return HandleOwner();
    case NamedFileStep::Take: break;
    case NamedFileStep::OpenThrough: {
        // Its filter gives the content; the name may meanwhile lead to
        // another file, which is not the one judged.
        HandleOwner through(
            CreateFileW(path, access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!through || !SameFile(file.get(), through.get())) return HandleOwner();
        file = std::move(through);
        break;
    }
    }
    return IsDiskFileHandle(file.get()) ? std::move(file) : HandleOwner();
}
