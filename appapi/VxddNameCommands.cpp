// The name strings (ids 213 ANSI and 1024 UTF-16): names of papers,
// sources, media and options, labels from the user-interface resource
// library, and the driver's paths.
#include <cstring>
#include <memory>
#include <new>

#include "VxddCommand.h"
#include "VxddForms.h"
#include "base/StringHelpers.h"
#include "base/TextBuffers.h"
#include "settings/Data.h"

namespace {

constexpr DWORD kNameChars = 128;
constexpr DWORD kPathChars = 260;

enum NameKind : DWORD {
    kPaperName = 1,
    kSourceName = 2,
    kMediaName = 3,
    kModuleName = 4,
    kTempFolder = 5,
    kOptionName = 6,
    kLabel1699 = 7,
    kLabel1600 = 8,
    kFilePath = 9,
};

// Characters the kind needs, 0 for a kind the command does not know.
DWORD CharsOfKind(DWORD kind, bool withPaths) {
    switch (kind) {
        case kPaperName:
        case kSourceName:
        case kMediaName:
        case kOptionName:
        case kLabel1699:
        case kLabel1600: return kNameChars;
        case kModuleName:
        case kTempFolder: return kPathChars;
        case kFilePath: return withPaths ? kPathChars : 0;
        default: return 0;
    }
}

// What a name resolves to: a string of the resource library, a text that
// was written into the output, or nothing (an empty text).
struct NameAnswer {
    int result = kVxddOk;
    UINT number = 0;  // string number, 0 when the text is already there
};

class CCmStrng : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGetRange(INT_PTR) override { return kVxddUnsupported; }

    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        auto* query = reinterpret_cast<VxddNameQuery*>(data);
        query->version = kVxddBlockVersion;
        query->size = sizeof(VxddNameQuery);
        const DWORD chars = CharsOfKind(query->kind, true);
        if (chars == 0) return kVxddBadArgument;
        query->capacity = chars;
        auto* buffer = static_cast<char*>(query->buffer);
        if (buffer == nullptr) return kVxddOk;
        buffer[0] = '\0';
        std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[chars + 1]());
        if (!text) return kVxddUnsupported;
        const NameAnswer answer = Resolve(query->kind, query->value, text.get(), chars + 1);
        if (answer.result != kVxddOk) return answer.result;
        if (answer.number != 0) {
            HMODULE module = GetResourceModule();
            if (module == nullptr) return kVxddNoSettings;
            LoadStringW(module, answer.number, text.get(), static_cast<int>(chars + 1));
        }
        char* ansi = WideToAnsiAlloc(text.get());
        if (ansi == nullptr) return kVxddUnsupported;
        SafeCopyA(buffer, chars, ansi);
        GlobalFree(ansi);
        return kVxddOk;
    }

    // The string number of the name, or its text written into out (chars
    // with the terminator).
    NameAnswer Resolve(DWORD kind, DWORD value, wchar_t* out, size_t chars) {
        CData& d = Data();
        NameAnswer answer;
        const int v = static_cast<int>(value);
        switch (kind) {
            case kPaperName: return PaperName(v != 0 ? v : d.GetPaperSize(), out, chars);
            case kSourceName: {
                const int at = Find(&CCfgDat::GetSourceRecordCount, &CCfgDat::GetSourceRecordId, v != 0 ? v : d.GetDefaultSource());
                return StringOf(at < 0 ? 0 : 1500 + Field(&CCfgDat::GetSourceNameNumber, at));
            }
            case kMediaName: {
                const int at = Find(&CCfgDat::GetMediaRecordCount, &CCfgDat::GetMediaRecordId, v != 0 ? v : d.GetMediaType());
                if (at < 0) return StringOf(0);
                const int n = Field(&CCfgDat::GetMediaNameNumber, at);
                return StringOf(n >= 100 ? 4700 + n : 1100 + n);
            }
            case kOptionName: {
                const int at = Find(&CCfgDat::GetOutputOptionRecordCount, &CCfgDat::GetOutputOptionValue, v != 0 ? v : d.GetDuplexMedia());
                return StringOf(at < 0 ? 0 : 1580 + Field(&CCfgDat::GetOutputOptionNameNumber, at));
            }
            case kLabel1699:
            case kLabel1600:
                // 0 names no label; string numbers are 16-bit, and a larger
                // one would be taken for a resource name.
                if (value == 0) return answer;
                if (value > 0xFFFF) return StringOf(0);
                return StringOf(static_cast<int>((kind == kLabel1699 ? 1699u : 1600u) + value));
            case kModuleName: return TextOf(d.FlnxGetModuleName(out, chars));
            case kTempFolder: return TextOf(d.GetTempFolder(out, chars));
            case kFilePath:
                switch (value) {
                    case 0: return answer;
                    case 1: return TextOf(d.FlnxGetOutputModulePath(out, chars));
                    case 2: return TextOf(d.GetHalftoneModulePath(out, chars));
                    case 3: return TextOf(d.GetWeaveModulePath(out, chars));
                    case 4:
                    case 5:
                    case 6:
                    case 7: return TextOf(d.GetModelVariantFile(out, chars));
                    default: return StringOf(0);
                }
            default: return StringOf(0);
        }
    }

