#include "OpenSecurity.h"

#include <sddl.h>

namespace {

// Everyone (WD) gets the object's full rights less WRITE_DAC and
// WRITE_OWNER, and for keys less KEY_CREATE_LINK too, so that no user makes
// a key of the tree a link; administrators (BA) and SYSTEM (SY) keep full
// control. Keys: subkeys inherit. Folders: subfolders and files inherit.
const wchar_t* DescriptorText(SharedObjectKind kind) {
    switch (kind) {
        case SharedObjectKind::RegistryKey:
            return L"D:(A;CI;0x3001F;;;WD)(A;CI;KA;;;BA)(A;CI;KA;;;SY)";
        case SharedObjectKind::Folder:
            return L"D:(A;CI;0x1301FF;;;WD)(A;OI;0x1301FF;;;WD)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
        case SharedObjectKind::Mutex:
            return L"D:(A;;0x1301FF;;;WD)(A;;0x1F01FF;;;BA)(A;;0x1F01FF;;;SY)";
    }
    return nullptr;
}

}  // namespace

SharedObjectSecurity::SharedObjectSecurity(SharedObjectKind kind) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(DescriptorText(kind), SDDL_REVISION_1, &m_descriptor,
                                                              nullptr))
        m_descriptor = nullptr;
    m_attributes.nLength = sizeof(m_attributes);
    m_attributes.lpSecurityDescriptor = m_descriptor;
    m_attributes.bInheritHandle = FALSE;
}

SharedObjectSecurity::~SharedObjectSecurity() {
    if (m_descriptor) LocalFree(m_descriptor);
}
