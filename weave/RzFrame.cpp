// Client frame: the table loader, the output primitive and the exported
// functions.
#include "RzState.h"

#include <string.h>

namespace rz {

// Joins the engine to its caller, with the exported functions on one side and the client's module
// and callback on the other. The write functions bring either block form to the long one and go
// through WriteCommon to Write, which stores rows and prints passes. Tables come from the client's
// resources and are held by Table until ReleaseTable. A state begins in RzInit or RzInit2, then
// takes options and blocks, and ends in RzEnd. RZ_MemSize needs no state from the caller: it
// builds one, reads its dimensions and frees it.
bool LoadTable(const RzClient* client, int id, Table& table) {
    table = Table{};
    if (!client || !client->module) return false;
    // Ids below 1000 are looked up under type 1001, the rest under the low word of the client's
    // type: 999 goes to 1001, 1000 to the client's.
    WORD type = id < 1000 ? 1001 : WORD(client->resourceType & 0xFFFF);
    HRSRC info = FindResourceA(client->module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type));
    if (!info) return false;
    HGLOBAL h = LoadResource(client->module, info);
    if (!h) return false;
    const void* p = LockResource(h);
    DWORD size = SizeofResource(client->module, info);
    if (!p || size < 2) {
        FreeResource(h);
        return false;
    }
    table.bytes = static_cast<const BYTE*>(p);
    table.size = size;
    table.handle = h;
    return true;
}

void ReleaseTable(Table& table) {
    if (table.handle) FreeResource(table.handle);
    table = Table{};
}

// Kinds 2 and 11 are answered with 0 and 1 before the client is looked at, so they work without a
// callback. Otherwise the callback's own result is returned, and kind 12 differs only in its flag
// of 1.
INT_PTR Emit(const RzClient* client, int kind, const BYTE* bytes, DWORD length, int more, void* record) {
    if (kind == 2) return 0;
    if (kind == 11) return 1;
    if (!client || !client->callback) return 0;
    return client->callback(bytes, length, kind == 12 ? 1 : 0, client->user, WORD(more), record);
}

}  // namespace rz

using namespace rz;

namespace {

// Run on the long form of a block; a short block has no planes 6 to 11.
bool ToLongBlock(const RzShortBlock* in, RzLongBlock& out) {
    // Clearing first leaves planes 6 to 11 null, and StorePlane stores a null plane as blank.
    out = RzLongBlock{};
    if (!in) return false;
    for (int p = 0; p < 6; ++p) out.planes[p] = in->planes[p];
    out.leftOffset = in->leftOffset;
    out.rowBytes = in->rowBytes;
    out.firstRow = in->firstRow;
    out.rowCount = in->rowCount;
    return true;
}

INT_PTR WriteCommon(RzState* state, const RzLongBlock* block, int endOfPage, int emit, int blank) {
    if (!state || state->measureOnly) return 0;
    // Just the end-of-page call may come without a block: Write leaves that branch before reading
    // it, so the empty block below merely fills the parameter.
    if (!endOfPage && !block) return 0;
    RzLongBlock none{};
    return Write(state, block ? *block : none, endOfPage, emit, blank) ? 1 : 0;
}

}  // namespace

