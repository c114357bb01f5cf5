// The rendering records (id 232): the settings, job and names records that
// the rendering module otherwise gets from the settings handle, made by the
// same builders from the call's settings object. A session remembers one
// record of each kind so that VXDD_Close releases what the caller left.
#include <new>

#include "VxddCommand.h"
#include "VxddForms.h"
#include "driverentry/RenderBuilder.h"

namespace {

constexpr DWORD kRenderKindsOffered = 0x7;
constexpr DWORD kRangeBlockSize = 16;

enum RenderAction : DWORD { kNothing = 0, kCreate = 1, kRelease = 2 };

// The builder's kind of an external kind and the session slot that keeps
// its record; false for a kind the command does not offer.
bool KindOf(DWORD external, VxddSession* session, int* builderKind, void*** slot) {
    static const int kBuilderKinds[] = {kRenderKindModel, kRenderKindJob, kRenderKindFileList};
    if (external > 2 || (kRenderKindsOffered & (1u << external)) == 0) return false;
    *builderKind = kBuilderKinds[external];
    *slot = nullptr;
    if (session != nullptr) {
        void** slots[] = {&session->settingsBlock, &session->jobBlock, &session->namesBlock};
        *slot = slots[external];
    }
    return true;
}

class CCmSlOpt : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }

    int DoGet(INT_PTR data) override {
        auto* request = VxddCheckedBlock<VxddRenderRequest>(data, sizeof(VxddRenderRequest));
        if (request == nullptr) return kVxddBadArgument;
        int builderKind = 0;
        void** slot = nullptr;
        if (!KindOf(request->kind, Session(), &builderKind, &slot)) return kVxddBadArgument;
        switch (request->action) {
            case kNothing: return kVxddOk;
            case kCreate: return Create(request, builderKind, slot);
            case kRelease: return VxddReleaseRenderRecord(Session(), static_cast<int>(request->kind), request->record);
            default: return kVxddBadArgument;
        }
    }

    int DoGetRange(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kRangeBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        VxddBlockWrite(block, 8, kRenderKindsOffered);
        return kVxddOk;
    }

private:
    int Create(VxddRenderRequest* request, int builderKind, void** slot) {
        // One record of each kind per session.
        if (slot != nullptr && *slot != nullptr) return kVxddBadArgument;
        DorlanRecord record = {};
        record.settings = &Data();
        void* made = AllocRenderStruct(&m_context, builderKind, &record);
        request->record = made;
        if (made == nullptr) return kVxddNoSettings;
        if (!FillRenderStruct(&m_context, builderKind, made, &record)) {
            // A half-filled record is of no use to the caller, and without a
            // session nobody could release it.
            RenderStructContext fresh = {};
            FreeRenderStruct(&fresh, builderKind, made);
            request->record = nullptr;
            return kVxddNoSettings;
        }
        if (slot != nullptr) *slot = made;
        return kVxddOk;
    }

    RenderStructContext m_context = {};
};

}  // namespace

int VxddReleaseRenderRecord(VxddSession* session, int kind, void* record) {
    int builderKind = 0;
    void** slot = nullptr;
    if (session == nullptr || record == nullptr || kind < 0) return kVxddBadArgument;
    if (!KindOf(static_cast<DWORD>(kind), session, &builderKind, &slot) || *slot != record) return kVxddBadArgument;
    RenderStructContext fresh = {};
    if (!FreeRenderStruct(&fresh, builderKind, record)) return kVxddNoSettings;
    *slot = nullptr;
    return kVxddOk;
}

CDevCommand* NewRenderCommand(void* record, int id, bool* known) {
    *known = id == 232;
    return *known ? new (std::nothrow) CCmSlOpt(record) : nullptr;
}
