// Shared-printer monitoring behind check box 208 of the preferences: when
// it is offered and enabled, the status agent's switch, and the
// print-server progress service program installed, refreshed or removed to
// match. Systems after NT 5.0 hide the box, and nothing here runs there.
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <new>

#include "QtmEnvDlg.h"
#include "base/ProgramTrust.h"
#include "statuscore/BiDirectional.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/WaitDlg.h"

namespace {

constexpr wchar_t kDefaultServiceName[] = L"VEXOR_PM_RPCV2_01";
constexpr wchar_t kShare4Key[] = L"Software\\VEXOR\\VQPrinter4\\SHARE4";
constexpr wchar_t kNwLinkKey[] = L"Enum\\Network\\NWLINK";
constexpr wchar_t kAuxFolder[] = L"\\VEXOR\\QZAUXPROG";
constexpr UINT kWarningText = 1226;
constexpr UINT kWarningCaption = 1100;
constexpr int kPathChars = MAX_PATH - 1;
constexpr int kRemoveWaits = 20;
constexpr DWORD kRemoveWait = 500;

bool KeyOpens(HKEY root, const wchar_t* path) {
    KeyOwner key;
    return RegOpenKeyExW(root, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

void Disable(HWND item) {
    if (item) SetWindowLongPtrW(item, GWL_STYLE, GetWindowLongPtrW(item, GWL_STYLE) | WS_DISABLED);
}

const wchar_t* FileNamePart(const wchar_t* path) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

ULONGLONG Ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The service program runs with the system's rights: it is copied into
// and started from a folder and a file that ordinary users could neither
// have put there nor changed (as the driver's sharing program of the same
// folder), under a maker's folder they cannot swap it in, each held from
// its check until the program has started. 1 copied; -4 a copy that
// failed, after which the old file is not started either: it is not the
// program asked for.
int CopyServiceProgram(const CRefString& source, const CRefString& target, CFuncTrace& trace) {
    // Every folder of the target's path is held: the name leads into the
    // folder judged.
    if (CopyFileW(source, target, FALSE)) return 1;
    trace.Print(L"Not copied : %s, error %lu\n", target.GetString(), GetLastError());
    return -4;
}

// False only when it was not started for that. The process goes to
// `process` when one is given.
bool StartServiceProgram(const TrustedProgramFolder& folder, const CRefString& target, const wchar_t* action,
                         CFuncTrace& trace, HandleOwner* process) {
    const int started = StartTrustedProgram(folder, target, CRefString(L" ") + action, process);
    if (started < 0) {
        trace.Print(L"Not started : %s may be changed by ordinary users\n", target.GetString());
        return false;
    }
    if (!started) trace.Print(L"Start failed\n");
    return true;
}

}  // namespace

CRefString CQtmEnvDlg::ServiceName() const {
    return m_szServiceName.IsEmpty() ? CRefString(kDefaultServiceName) : m_szServiceName;
}

CRefString CQtmEnvDlg::ServiceSource() {
    wchar_t source[MAX_PATH] = {};
    GetQtmSrvPath(source, MAX_PATH, m_szDriverName, m_szModelId, m_szPrinterName);
    return source;
}

int CQtmEnvDlg::InitSharedCheck() {
    CFuncTrace trace(L"CQtmEnvDlg::InitSharedCheck");
    if (!m_bSharedAvailable) return 1;
    HWND box = Item(kQtmShared);
    bool shared = false;
    {
        CCheckBid bid(m_szDriverName, m_szPrinterName);
        const int level = bid.GetLevel();
        if (level == 4) shared = KeyOpens(HKEY_LOCAL_MACHINE, kShare4Key);
        else if (level != 3) shared = IsSharedRequestRouter() != 0;
    }
    if (!shared) {
        Disable(box);
        m_bSharedDisabled = 1;
        return 1;
    }
    m_bSharedEnabledBySetup = IsEnableSharedCheck();
    if (m_bSmartType && !m_bSharedEnabledBySetup) {
        Disable(box);
        m_bSharedDisabled = 1;
        return 1;
    }
    if (m_dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (!IsAdminUser()) {
            Disable(box);
            m_bSharedDisabled = 1;
        }
        CCheckBid bid(m_szDriverName, m_szPrinterName);
        const int allowed = bid.IsAllowMonitoring();
        const int state = ChkSRP();
        trace.Print(L"allowed = %d, service = %d\n", allowed, state);
        if (state == -1) {
            if (allowed) SetSRP(1);
        } else if (state == 1 || state == 2) {
            if (allowed) UpdateSRP();
            else SetSRP(0);
        }
        return 1;
    }
    if (m_bSharedAllowed && IsNwLinkInstalled() == 1) {
        ShowSharedWarning();
        CWaitDlg agent(m_szDriverName, m_szPrinterName, nullptr, nullptr);
        agent.RunVqApiSet(0);
        m_bSharedAllowed = 0;
        m_bSharedAllowedAtStart = 0;
    }
    return 1;
}

void CQtmEnvDlg::OnSharedCheck() {
    UpdateData(1);
    if (!m_bSharedAllowed) return;
    if (m_dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && IsNwLinkInstalled() == 1) {
        ShowSharedWarning();
        m_bSharedAllowed = 0;
    }
    UpdateData(0);
}

void CQtmEnvDlg::RunSharedStep(int mode) {
    CFuncTrace trace(L"CQtmEnvDlg::RunSharedStep");
    int switched = 0;
    {
        CWaitDlg agent(m_szDriverName, m_szPrinterName, m_szResourcePath, m_hWnd);
        if (agent.GetModule()) {
            agent.SetMode(mode);
            if (agent.HasTemplate()) agent.DoModal();
            else agent.SetSAgentEx(mode);
            switched = agent.GetResult();
        }
        trace.Print(L"mode = %d, switched = %d\n", mode, switched);
        if (m_dwPlatformId != VER_PLATFORM_WIN32_NT) return;
        CCheckBid bid(m_szDriverName, m_szPrinterName);
        const int allowed = bid.IsAllowMonitoring();
        const int state = ChkSRP();
        if (state == -1) {
            if ((switched && mode == 1) || allowed == 1) SetSRP(1);
        } else if (allowed == 0 || (switched && mode == 0)) {
            SetSRP(0);
        }
    }
}

int CQtmEnvDlg::IsEnableSharedCheck() {
    const CRefString key = QtmDriverKey(m_szDriverName);
    if (key.GetLength() > kPathChars) return 0;
    CDatReader reader;
    return reader.GetPrivateRegDword(m_szPrinterName, key, L"SAgentType") == 0 ? 0 : 1;
}

int CQtmEnvDlg::IsAdminUser() {
    HandleOwner token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) {
        if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()))
            return 0;
    }
    int admin = 0;
    DWORD needed = 0;
    if (!GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &needed) &&
        GetLastError() == ERROR_INSUFFICIENT_BUFFER &&
        needed) {
        std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]);
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        if (block && GetTokenInformation(token.get(), TokenGroups, block.get(), needed, &needed) &&
            AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                     &administrators)) {
            const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(block.get());
            for (DWORD i = 0; i < groups->GroupCount && !admin; ++i)
                if (EqualSid(groups->Groups[i].Sid, administrators)) admin = 1;
            FreeSid(administrators);
        }
    }
    return admin;
}

