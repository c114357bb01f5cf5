// A resource module built in memory from tables of 16-bit words: the
// resource functions read a module's resource directory wherever its image
// lies, so tests hand the engine tables they made or changed without
// writing a file.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace weavetest {

class TableImage {
public:
    using Key = std::pair<int, int>;  // resource type, table id
    using Words = std::vector<int16_t>;

    TableImage() = default;
    ~TableImage();
    TableImage(const TableImage&) = delete;
    TableImage& operator=(const TableImage&) = delete;

    // Every table of the demo model's resource library (types 1001 and 3000).
    bool LoadFrom(HMODULE module);

    Words& Table(int id) { return tables[Key(id < 1000 ? 1001 : 3000, id)]; }
    // Word k of row r of a table whose word 0 is its row length.
    int16_t& RowWord(int id, int row, int k);
    // Word k of row r of a head table of 17-word rows (word 0 is the count).
    int16_t& HeadWord(int id, int row, int k) { return Table(id).at(1 + size_t(row) * 17 + size_t(k)); }

    // Lays the tables out as a module image; the handle stays valid until
    // the next Build or the image's end (a Build may reuse the memory).
    HMODULE Build();
    // A word of a table in the built image, to change without a new Build.
    int16_t* BuiltWord(const Key& table, size_t index);

    std::map<Key, Words> tables;

private:
    BYTE* m_image = nullptr;
    size_t m_capacity = 0;
    std::map<Key, size_t> m_built;  // where each table's words lie in the image
};

// The words of a table as written, for tables built in a test.
inline TableImage::Words TableWords(std::initializer_list<int> v) {
    TableImage::Words out;
    for (int w : v) out.push_back(int16_t(w));
    return out;
}

}  // namespace weavetest