extern "C" {

INT_PTR WINAPI RzWrite(RzState* state, const RzShortBlock* data, int endOfPage, int emit, int blank) {
    RzLongBlock block;
    bool have = ToLongBlock(data, block);
    return WriteCommon(state, have ? &block : nullptr, endOfPage, emit, blank);
}

INT_PTR WINAPI RzWrite2(RzState* state, const RzRasterBlock* rb, int endOfPage, int emit, int blank) {
    if (!state) return 0;
    RzLongBlock block;
    const RzLongBlock* use = nullptr;
    if (rb && rb->data) {
        if (rb->kind == 0) {
            ToLongBlock(static_cast<const RzShortBlock*>(rb->data), block);
        } else if (rb->kind == 1) {
            block = *static_cast<const RzLongBlock*>(rb->data);
        } else {
            return 0;
        }
        use = &block;
    } else if (rb && rb->kind != 0 && rb->kind != 1) {
        return 0;
    }
    return WriteCommon(state, use, endOfPage, emit, blank);
}

INT_PTR WINAPI RzInit2(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart,
                       int rowBytes, int pageLength, const RzClient* client, const RzPageLayout* layout) {
    if (!out) return 0;
    *out = nullptr;
    return Initialise(out, index, hres, vres, mode, flags, hstart, rowBytes, pageLength, client, layout) ? 1 : 0;
}

INT_PTR WINAPI RzInit(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart,
                      int rowBytes, int pageLength, const RzClient* client) {
    // Flags, start and row bytes are cut to 16 bits, so -1 arrives as 65535; the page length
    // passes unchanged.
    return RzInit2(out, index, hres, vres, mode, flags & 0xFFFF, hstart & 0xFFFF, rowBytes & 0xFFFF, pageLength,
                   client, nullptr);
}

INT_PTR WINAPI RzEnd(RzState* state) {
    if (state) FreeState(state);
    return 1;
}

INT_PTR WINAPI RZ_SetOption(RzState* s, int id, int value) {
    if (!s) return 0;
    switch (id) {
    case 0:
        return 1;
    case 1:
        if (s->mirrored || s->option[kOptPhasePositioning]) return 0;
        return SetHorizontalStart(s, value) ? 1 : 0;
    case 2:
        // StoreRow reads this as each row comes in, so rows already stored keep their dots.
        s->blankBelow = value;
        return 1;
    case 3: {
        // Dots are rounded up to a multiple of eight, then turned into bytes: 100 becomes 104,
        // which is 26 bytes at bpd 2 and 13 at bpd 1.
        unsigned dots = (unsigned(value) + 7u) & ~7u;
        s->widthOverride = int(dots / unsigned(8 / s->bpd));
        return s->widthOverride <= s->width ? 1 : 0;
    }
    default:
        return 0;
    }
}

INT_PTR WINAPI RZ_GetValue(RzState* s, int id, void* out, int size) {
    if (!s || !out || size == 0) return 0;
    WORD w;
    switch (id) {
    case 0: w = WORD(s->topOffset); break;
    case 1: w = WORD(s->secondOffset); break;
    case 2: {
        // As the set-up left it (the model's items and codes change the
        // argument); the page growing later does not change it.
        DWORD d = DWORD(s->saved.pageLength);
        memcpy(out, &d, 4);
        return 1;
    }
    case 3: w = s->headMode[0]; break;
    case 4: w = BYTE(s->dotSize); break;
    default: return 0;
    }
    memcpy(out, &w, 2);
    return 1;
}

INT_PTR WINAPI RZ_MemSize(int index, int hres, int vres, int mode, int flags, int rowBytes,
                          const RzClient* client, const RzPageLayout* layout, RzSizes* sizes) {
    RzState* s = nullptr;
    if (!BuildState(&s, index, hres, vres, mode, flags, 0, rowBytes, 0, client, layout)) return 0;
    DWORD C = DWORD(s->planes), W = DWORD(rowBytes), P = DWORD(s->slotPad), I = DWORD(s->interleave);
    DWORD N = 0, R = 0;
    for (int b = 0; b < kBands; ++b) {
        const Head& h = s->head[b];
        N = max(N, DWORD(h.g[0] + h.g[1] + h.g[2] + h.g[4]));
        if (s->band[b].passCount != 0 && h.step > 0) {
            DWORD steps = (W + DWORD(h.step) - 1) / DWORD(h.step);
            R = max(R, DWORD(h.allRows()) * steps);
        }
    }
    DWORD H = C * W + P, G = I * N, L = H / C;
    DWORD s2 = H / 8 + H + (2 * L) / 8 + 2 * L + 24 * N + 216 * G + 23604;
    // Without sizes the call still tells whether a state can be built from the arguments.
    if (sizes) {
        sizes->size[2] = s2;
        sizes->size[0] = G * H + s2;
        sizes->size[1] = 216 * G + s2 + N * H;
        // Adds 200 and rounds up to a multiple of 65536: C * R of 65336 gives 65536, while 65337
        // gives 131072.
        sizes->size[3] = (C * R + 65735) & ~DWORD(0xFFFF);
    }
    FreeState(s);
    return 1;
}

INT_PTR WINAPI RZ_UniTRQL(const RzClient* client, int kind, const BYTE* bytes, DWORD length, int more,
                          void* record) {
    return Emit(client, kind, bytes, length, more, record);
}

}  // extern "C"