int CQtmEnvDlg::IsNwLinkInstalled() {
    if (m_nCommLevel >= 2) return 0;
    return KeyOpens(HKEY_LOCAL_MACHINE, kNwLinkKey) ? 1 : 0;
}

void CQtmEnvDlg::ShowSharedWarning() {
    CRefString text, caption;
    if (!text.LoadString(kWarningText)) text.Empty();
    if (!caption.LoadString(kWarningCaption)) caption.Empty();
    RtlMessageBox(m_hWnd, text, caption, MB_OK);
}

int CQtmEnvDlg::ChkSRP() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return -2;
    SC_HANDLE service = OpenServiceW(manager, ServiceName(), SERVICE_QUERY_STATUS);
    if (!service) {
        CloseServiceHandle(manager);
        return -1;
    }
    SERVICE_STATUS status{};
    const int state = QueryServiceStatus(service, &status) ? (status.dwCurrentState == SERVICE_RUNNING ? 2 : 1) : 0;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return state;
}

CRefString CQtmEnvDlg::SrpTargetFolder() {
    wchar_t folder[MAX_PATH] = {};
    if (!m_szServiceName.IsEmpty()) {
        PIDLIST_ABSOLUTE list = nullptr;
        if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_APPDATA, &list)) && list) {
            wchar_t common[MAX_PATH] = {};
            if (SHGetPathFromIDListW(list, common) && wcslen(common) + wcslen(kAuxFolder) < MAX_PATH)
                swprintf(folder, MAX_PATH, L"%ls%ls", common, kAuxFolder);
            CoTaskMemFree(list);
        }
    }
    if (!folder[0]) {
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) folder[0] = 0;
    }
    return folder;
}

