/*
 * Copies integer-named resources of two types into `tables` and writes such tables back out as a
 * minimal PE image of headers and one resource directory. LoadFrom fills the map through the
 * AddName callback; Build serialises it into a Writer buffer, then copies that buffer behind the
 * headers. Build also records in m_built where each table landed, which BuiltWord needs to reach a
 * word in the image. A change to `tables` reaches the image only with another Build.
 */
#include "TableImage.h"

#include <string.h>

namespace weavetest {

namespace {

// Enumeration callback; param carries the TableImage. A resource named by a string is skipped,
// while one that cannot be loaded returns FALSE and ends the enumeration of its type. Halving the
// size drops an odd last byte.
BOOL CALLBACK AddName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    auto* self = reinterpret_cast<TableImage*>(param);
    if (!IS_INTRESOURCE(name)) return TRUE;
    HRSRC info = FindResourceW(module, name, type);
    HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
    const BYTE* bytes = handle ? static_cast<const BYTE*>(LockResource(handle)) : nullptr;
    if (!bytes) return FALSE;
    DWORD size = SizeofResource(module, info);
    TableImage::Words words(size / 2);
    memcpy(words.data(), bytes, words.size() * 2);
    self->tables[TableImage::Key(int(ULONG_PTR(type)), int(ULONG_PTR(name)))] = std::move(words);
    return TRUE;
}

struct Writer {
    std::vector<BYTE> bytes;
    size_t Put(const void* p, size_t n) {
        size_t at = bytes.size();
        bytes.insert(bytes.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
        return at;
    }
    // Rounds the length up to a multiple of a, filling with zeros: 13 with a = 4 gives 16 / 4 * 4
    // = 16.
    void Align(size_t a) { bytes.resize((bytes.size() + a - 1) / a * a); }
    // The pointer holds only until the buffer next grows, which may move it; Build therefore keeps
    // offsets and calls At afresh.
    template <class T>
    T* At(size_t offset) {
        return reinterpret_cast<T*>(bytes.data() + offset);
    }
};

}  // namespace

TableImage::~TableImage() {
    if (m_image) VirtualFree(m_image, 0, MEM_RELEASE);
}

bool TableImage::LoadFrom(HMODULE module) {
    tables.clear();
    // The enumeration's result is ignored, so a module with only one of the types still loads.
    for (int type : {1001, 3000})
        EnumResourceNamesW(module, MAKEINTRESOURCEW(type), AddName, reinterpret_cast<LONG_PTR>(this));
    return !tables.empty();
}

// With a row length of 20, word 13 of row 2 lies at 1 + 2 * 20 + 13 = 54. Table() creates a
// missing table empty, so at(0) throws for it; k is not held to the row length.
int16_t& TableImage::RowWord(int id, int row, int k) {
    Words& t = Table(id);
    size_t at = 1 + size_t(row) * size_t(uint16_t(t.at(0))) + size_t(k);
    return t.at(at);
}

HMODULE TableImage::Build() {
    // Resource directory: types, then ids, then one language each, then
    // the data entries; offsets inside it are from its start, the data
    // entries' offsets from the image base.
    const size_t kSection = 0x1000;
    std::map<int, std::vector<std::pair<int, const Words*>>> byType;
    // The maps yield types and ids in ascending order, as a resource directory requires. The
    // pointers lead into `tables`, which must stay unchanged until the words are copied below.
    for (const auto& [key, words] : tables) byType[key.first].push_back({key.second, &words});

    Writer dir;
    IMAGE_RESOURCE_DIRECTORY root{};
    root.NumberOfIdEntries = WORD(byType.size());
    dir.Put(&root, sizeof root);
    size_t rootEntries = dir.bytes.size();
    // A directory's entries must follow its header directly, so room for all of them is taken
    // before any subdirectory is appended.
    dir.bytes.resize(rootEntries + byType.size() * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
    struct Pending {
        size_t dataEntry;
        const Words* words;
        Key key;
    };
    std::vector<Pending> pending;
    size_t t = 0;
    for (const auto& [type, ids] : byType) {
        size_t typeDir = dir.bytes.size();
        IMAGE_RESOURCE_DIRECTORY d{};
        d.NumberOfIdEntries = WORD(ids.size());
        dir.Put(&d, sizeof d);
        size_t idEntries = dir.bytes.size();
        dir.bytes.resize(idEntries + ids.size() * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
        auto* typeEntry = dir.At<IMAGE_RESOURCE_DIRECTORY_ENTRY>(rootEntries) + t++;
        typeEntry->Name = DWORD(type);
        typeEntry->OffsetToData = DWORD(typeDir) | IMAGE_RESOURCE_DATA_IS_DIRECTORY;
        for (size_t i = 0; i < ids.size(); ++i) {
            size_t langDir = dir.bytes.size();
            IMAGE_RESOURCE_DIRECTORY l{};
            l.NumberOfIdEntries = 1;
            dir.Put(&l, sizeof l);
            IMAGE_RESOURCE_DIRECTORY_ENTRY lang{};
            size_t langEntry = dir.Put(&lang, sizeof lang);
            IMAGE_RESOURCE_DATA_ENTRY data{};
            size_t dataEntry = dir.Put(&data, sizeof data);
            // With the high bit clear, the offset leads to a data entry instead of a further
            // directory. The entry's zero Name is the neutral language.
            dir.At<IMAGE_RESOURCE_DIRECTORY_ENTRY>(langEntry)->OffsetToData = DWORD(dataEntry);
            auto* idEntry = dir.At<IMAGE_RESOURCE_DIRECTORY_ENTRY>(idEntries) + i;
            idEntry->Name = DWORD(ids[i].first);
            idEntry->OffsetToData = DWORD(langDir) | IMAGE_RESOURCE_DATA_IS_DIRECTORY;
            pending.push_back({dataEntry, ids[i].second, Key(type, ids[i].first)});
        }
    }
    m_built.clear();
    // The words go behind the whole directory tree, so their positions are known only now and the
    // zeroed data entries are filled in here.
    for (const Pending& p : pending) {
        dir.Align(4);
        size_t at = dir.Put(p.words->data(), p.words->size() * 2);
        m_built[p.key] = kSection + at;
        auto* entry = dir.At<IMAGE_RESOURCE_DATA_ENTRY>(p.dataEntry);
        entry->OffsetToData = DWORD(kSection + at);
        entry->Size = DWORD(p.words->size() * 2);
    }

    // One page of headers plus whole pages of resources: 0x1234 bytes round up to 0x2000, for an
    // image of 0x3000.
    size_t imageSize = kSection + (dir.bytes.size() + 0xFFF) / 0x1000 * 0x1000;
    if (imageSize > m_capacity) {
        if (m_image) VirtualFree(m_image, 0, MEM_RELEASE);
        m_image = static_cast<BYTE*>(VirtualAlloc(nullptr, imageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        // A failed allocation leaves a capacity of 0, so the next Build allocates again.
        m_capacity = m_image ? imageSize : 0;
        if (!m_image) return nullptr;
    }
    // Only the header page is cleared. In a reused block, bytes of an earlier build may remain
    // past the new directory, where no entry points.
    memset(m_image, 0, kSection);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(m_image);
    dos->e_magic = IMAGE_DOS_SIGNATURE;
    dos->e_lfanew = 0x80;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(m_image + 0x80);
    nt->Signature = IMAGE_NT_SIGNATURE;
#ifdef _WIN64
    nt->FileHeader.Machine = IMAGE_FILE_MACHINE_AMD64;
#else
    nt->FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
#endif
    nt->FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER);
    nt->FileHeader.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_DLL;
    nt->OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR_MAGIC;
    nt->OptionalHeader.SectionAlignment = 0x1000;
    nt->OptionalHeader.FileAlignment = 0x200;
    nt->OptionalHeader.SizeOfImage = DWORD(imageSize);
    nt->OptionalHeader.SizeOfHeaders = DWORD(kSection);
    nt->OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress = DWORD(kSection);
    nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].Size = DWORD(dir.bytes.size());
    memcpy(m_image + kSection, dir.bytes.data(), dir.bytes.size());
    return reinterpret_cast<HMODULE>(m_image);
}

// Null without an image, for a table the last Build did not hold, or for an index past the table's
// present length in `tables`. A write here does not reach `tables`, and the next Build discards
// it.
int16_t* TableImage::BuiltWord(const Key& table, size_t index) {
    auto at = m_built.find(table);
    if (!m_image || at == m_built.end() || index >= tables[table].size()) return nullptr;
    return reinterpret_cast<int16_t*>(m_image + at->second) + index;
}

}  // namespace weavetest
