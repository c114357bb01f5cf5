#include "ProgramTrust.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cwchar>
#include <utility>
#include <vector>

#include "PathRules.h"
#include "StringHelpers.h"

namespace {

constexpr size_t kPathChars = 260;

// Administrators and SYSTEM change the folder; ordinary users read and run.
constexpr wchar_t kProgramFolderSddl[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                      FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL;

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

// The account this process runs as.
bool IsOwnAccount(PSID sid) {
    HandleOwner token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size) &&
           EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// That account, when it is an administrator (the spooler runs as SYSTEM;
// Wine writes a folder's list as its owner's).
bool IsOwnAdministratorAccount(PSID sid) {
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    BOOL member = FALSE;
    return IsOwnAccount(sid) && CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
           CheckTokenMembership(nullptr, administrators, &member) && member;
}

// A folder's own rights that let its holder swap what is in it: removing
// or renaming it or its entries, or taking its list or ownership. Adding
// files and folders is not among them.
constexpr ACCESS_MASK kMakerChangeRights =
    DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool IsJudgedTrusted(HANDLE handle, bool (*decide)(DWORD, PSECURITY_DESCRIPTOR)) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (handle == nullptr || !ReadAttributesAndNames(handle, &attributes, nullptr)) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool trusted = decide(attributes, descriptor);
    LocalFree(descriptor);
    return trusted;
}

// The folder's path with one trailing backslash, and the maker's folder
// above it without one; false for a folder with nothing above it.
bool SplitMakerFolder(const wchar_t* folder, wchar_t (&path)[MAX_PATH], wchar_t (&maker)[MAX_PATH]) {
    if (folder == nullptr || folder[0] == 0 || !SafeCopyW(maker, MAX_PATH, folder)) return false;
    size_t length = wcslen(maker);
    if (maker[length - 1] == L'\\') maker[--length] = 0;
    if (!SafeFormatW(path, MAX_PATH, L"%ls\\", maker)) return false;
    wchar_t* last = std::wcsrchr(maker, L'\\');
    if (last == nullptr || last[1] == 0) return false;
    *last = 0;
    return true;
}

}  // namespace

bool PrepareTrustedProgramFolder(const wchar_t* folder) {
    wchar_t path[MAX_PATH], maker[MAX_PATH];
    if (!SplitMakerFolder(folder, path, maker)) return false;
    // Whoever needs the maker's folder first makes it, keeping the
    // inherited list: it is judged whoever made it.
    CreateDirectoryW(maker, nullptr);
    const HeldFolders held(maker);
    if (!IsJudgedTrusted(held.Above(0), IsTrustedMakerSecurity)) return false;
    if (GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES) return true;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProgramFolderSddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    bool made = CreateDirectoryW(folder, &attributes) != FALSE;
    // Set once more as the folder's own: Wine keeps a list given that way
    // (as its owner, group and other rights), not the one of the creation.
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    if (made && GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present)
        made = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder), SE_FILE_OBJECT,
                                     DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     dacl, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return made;
}

namespace {

// The right of an allowing entry and whom it is for; false for an entry
// whose layout is not known (it cannot be told harmless).
bool ReadAllowingAce(const ACE_HEADER* header, ACCESS_MASK* mask, PSID* sid) {
    const BYTE* start = reinterpret_cast<const BYTE*>(header);
    const BYTE* end = start + header->AceSize;
    const BYTE* sidAt = nullptr;
    switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
            if (header->AceSize < offsetof(ACCESS_ALLOWED_ACE, SidStart)) return false;
            *mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->Mask;
            sidAt = start + offsetof(ACCESS_ALLOWED_ACE, SidStart);
            break;
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
            // Header, mask and flags; the two GUIDs follow only when their
            // flags say so, and the SID after them.
            if (header->AceSize < offsetof(ACCESS_ALLOWED_OBJECT_ACE, ObjectType)) return false;
            const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(header);
            *mask = ace->Mask;
            sidAt = start + offsetof(ACCESS_ALLOWED_OBJECT_ACE, ObjectType);
            if (ace->Flags & ACE_OBJECT_TYPE_PRESENT) sidAt += sizeof(GUID);
            if (ace->Flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) sidAt += sizeof(GUID);
            break;
        }
        default:
            return false;
    }
    if (sidAt + 8 > end) return false;
    const auto* candidate = reinterpret_cast<const SID*>(sidAt);
    if (sidAt + 8 + static_cast<size_t>(candidate->SubAuthorityCount) * sizeof(DWORD) > end) return false;
    *sid = const_cast<BYTE*>(sidAt);
    return IsValidSid(*sid) != FALSE;
}

bool IsTrustedInstaller(PSID sid) {
    PSID installer = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer))
        return false;
    const bool same = EqualSid(sid, installer) != FALSE;
    LocalFree(installer);
    return same;
}

}  // namespace

