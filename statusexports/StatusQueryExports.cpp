// The one-shot status exports: a printer's raw status reply in one call.
#include "CartridgeReport.h"
#include "StatusExports.h"
#include "StatusQuery.h"
#include "base/Owners.h"
#include "printerstatus/GetPrinterStatus.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/WorkerThread.h"
#include <new>

namespace {

// One export queries the printer on the calling thread; the other starts a worker and waits for it
// only up to a limit, so a slow printer can't hold the caller for good. The worker writes its
// results into a shared block, and the caller takes them once the thread has ended. After a
// timeout the caller leaves with the no-worker code, and the worker's own release cleans up.
AdjustableWait g_waitLimit(kStatusQueryWaitLimit);

// What the caller and its worker share. Each holds one reference; the last
// to let go frees the block and a reply nobody took. The worker owns every
// other field until it ends; the caller reads them only after that.
struct QueryBlock : RefCounted<QueryBlock> {
    ~QueryBlock() {
        if (reply) GlobalFree(reply);
    }
    CRefString printerName;
    bool wantReply = false;
    bool wantFlag = false;
    BYTE* reply = nullptr;
    BYTE flag = 0;
    int result = kOneShotNoWorker;
};

unsigned __stdcall QueryWorker(void* argument) {
    auto* block = static_cast<QueryBlock*>(argument);
    {
        // The inner scope ends the trace and the query before the worker lets go of the block.
        CFuncTrace trace(L"Enter : ExGetStatus2");
        CGetPrinterStatus query;
        block->result = query.ProcMain(block->printerName, block->wantReply ? &block->reply : nullptr);
        if (block->wantFlag) block->flag = CartridgeFlag(block->printerName);
        trace.Print(L"leave ExGetStatus2\n");
    }
    // The block may be gone after this line, so nothing below may touch it.
    QueryBlock::Release(block);
    return 0;
}

}  // namespace

void SetStatusQueryWaitLimit(DWORD milliseconds) { g_waitLimit.Set(milliseconds); }

extern "C" {

int WINAPI PrGetPrinterStatus(const char* printerName, BYTE** reply) {
    CFuncTrace trace(L"PrGetPrinterStatus");
    trace.Print(L"PrGetPrinterStatus : Start");
    const CRefString name(printerName);
    CGetPrinterStatus query;
    const int result = query.ProcMain(name, reply);
    trace.Print(L"PrGetPrinterStatus : end\n");
    return result;
}

int WINAPI PrGetPrinterStatus2(const wchar_t* printerName, BYTE** reply, BYTE* cartridgeFlag) {
    CFuncTrace trace(L"PrGetPrinterStatus2");
    trace.Print(L"PrGetPrinterStatus2 : Start");
    // Cleared before anything can fail, so every early return leaves a null reply and a zero flag.
    if (reply) *reply = nullptr;
    if (cartridgeFlag) *cartridgeFlag = 0;
    QueryBlock* block = new (std::nothrow) QueryBlock;
    if (!block) return kOneShotNoWorker;
    // The block needs its own name: after a timeout the worker may still run when the caller's
    // text is gone.
    block->printerName = printerName ? printerName : L"";
    block->wantReply = reply != nullptr;
    block->wantFlag = cartridgeFlag != nullptr;
    const HandleOwner thread(StartSharingWorker(QueryWorker, block));
    if (!thread) {
        trace.Print(L"Error _beginthreadex\n");
        QueryBlock::Release(block);
        return kOneShotNoWorker;
    }
    trace.Print(L"Enter WaitForSingleObject(hThread)\n");
    // The default limit is 5 * 60 * 1000 = 300000 milliseconds.
    const DWORD waited = WaitForSingleObject(thread.get(), g_waitLimit.Get());
    trace.Print(L"Leave WaitForSingleObject(hThread)\n");
    int result = kOneShotNoWorker;
    if (waited == WAIT_OBJECT_0) {
        result = block->result;
        if (reply) *reply = block->reply;
        // The reply now belongs to the caller; clearing the pointer keeps the block's destructor
        // from freeing it too.
        block->reply = nullptr;
        if (cartridgeFlag) *cartridgeFlag = block->flag;
    } else {
        trace.Print(L"the worker did not end in time\n");
    }
    QueryBlock::Release(block);
    trace.Print(L"PrGetPrinterStatus2 : end\n");
    return result;
}

void WINAPI PrReleasePrinterStatus(BYTE* reply) {
    CFuncTrace trace(L"PrReleasePrinterStatus");
    trace.Print(L"PrReleasePrinterStatus : Start");
    // GlobalFree returns null on success and the handle on failure.
    if (reply && GlobalFree(reply) != nullptr) trace.Print(L"Error : Buffer Free\n");
    trace.Print(L"PrReleasePrinterStatus : end\n");
}

}  // extern "C"
