// Caller records for the merge tests: placed so that reading one byte past
// them faults, and built from a settings object's record.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Data.h"

// The readable pages end where a page without access begins; a record is
// placed against that end.
class GuardedRecord {
public:
    GuardedRecord();
    ~GuardedRecord();
    GuardedRecord(const GuardedRecord&) = delete;
    GuardedRecord& operator=(const GuardedRecord&) = delete;

    // The record of the platform's contract: dmSize public and dmDriverExtra
    // private bytes, but never less than the header up to dmSize itself. An
    // odd length keeps one spare byte, so that the record stays aligned.
    const DEVMODEW* Place(const std::vector<BYTE>& bytes);
    static size_t ContractSize(const std::vector<BYTE>& bytes);
    // The largest record Place takes.
    static constexpr size_t kCapacity = 20 * 4096;

private:
    BYTE* m_base = nullptr;
};

std::vector<BYTE> RecordOf(CData& data);

// The printer's stored default record, which merges may rewrite, is put
// back when this goes.
class StoredDefaultKept {
public:
    explicit StoredDefaultKept(const std::wstring& printer);
    ~StoredDefaultKept();
    StoredDefaultKept(const StoredDefaultKept&) = delete;
    StoredDefaultKept& operator=(const StoredDefaultKept&) = delete;

private:
    std::wstring m_printer;
    std::vector<BYTE> m_record;
};