// 1 once the program was started (or its start failed), -1 without a
// path, -2 without a source, -3 when the folder or the program may be
// changed by ordinary users (nothing copied or started), -4 when the copy
// failed for another reason (nothing started).
int CQtmEnvDlg::SetSRP(int install, HandleOwner* process) {
    CFuncTrace trace(L"CQtmEnvDlg::SetSRP");
    const CRefString source = ServiceSource();
    if (source.IsEmpty()) return -1;
    if (!HandleOwner(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)))
        return -2;
    const CRefString folder = SrpTargetFolder();
    if (folder.IsEmpty()) return -1;
    const CRefString folderPath = folder + L"\\";
    CRefString target = folderPath + FileNamePart(source);
    if (target.GetLength() > kPathChars) return -1;
    const wchar_t* action = install ? L"/IS" : L"/R";
    if (target.GetLength() + 1 + static_cast<int>(wcslen(action)) > kPathChars) return -1;
    if (install) PrepareTrustedProgramFolder(folderPath);
    const TrustedProgramFolder held(folderPath);
    if (held.Judgement() != 0) {
        trace.Print(L"Not %s : %s or the folder above it may be changed by ordinary users\n",
                    install ? L"copied" : L"started", folderPath.GetString());
        return -3;
    }
    if (install) {
        const int copied = CopyServiceProgram(source, target, trace);
        if (copied < 0) return copied;
    }
    trace.Print(L"%s %s\n", target.GetString(), action);
    return StartServiceProgram(held, target, action, trace, process) ? 1 : -3;
}

int CQtmEnvDlg::GetSrpTarget(const wchar_t* source, wchar_t* target) {
    if (!HasText(source) || !target) return -1;
    target[0] = 0;
    const CRefString folder = SrpTargetFolder();
    if (folder.IsEmpty()) return -1;
    const CRefString path = folder + L"\\" + FileNamePart(source);
    if (path.GetLength() > kPathChars) return -1;
    FILETIME sourceTimes[3] = {}, targetTimes[3] = {};
    {
        const HandleOwner sourceFile(CreateFileW(source, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!sourceFile ||
            !GetFileTime(sourceFile.get(), &sourceTimes[0], &sourceTimes[1], &sourceTimes[2]))
            return -3;
    }
    bool targetRead = false;
    {
        const HandleOwner targetFile(CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        targetRead = targetFile &&
                     GetFileTime(targetFile.get(), &targetTimes[0], &targetTimes[1], &targetTimes[2]) != FALSE;
    }
    wmemcpy(target, path.GetString(), path.GetLength() + 1);
    // The last-access times decide, as the installed copies were always compared.
    return targetRead && Ticks(targetTimes[1]) >= Ticks(sourceTimes[1]) ? 0 : 1;
}

int CQtmEnvDlg::UpdateSRP() {
    CFuncTrace trace(L"CQtmEnvDlg::UpdateSRP");
    const CRefString source = ServiceSource();
    if (source.IsEmpty()) return -1;
    wchar_t target[MAX_PATH] = {};
    const int result = GetSrpTarget(source, target);
    if (result <= 0) return result;
    HandleOwner removal;
    SetSRP(0, &removal);
    for (int i = 0; i < kRemoveWaits && ChkSRP() >= 0; ++i) Sleep(kRemoveWait);
    // The removal runs from the copy until it has ended, and the file of a
    // program that runs cannot be copied over.
    if (removal) WaitForSingleObject(removal.get(), kRemoveWaits * kRemoveWait);
    // SetSRP copies it once more through the same checks before it starts it.
    SetSRP(1);
    return 1;
}
