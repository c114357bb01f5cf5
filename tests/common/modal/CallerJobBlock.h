// The job block a printing program hands the status window (PrStartView's
// caller block, or WM_COPYDATA): a job id item and an option flags item,
// each UTF-16 decimal text, and no request codes. The tests and the host
// program make it as a caller does.
#pragma once
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

inline std::vector<BYTE> CallerJobBlock(DWORD jobId, DWORD options = 1) {
    const std::wstring id = std::to_wstring(jobId), flags = std::to_wstring(options);
    const DWORD tableAt = 24, tableSize = 32, idAt = tableAt + tableSize;
    const DWORD idSize = static_cast<DWORD>(id.size() * sizeof(wchar_t));
    const DWORD flagsAt = idAt + idSize, flagsSize = static_cast<DWORD>(flags.size() * sizeof(wchar_t));
    std::vector<BYTE> block(flagsAt + flagsSize);
    const DWORD header[6] = {static_cast<DWORD>(block.size()), tableAt, tableSize, 0, 2, 0};
    const DWORD items[8] = {idAt, idSize, 10, 0, flagsAt, flagsSize, 11, 0};
    memcpy(block.data(), header, sizeof header);
    memcpy(block.data() + tableAt, items, sizeof items);
    memcpy(block.data() + idAt, id.data(), idSize);
    memcpy(block.data() + flagsAt, flags.data(), flagsSize);
    return block;
}
