// The job block a printing program hands the status window (PrStartView's
// caller block, or WM_COPYDATA): a header, the item table (each item's
// data, kind and size), the request codes and the items' data, each item a
// number as UTF-16 decimal text. The tests and the host program make it as
// a caller does.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

inline std::string CallerJobBlock(const std::vector<std::pair<DWORD, std::wstring>>& items,
                                  const std::string& codes = "") {
    const DWORD tableAt = 24, tableSize = static_cast<DWORD>(items.size() * 16);
    std::string data;
    std::string table;
    DWORD dataAt = tableAt + tableSize + static_cast<DWORD>(codes.size());
    for (const auto& item : items) {
        const DWORD size = static_cast<DWORD>(item.second.size() * sizeof(wchar_t));
        const DWORD entry[4] = {dataAt, size, item.first, 0};
        table.append(reinterpret_cast<const char*>(entry), sizeof entry);
        data.append(reinterpret_cast<const char*>(item.second.data()), size);
        dataAt += size;
    }
    const DWORD header[6] = {dataAt, tableAt, tableSize, 0, static_cast<DWORD>(items.size()),
                             static_cast<DWORD>(codes.size())};
    std::string block(reinterpret_cast<const char*>(header), sizeof header);
    return block + table + codes + data;
}

// A job's block: its id (item 10) and option flags (item 11), no codes.
inline std::vector<BYTE> CallerJobBlock(DWORD jobId, DWORD options = 1) {
    const std::string block = CallerJobBlock({{10, std::to_wstring(jobId)}, {11, std::to_wstring(options)}});
    return std::vector<BYTE>(block.begin(), block.end());
}