private:
    using CountOp = int (CCfgDat::*)(int*);

    // The first record of a table whose id field is id; -1 when none.
    int Find(CountOp count, CfgField id, int wanted) {
        int n = 0;
        (static_cast<CCfgDat&>(Data()).*count)(&n);
        for (int i = 0; i < n; ++i) {
            int field = 0;
            if ((static_cast<CCfgDat&>(Data()).*id)(i, &field) && field == wanted) return i;
        }
        return -1;
    }

    // A built-in paper names a string (its own id when its record says
    // -1), a user paper gives its own name.
    NameAnswer PaperName(int id, wchar_t* out, size_t chars) {
        const int at = Find(&CCfgDat::GetPaperRecordCount, &CCfgDat::GetPaperRecordId, id);
        if (at >= 0) {
            const int number = Field(&CCfgDat::GetPaperUnknown2, at);
            return StringOf(number == -1 ? id : number);
        }
        CData& d = Data();
        int users = 0;
        d.GetItemCountE(&users);
        for (int j = 0; j < users; ++j) {
            int field = 0;
            if (!d.GetUserPaperId(j, &field) || field != id) continue;
            return TextOf(d.GetUserPaperName(j, out, static_cast<int>(chars)));
        }
        return StringOf(0);
    }

    static NameAnswer StringOf(int number) {
        NameAnswer answer;
        if (number <= 0 || number > 0xFFFF) answer.result = kVxddBadArgument;
        else answer.number = static_cast<UINT>(number);
        return answer;
    }
    static NameAnswer TextOf(int produced) {
        NameAnswer answer;
        if (!produced) answer.result = kVxddNoSettings;
        return answer;
    }
};

// The same names in UTF-16, written straight into the caller's buffer.
class CCmStrgW : public CCmStrng {
public:
    using CCmStrng::CCmStrng;

protected:
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        auto* query = reinterpret_cast<VxddNameQuery*>(data);
        if (query->version != kVxddBlockVersion || query->size < sizeof(VxddNameQuery)) return kVxddBadArgument;
        const DWORD chars = CharsOfKind(query->kind, false);
        if (chars == 0) return kVxddBadArgument;
        query->capacity = chars * sizeof(wchar_t);
        auto* buffer = static_cast<wchar_t*>(query->buffer);
        if (buffer == nullptr) return kVxddOk;
        buffer[0] = L'\0';
        const NameAnswer answer = Resolve(query->kind, query->value, buffer, chars);
        if (answer.result != kVxddOk || answer.number == 0) return answer.result;
        HMODULE module = GetResourceModule();
        if (module == nullptr) return kVxddNoSettings;
        LoadStringW(module, answer.number, buffer, static_cast<int>(chars));
        return kVxddOk;
    }
};

}  // namespace

CDevCommand* NewNameCommand(void* record, int id, bool* known) {
    *known = true;
    switch (id) {
        case 213: return new (std::nothrow) CCmStrng(record);
        case 1024: return new (std::nothrow) CCmStrgW(record);
        default: *known = false; return nullptr;
    }
}
