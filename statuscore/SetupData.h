// Reader of a driver's setup-data file: machine-wide key paths and the
// values that would lie under them, read through the printer's driver.
#pragma once
#include <windows.h>
#include "RefString.h"
#include "base/Owners.h"

// A doubly linked list of record pointers whose nodes come from blocks of
// ten; each step of a walk, an append and a removal hold its mutex.
class CRecordList {
public:
    struct Node;
    using Position = Node*;

    CRecordList();
    ~CRecordList();
    CRecordList(const CRecordList&) = delete;
    CRecordList& operator=(const CRecordList&) = delete;

    // Deletes every record and empties the list.
    virtual void Clear() = 0;

    Position GetHeadPosition() const;
    void* GetNext(Position& position) const;
    void* GetTail() const;
    bool AddTail(void* record);
    void* RemoveTail();
    int GetCount() const { return m_count; }

protected:
    void RemoveAllNodes();

private:
    struct Block;
    class Guard;
    Node* NewNode();
    void FreeNode(Node* node);
    void FreeBlocksWhenEmpty();

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_freeList = nullptr;
    Block* m_blocks = nullptr;
    int m_count = 0;
    HandleOwner m_mutex;
};

template <class T>
class CRecordListOf : public CRecordList {
public:
    ~CRecordListOf() { Clear(); }
    void Clear() override {
        Position position = GetHeadPosition();
        while (position) delete static_cast<T*>(GetNext(position));
        RemoveAllNodes();
    }
    T* Next(Position& position) const { return static_cast<T*>(GetNext(position)); }
    T* Tail() const { return static_cast<T*>(GetTail()); }
};

struct RegPathEntry {
    CRefString pathId;
    CRefString keyPath;  // below HKEY_LOCAL_MACHINE, without the root
};

struct RegEnterEntry {
    CRefString pathId;
    CRefString valueName;
    int type = 0;  // REG_SZ or REG_DWORD
    CRefString text;
    LONG number = 0;
};

// The text of a setup-data file and a read position: the whole file read
// into a buffer of its own, or bytes the caller keeps while it is read.
class CSADatText {
public:
    ~CSADatText();
    bool Read(const wchar_t* path);
    void Use(const BYTE* bytes, size_t size);
    void Release();
    // The next non-empty trimmed line without its comment; false at the end.
    bool ReadLine(CRefString& line);
    bool FindSection(const wchar_t* name);
    // The value of the next line of `key` before the section ends.
    bool FindNextKey(const wchar_t* key, CRefString& value);

private:
    BYTE* m_owned = nullptr;
    const BYTE* m_bytes = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
};

class CSADatFile {
public:
    int LoadByPrinter(CRefString printerName);
    int LoadByDriver(CRefString driverName);
    // Parses a file already located; the driver directory expands DRIVERDIR.
    int LoadFile(CRefString filePath, CRefString driverDir);
    // Parses the text of a file, size bytes without a terminator.
    int LoadText(const BYTE* bytes, size_t size, CRefString driverDir);
    CRefString GetString(CRefString keyPath, CRefString valueName);
    LONG GetDword(CRefString keyPath, CRefString valueName);

    int PathCount() const { return m_paths.GetCount(); }
    int ValueCount() const { return m_values.GetCount(); }

private:
    int Load(CSADatText& text, bool read, const CRefString& driverDir);
    void ReadPaths(CSADatText& text);
    void ReadValues(CSADatText& text, const CRefString& driverDir);
    const RegEnterEntry* Find(const CRefString& keyPath, const CRefString& valueName);

    CRecordListOf<RegPathEntry> m_paths;
    CRecordListOf<RegEnterEntry> m_values;
};

class CDatReader {
public:
    CRefString GetPrivateRegString(CRefString printerName, CRefString keyPath, CRefString valueName);
    LONG GetPrivateRegDword(CRefString printerName, CRefString keyPath, CRefString valueName);
    CRefString GetPrivateRegStringByDriver(CRefString driverName, CRefString keyPath, CRefString valueName);
    LONG GetPrivateRegDwordByDriver(CRefString driverName, CRefString keyPath, CRefString valueName);
    CRefString GetSetupDataFilePath(CRefString printerName);
    CRefString GetSetupDataFilePathByDriver(CRefString driverName);
};

// Setup-data grammar pieces, shared by the loader and its tests.
namespace SetupDataText {
// Field `index` of a comma-separated value, quotes and blanks kept.
CRefString Field(const CRefString& value, int index);
// The text between enclosing double quotes; anything else gives "".
CRefString Unquote(const CRefString& text);
CRefString Trimmed(CRefString text);
bool ConditionHolds(const CRefString& condition);
LONG ToNumber(const CRefString& data);
}  // namespace SetupDataText