namespace {

// Whether only the trusted owners hold any of the rights through the
// list's allowing entries; with `ownOnly`, entries that apply only to what
// is made in the folder are passed over.
bool OnlyTrustedHold(const ACL* dacl, ACCESS_MASK rights, bool ownOnly) {
    // A missing list lets everyone write.
    if (dacl == nullptr) return false;
    ACL_SIZE_INFORMATION size = {};
    if (!GetAclInformation(const_cast<ACL*>(dacl), &size, sizeof size, AclSizeInformation)) return false;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        switch (header->AceType) {
            // Denying entries only take rights away; audit, alarm and label
            // entries grant none.
            case ACCESS_DENIED_ACE_TYPE:
            case ACCESS_DENIED_OBJECT_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            case SYSTEM_AUDIT_ACE_TYPE:
            case SYSTEM_ALARM_ACE_TYPE:
            case SYSTEM_AUDIT_OBJECT_ACE_TYPE:
            case SYSTEM_ALARM_OBJECT_ACE_TYPE:
            case SYSTEM_AUDIT_CALLBACK_ACE_TYPE:
            case SYSTEM_ALARM_CALLBACK_ACE_TYPE:
            case SYSTEM_AUDIT_CALLBACK_OBJECT_ACE_TYPE:
            case SYSTEM_ALARM_CALLBACK_OBJECT_ACE_TYPE:
            case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
                continue;
            default:
                break;
        }
        if (ownOnly && (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        // Every other entry allows something, in whatever form.
        ACCESS_MASK mask = 0;
        PSID sid = nullptr;
        if (!ReadAllowingAce(header, &mask, &sid)) return false;
        if ((mask & rights) != 0 && !IsTrustedProgramOwner(sid)) return false;
    }
    return true;
}

}  // namespace

bool IsTrustedProgramAcl(const ACL* dacl) { return OnlyTrustedHold(dacl, kChangeRights, false); }

bool IsTrustedMakerAcl(const ACL* dacl) { return OnlyTrustedHold(dacl, kMakerChangeRights, true); }

bool IsTrustedProgramOwner(PSID owner) {
    return IsMachineOwner(owner) || (owner != nullptr && IsValidSid(owner) && IsOwnAdministratorAccount(owner));
}

bool IsMachineOwner(PSID owner) {
    if (owner == nullptr || !IsValidSid(owner)) return false;
    return IsWellKnown(owner, WinBuiltinAdministratorsSid) || IsWellKnown(owner, WinLocalSystemSid) ||
           IsTrustedInstaller(owner);
}

namespace {

std::atomic<FileOwnerSeam> g_ownerSeam{nullptr};

}  // namespace

FileOwnerSeam SetFileOwnerSeam(FileOwnerSeam seam) { return g_ownerSeam.exchange(seam); }

bool IsMachineOwned(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    if (const FileOwnerSeam seam = g_ownerSeam.load()) owner = seam(handle, owner);
    const bool machine = IsMachineOwner(owner);
    LocalFree(descriptor);
    return machine;
}

namespace {

bool IsTrustedSecurity(DWORD attributes, PSECURITY_DESCRIPTOR descriptor, bool (*trustedAcl)(const ACL*)) {
    // A link or mount point leads elsewhere than it looks.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    if (descriptor == nullptr) return false;
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        return false;
    return IsTrustedProgramOwner(owner) && present && trustedAcl(dacl);
}

}  // namespace

bool IsTrustedMakerSecurity(DWORD attributes, PSECURITY_DESCRIPTOR descriptor) {
    return IsPlainFolder(attributes) && IsTrustedSecurity(attributes, descriptor, IsTrustedMakerAcl);
}

bool IsTrustedProgramSecurity(DWORD attributes, PSECURITY_DESCRIPTOR descriptor) {
    return IsTrustedSecurity(attributes, descriptor, IsTrustedProgramAcl);
}

HeldPath::HeldPath(const wchar_t* path, bool folder) {
    if (path == nullptr || path[0] == 0) return;
    const DWORD access = READ_CONTROL | FILE_READ_ATTRIBUTES | (folder ? 0 : GENERIC_READ);
    const DWORD share = FILE_SHARE_READ | (folder ? FILE_SHARE_WRITE : 0);
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | (folder ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    m_handle.reset(CreateFileW(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr));
}

HeldPath::~HeldPath() = default;

bool HeldPath::Trusted() const { return m_handle && IsJudgedTrusted(m_handle.get(), IsTrustedProgramSecurity); }

bool IsTrustedProgramFolder(const wchar_t* folder) { return HeldPath(folder, true).Trusted(); }

bool IsTrustedProgramFile(const wchar_t* path) { return HeldPath(path, false).Trusted(); }

namespace {

// A program file: the command interpreter runs a batch file and parses its
// arguments once more, and other kinds are run by whatever they open with.
bool HasProgramExtension(const wchar_t* path) {
    const size_t length = SafeLengthW(path, kPathChars);
    return length > 4 && _wcsicmp(path + length - 4, L".exe") == 0;
}

}  // namespace

bool IsStartableProgram(const wchar_t* program) {
    // A local drive's path holds no quotation mark, which would end the
    // quoted name early, and names no share or device.
    return IsLocalFilePath(program) && HasProgramExtension(program) && IsExistingFile(program);
}

bool SplitProgramLine(const wchar_t* line, std::wstring& program, std::wstring& rest) {
    program.clear();
    rest.clear();
    const std::wstring text(line != nullptr ? line : L"", line != nullptr ? SafeLengthW(line, 32767) : 0);
    const size_t start = text.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return true;
    size_t end;
    if (text[start] == L'"') {
        const size_t close = text.find(L'"', start + 1);
        if (close == std::wstring::npos) return false;
        // Text glued to the closing quote would be read as part of the
        // program's name by some and as an argument by others.
        if (close + 1 < text.size() && text[close + 1] != L' ' && text[close + 1] != L'\t') return false;
        program = text.substr(start + 1, close - start - 1);
        end = close + 1;
    } else {
        end = std::min(text.find(L" /", start), text.size());
        program = text.substr(start, end - start);
    }
    const size_t last = program.find_last_not_of(L" \t");
    program.erase(last == std::wstring::npos ? 0 : last + 1);
    rest = text.substr(end);
    return true;
}

int StartProcessChecked(const wchar_t* program, const wchar_t* arguments, HandleOwner* started, int show) {
    if (!IsStartableProgram(program)) return 0;
    std::vector<wchar_t> line;
    const size_t programChars = SafeLengthW(program, kPathChars);
    const size_t argumentChars = arguments != nullptr ? SafeLengthW(arguments, 32767) : 0;
    line.reserve(programChars + argumentChars + 3);
    line.push_back(L'"');
    line.insert(line.end(), program, program + programChars);
    line.push_back(L'"');
    if (arguments != nullptr) line.insert(line.end(), arguments, arguments + argumentChars);
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (show != kShowAsProgramChooses) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(show);
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0;
    const HandleOwner thread(process.hThread);
    HandleOwner owned(process.hProcess);
    if (started) *started = std::move(owned);
    return 1;
}

TrustedProgramFolder::TrustedProgramFolder(const wchar_t* folder)
    : m_folders(SplitMakerFolder(folder, m_path, m_maker) ? m_maker : nullptr) {
    if (!IsJudgedTrusted(m_folders.Above(0), IsTrustedMakerSecurity)) return;
    const size_t length = wcslen(m_path);
    wchar_t name[MAX_PATH];
    if (!SafeCopyNW(name, MAX_PATH, m_path + wcslen(m_maker) + 1, length - wcslen(m_maker) - 2) ||
        !m_folders.Descend(name) || !IsJudgedTrusted(m_folders.Above(0), IsTrustedProgramSecurity))
        m_judgement = kUntrustedProgramFolder;
    else
        m_judgement = 0;
}

bool TrustedProgramFolder::Holds(const wchar_t* path) const {
    const size_t folder = wcslen(m_path);
    if (path == nullptr || folder == 0 || SafeLengthW(path, kPathChars) <= folder) return false;
    return CompareStringOrdinal(path, static_cast<int>(folder), m_path, static_cast<int>(folder), TRUE) ==
               CSTR_EQUAL &&
           std::wcspbrk(path + folder, L"\\/") == nullptr;
}

namespace {

std::atomic<TrustedStartSeam> g_startSeam{nullptr};

}  // namespace

TrustedStartSeam SetTrustedStartSeam(TrustedStartSeam seam) { return g_startSeam.exchange(seam); }

int StartTrustedProgram(const TrustedProgramFolder& folder, const wchar_t* program, const wchar_t* arguments,
                        HandleOwner* started) {
    if (folder.Judgement() != 0) return folder.Judgement();
    if (!folder.Holds(program)) return kUntrustedProgramFile;
    const HeldPath heldProgram(program, false);
    if (!heldProgram.Trusted()) return kUntrustedProgramFile;
    if (const TrustedStartSeam seam = g_startSeam.load()) seam(program);
    return StartProcessChecked(program, arguments, started);
}

int StartTrustedProgram(const wchar_t* folder, const wchar_t* program, const wchar_t* arguments,
                        HandleOwner* started) {
    const TrustedProgramFolder held(folder);
    return StartTrustedProgram(held, program, arguments, started);
}

bool IsOwnUserFileInfo(DWORD attributes, DWORD names, PSID owner) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || names != 1) return false;
    return owner != nullptr && IsValidSid(owner) &&
           (IsOwnAccount(owner) || IsWellKnown(owner, WinBuiltinAdministratorsSid));
}

bool IsOwnUserFile(HANDLE file) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES, names = 0;
    if (file == INVALID_HANDLE_VALUE || !ReadAttributesAndNames(file, &attributes, &names)) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const bool own = IsOwnUserFileInfo(attributes, names, owner);
    LocalFree(descriptor);
    return own;
}
