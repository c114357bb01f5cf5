// The print system's client as the host plays it: COM left as the thread
// had it, and the printer's DEVMODE read only within the spooler's block.
#include <gtest/gtest.h>

#include <process.h>

#include <cstddef>
#include <cstring>

#include "ProviderSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

unsigned __stdcall InOtherApartment(void* result) {
    auto* kept = static_cast<bool*>(result);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    {
        ComApartment client(COINIT_MULTITHREADED);
        EXPECT_EQ(client.result(), RPC_E_CHANGED_MODE);
    }
    // Still in its apartment: joining it again only counts once more.
    const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    *kept = again == S_FALSE;
    if (SUCCEEDED(again)) CoUninitialize();
    CoUninitialize();
    return 0;
}

// A client on a thread already in another apartment leaves it there.
TEST(TicketClient, ThreadKeepsItsApartment) {
    bool kept = false;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &InOtherApartment, &kept, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(kept);
}

// The printer information block ends at a page without access; its DEVMODE
// pointer names where the record would lie.
TEST(TicketClient, DevModeReadWithinTheBlock) {
    const std::vector<BYTE> record = DefaultRecord();
    ASSERT_EQ(record.size(), 1016u);
    constexpr size_t kInfo = sizeof(PRINTER_INFO_2W);
    const struct {
        const char* label;
        size_t blockSize;
        ptrdiff_t at;  // the record's offset from the block's start; -1: none
        bool whole;
    } cases[] = {
        {"behind the information", kInfo + 1016, kInfo, true},
        {"no record", kInfo, -1, false},
        {"two bytes of it in the block", kInfo + 2, kInfo, false},
        {"its header only", kInfo + offsetof(DEVMODEW, dmDriverExtra) + 2, kInfo, false},
        {"claiming more than the block", kInfo + 1015, kInfo, false},
        {"before the block", kInfo + 1016, -4096, false},
    };
    for (const auto& c : cases) {
        GuardedBuffer block(c.blockSize, 0);
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        if (c.at >= 0) std::memcpy(block.data() + c.at, record.data(), std::min(record.size(), c.blockSize - c.at));
        info->pDevMode = c.at == -1 ? nullptr : reinterpret_cast<DEVMODEW*>(block.data() + c.at);
        const std::vector<BYTE> read = DevModeWithin(block.data(), block.size());
        EXPECT_EQ(read.empty(), !c.whole) << c.label;
        if (c.whole) {
            EXPECT_EQ(read, record) << c.label;
        }
    }
}

}  // namespace
