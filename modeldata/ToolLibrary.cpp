/*
 * Asks a tool library for a record about a printer and keeps the answer in a global memory block
 * that the query owns. Run loads the library, asks for the size, then for the data, and unloads it
 * before judging the answer. Text reads strings out of the kept block, and gives an empty one
 * after a Run that did not end as Answered.
 */
#include "ToolLibrary.h"

#include <cwchar>

#include "base/LibraryLoad.h"
#include "modeldata/Flnx.h"

namespace {

constexpr WORD kToolInfoKind = 3;

}  // namespace

ToolQuery::~ToolQuery() { Release(); }

void ToolQuery::Release() {
    if (m_block != nullptr) {
        GlobalUnlock(m_block);
        GlobalFree(m_block);
    }
    m_block = nullptr;
    m_record = nullptr;
    m_size = 0;
}

ToolQueryStatus ToolQuery::Run(CFlnx& flnx, const wchar_t* printerName, const wchar_t* driverName, bool lock) {
    Release();
    m_answer = -1;
    wchar_t path[MAX_PATH];
    if (!flnx.GetQtmModulePath(path, MAX_PATH)) return m_status = ToolQueryStatus::NoLibrary;
    ModuleOwner library(LoadLibraryByFullPath(path));
    if (!library) return m_status = ToolQueryStatus::NoLibrary;
    auto getInfo = reinterpret_cast<ToolGetInfoFn>(GetProcAddress(library.get(), "VSM_GetInfoW"));
    if (getInfo == nullptr) return m_status = ToolQueryStatus::NoEntry;

    UiCoreMutex mutex;
    if (lock) mutex.Lock(printerName);
    DWORD needed = 0;
    // With no buffer this call only serves to learn the size; its result is ignored and needed
    // decides.
    getInfo(printerName, driverName, kToolInfoKind, nullptr, 0, &needed);
    if (needed != 0) m_block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, needed);
    if (m_block != nullptr) m_record = static_cast<ToolRecord*>(GlobalLock(m_block));
    if (m_record != nullptr) {
        // Kept before the call below, which may overwrite needed; Text relies on the size that was
        // allocated.
        m_size = needed;
        m_answer = getInfo(printerName, driverName, kToolInfoKind, reinterpret_cast<BYTE*>(m_record), needed, &needed);
    }
    mutex.Unlock();
    library.reset();

    if (m_record == nullptr) {
        Release();
        return m_status = ToolQueryStatus::NoRecord;
    }
    if (m_answer == -1 || m_answer == 0) {
        Release();
        // Release leaves m_answer alone, so it can still choose the status here.
        return m_status = m_answer == 0 ? ToolQueryStatus::NothingKnown : ToolQueryStatus::Failed;
    }
    // Fewer bytes than a record: nothing of it can be trusted.
    if (m_size < sizeof(ToolRecord)) {
        Release();
        return m_status = ToolQueryStatus::NoRecord;
    }
    return m_status = ToolQueryStatus::Answered;
}

const wchar_t* ToolQuery::Text(const wchar_t* ToolRecord::*member) const {
    if (m_record == nullptr) return L"";
    const wchar_t* text = m_record->*member;
    auto begin = reinterpret_cast<const BYTE*>(m_record);
    auto end = begin + m_size;
    auto at = reinterpret_cast<const BYTE*>(text);
    if (text == nullptr || at < begin || at >= end) return L"";
    size_t room = static_cast<size_t>(end - at) / sizeof(wchar_t);
    // The text must end inside the block: at offset 90 of 100 bytes there is room for 5
    // characters, and one of them must be zero.
    return wmemchr(text, 0, room) != nullptr ? text : L"";
}
