/*
 * Lays caller records against the end of the readable pages, cut to the length their own size
 * fields promise, and copies a settings object's record into a byte vector.
 */
#include "MergeSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/common/SettingsSupport.h"

namespace {

constexpr size_t kSizeFieldEnd = offsetof(DEVMODEW, dmSize) + sizeof(WORD);

}  // namespace

size_t GuardedRecord::ContractSize(const std::vector<BYTE>& bytes) {
    WORD size = 0, extra = 0;
    if (bytes.size() >= kSizeFieldEnd) std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof size);
    if (bytes.size() >= kSizeFieldEnd + sizeof(WORD))
        std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // With both words 0 the result is 70, so the size field itself can still be read.
    return std::max<size_t>(size + static_cast<size_t>(extra), kSizeFieldEnd);
}

const DEVMODEW* GuardedRecord::Place(const std::vector<BYTE>& bytes) {
    const size_t size = ContractSize(bytes);
    if (size > kCapacity) return nullptr;
    BYTE* at = m_pages.Tail(size + (size & 1));
    std::memset(at, 0, size + (size & 1));
    // The vector may be shorter or longer than size: the zeros fill the gap and surplus bytes are
    // dropped.
    std::memcpy(at, bytes.data(), std::min(size, bytes.size()));
    return reinterpret_cast<const DEVMODEW*>(at);
}

std::vector<BYTE> RecordOf(CData& data) {
    const auto* bytes = reinterpret_cast<const BYTE*>(data.GetWholeDevMode());
    return std::vector<BYTE>(bytes, bytes + kDevModeSize);
}

