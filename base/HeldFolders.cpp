/*
 * Walks a folder path from the drive's root, opening one handle per step and keeping them in order
 * in m_steps, beside the path's text in m_path. The constructor, Descend and DescendOrMake all
 * reach HoldOpened, which judges a folder by its open handle before storing it. Once a step cannot
 * be opened or is refused, LetGo drops the handles and m_held is false, after which Above answers
 * null and neither descent goes further.
 */
#include "HeldFolders.h"

#include <winternl.h>

#include <atomic>
#include <cwchar>
#include <iterator>
#include <utility>

#include "PathRules.h"
#include "StringHelpers.h"

namespace {

std::atomic<HeldFolderAttributes> g_attributes{nullptr};
std::atomic<HeldFolderMakeSeam> g_make{nullptr};

bool IsStepName(const wchar_t* step, size_t length) {
    return length > 0 && !(step[0] == L'.' && (length == 1 || (length == 2 && step[1] == L'.')));
}

// Every step below the root names a folder: no "\\", ".", "..", "/"; one
// trailing backslash at most.
bool IsPlainFolderPath(const wchar_t* path) {
    if (!IsLocalFilePath(path) || path[2] != L'\\' || wcschr(path, L'/') != nullptr) return false;
    // Starts after "X:\". For "C:\a\" the last step begins at the terminator and ends the loop,
    // while "C:\a\\b" gives a step of length 0 and is refused.
    for (const wchar_t* step = path + 3; *step != 0;) {
        const wchar_t* end = wcschr(step, L'\\');
        const size_t length = end ? static_cast<size_t>(end - step) : wcslen(step);
        if (!IsStepName(step, length)) return false;
        if (end == nullptr) break;
        step = end + 1;
    }
    return true;
}

}  // namespace

HeldFolderAttributes SetHeldFolderAttributes(HeldFolderAttributes seam) { return g_attributes.exchange(seam); }

HeldFolderMakeSeam SetHeldFolderMakeSeam(HeldFolderMakeSeam seam) { return g_make.exchange(seam); }

HeldFolders::HeldFolders(const wchar_t* folder) {
    if (folder == nullptr || SafeLengthW(folder, MAX_PATH) >= MAX_PATH || !IsPlainFolderPath(folder) ||
        !SafeCopyW(m_path, MAX_PATH, folder))
        return;
    size_t length = wcslen(m_path);
    // The root keeps its backslash, since "C:" alone would name the drive's current folder.
    if (length > 3 && m_path[length - 1] == L'\\') m_path[--length] = 0;
    // The root, then each folder at its backslash and the last at the end.
    bool held = HoldStep(3);
    // For "C:\a\b" this holds the first 4 characters, "C:\a", then all 6.
    for (size_t at = 4; held && at <= length; ++at)
        if (at == length || m_path[at] == L'\\') held = HoldStep(at);
    m_held = held;
    if (!held) LetGo();
}

HandleOwner OpenFolderStep(const wchar_t* step, DWORD moreAccess) {
    return HandleOwner(CreateFileW(step, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | moreAccess,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

void HeldFolders::LetGo() {
    while (m_count > 0) m_steps[--m_count].reset();
}

bool HeldFolders::HoldStep(size_t length) {
    if (m_count == std::size(m_steps)) return false;
    wchar_t step[MAX_PATH] = {};
    if (!SafeCopyNW(step, MAX_PATH, m_path, length)) return false;
    return HoldOpened(OpenFolderStep(step, READ_CONTROL), step);
}

bool HeldFolders::HoldOpened(HandleOwner folder, const wchar_t* step) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (!folder || !ReadAttributesAndNames(folder.get(), &attributes, nullptr)) return false;
    // Loaded once, so that an exchange on another thread cannot null the pointer between the test
    // and the call.
    if (const HeldFolderAttributes seam = g_attributes.load()) attributes = seam(step, attributes);
    if (!IsPlainFolder(attributes)) {
        m_refused = true;
        return false;
    }
    m_steps[m_count++] = std::move(folder);
    return true;
}

// The handle stays owned by m_steps. With "C:\a\b" held, 2 gives the root and 3 gives null.
HANDLE HeldFolders::Above(size_t up) const {
    return m_held && up < m_count ? m_steps[m_count - 1 - up].get() : nullptr;
}

bool HeldFolders::AppendName(const wchar_t* name) {
    if (!m_held || name == nullptr) return false;
    const size_t length = SafeLengthW(name, MAX_PATH);
    if (!IsStepName(name, length) || wcspbrk(name, L"\\/:") != nullptr) return false;
    wchar_t deeper[MAX_PATH];
    const size_t at = wcslen(m_path);
    // Built in a second buffer because m_path is itself a source. The root already ends in a
    // backslash, so "C:\" and "a" give "C:\a" without a second one.
    if (!SafeFormatW(deeper, MAX_PATH, m_path[at - 1] == L'\\' ? L"%ls%ls" : L"%ls\\%ls", m_path, name))
        return false;
    return SafeCopyW(m_path, MAX_PATH, deeper);
}

bool HeldFolders::Descend(const wchar_t* name) {
    if (!AppendName(name)) return false;
    m_held = HoldStep(wcslen(m_path));
    if (!m_held) LetGo();
    return m_held;
}

bool HeldFolders::DescendOrMake(const wchar_t* name, PSECURITY_DESCRIPTOR security) {
    // Room is checked before anything is made, so that no folder is created that could not then be
    // held. AppendName succeeds only while m_held is set, so a last step exists to index below.
    if (m_count == std::size(m_steps) || !AppendName(name)) return false;
    const HANDLE parent = m_steps[m_count - 1].get();
    UNICODE_STRING text;
    // Counted in bytes without the terminator: "ab" gives 4.
    text.Length = text.MaximumLength = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
    text.Buffer = const_cast<wchar_t*>(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, security);
    // A folder, and a link found under the name opened as it is.
    const ULONG options = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT;
    if (const HeldFolderMakeSeam seam = g_make.load())
        seam(attributes.RootDirectory, text.Buffer, attributes.SecurityDescriptor, options);
    // As OpenFolderStep opens a step: its deletion not shared.
    IO_STATUS_BLOCK io = {};
    HANDLE opened = nullptr;
    const LONG status =
        NtCreateFile(&opened, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE, &attributes, &io,
                     nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN_IF, options, nullptr, 0);
    // The native call reports only through its status, so a failure is translated for callers that
    // read the last error.
    if (status < 0) SetLastError(RtlNtStatusToDosError(status));
    m_held = status >= 0 && HoldOpened(HandleOwner(opened), m_path);
    if (!m_held) LetGo();
    return m_held;
}
