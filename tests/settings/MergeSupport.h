// Caller records for the merge tests: placed so that reading one byte past
// them faults, and built from a settings object's record.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "settings/Data.h"
#include "tests/common/GuardedBuffer.h"

// The model of the merge tests' printers.
constexpr wchar_t kMergeModel[] = L"QZDEMO-merge.CFG";

// The readable pages end where a page without access begins; a record is
// placed against that end.
class GuardedRecord {
public:
    // The record of the platform's contract: dmSize public and dmDriverExtra
    // private bytes, but never less than the header up to dmSize itself. An
    // odd length keeps one spare byte, so that the record stays aligned.
    const DEVMODEW* Place(const std::vector<BYTE>& bytes);
    static size_t ContractSize(const std::vector<BYTE>& bytes);
    // The largest record Place takes.
    static constexpr size_t kCapacity = 20 * 4096;

private:
    GuardedBuffer m_pages{kCapacity, 0};
};

std::vector<BYTE> RecordOf(CData& data);
