// The printer information (id 217): integers and the disk revision from
// the model's information file, and the model-variant value.
#include <cstring>
#include <memory>
#include <new>

#include "VxddCommand.h"
#include "VxddForms.h"
#include "base/StringHelpers.h"
#include "base/TextBuffers.h"
#include "settings/Data.h"

namespace {

// Read-only. With a session the first successful read is kept and answers later calls; without
// one, each call reads the file straight into the caller's block.
class CCmPrInf : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGetRange(INT_PTR) override { return kVxddUnsupported; }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        auto* caller = reinterpret_cast<VxddPrinterInfo*>(data);
        VxddSession* session = Session();
        if (session == nullptr) return Read(caller);
        int result = kVxddOk;
        if (!session->infoCached) {
            VxddPrinterInfo fresh = {};
            // Pointing at the session's buffer makes the read fetch the revision text even if this
            // caller did not ask for it, so the cache can serve one who does.
            fresh.revision = session->revision;
            result = Read(&fresh);
            // A failed read is not cached: the next call tries again.
            if (result != kVxddOk) return result;
            session->info = fresh;
            session->infoCached = 1;
        }
        // The structure copy would replace the caller's pointer with the session's, so it is saved
        // and put back.
        char* text = caller->revision;
        *caller = session->info;
        caller->revision = text;
        if (text != nullptr) std::memcpy(text, session->revision, kVxddRevisionBytes);
        return result;
    }

private:
    // A missing key reads as 0; only a missing file path or a failed allocation ends the read
    // early.
    int Read(VxddPrinterInfo* info) {
        CData& d = Data();
        info->version = 1;
        wchar_t path[MAX_PATH] = {};
        if (!d.FlnxGetFilePath(path, MAX_PATH)) return kVxddNoSettings;
        info->category = GetPrivateProfileIntW(L"PrnterInfo", L"Category", 0, path);
        info->inkCount = GetPrivateProfileIntW(L"InkInfo", L"NumInk", 0, path);
        info->inkKind = GetPrivateProfileIntW(L"InkInfo", L"KindInk", 0, path);
        info->cartridgeKind = GetPrivateProfileIntW(L"InkInfo", L"KindIC", 0, path);
        if (info->revision != nullptr) {
            constexpr DWORD kChars = kVxddRevisionBytes + 1;
            std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[kChars]());
            if (!text) return kVxddUnsupported;
            GetPrivateProfileStringW(L"VersionInformation", L"DiskRevision", L"", text.get(), kVxddRevisionBytes, path);
            char* ansi = WideToAnsiAlloc(text.get());
            SafeCopyA(info->revision, kVxddRevisionBytes, ansi != nullptr ? ansi : "");
            // The converted text is a global memory block owned here; a null one was stored as
            // empty text.
            if (ansi != nullptr) GlobalFree(ansi);
        }
        info->modelVariant = ModelVariant();
        std::memset(info->zero, 0, sizeof(info->zero));
        return kVxddOk;
    }

    // Packs the key bytes chosen by the mask, lowest bit first, into one value. Mask 0x0005 with
    // key[0] = 0x12 and key[2] = 0x34 gives 0x3412. Bits after the fourth set one are ignored.
    DWORD ModelVariant() {
        CData& d = Data();
        int mask = 0, entry = 0;
        d.GetModelVariantMask(&mask);
        if (mask == 0) return 0;
        d.GetModelOwnVariant(&entry);
        BYTE key[kModelKeySize] = {};
        if (!d.GetModelKey(entry, key)) return 0;
        DWORD value = 0;
        int taken = 0;
        for (int j = 0; j < 16 && taken < 4; ++j) {
            if ((mask & (1 << j)) == 0) continue;
            value |= static_cast<DWORD>(key[j]) << (8 * taken);
            ++taken;
        }
        return value;
    }
};

}  // namespace

// A null result with known true means the allocation failed; known false means the id belongs
// elsewhere.
CDevCommand* NewInfoCommand(void* record, int id, bool* known) {
    *known = true;
    switch (id) {
        case 217: return new (std::nothrow) CCmPrInf(record);
        default: *known = false; return nullptr;
    }
}
