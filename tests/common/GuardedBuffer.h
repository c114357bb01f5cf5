// Bytes that end where a page without access begins: reading or writing one
// byte past them stops the test process.
#pragma once
#include <windows.h>

#include <cstring>
#include <vector>

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size, BYTE fill = 0xA5) : m_size(size) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        const size_t body = (size + page - 1) / page * page;
        m_region = static_cast<BYTE*>(VirtualAlloc(nullptr, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (m_region == nullptr) return;
        DWORD old = 0;
        VirtualProtect(m_region + body, page, PAGE_NOACCESS, &old);
        m_data = m_region + body - size;
        std::memset(m_data, fill, size);
    }
    ~GuardedBuffer() {
        if (m_region != nullptr) VirtualFree(m_region, 0, MEM_RELEASE);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Null when the pages could not be had.
    BYTE* data() const { return m_data; }
    size_t size() const { return m_size; }
    DEVMODEW* record() const { return reinterpret_cast<DEVMODEW*>(m_data); }
    std::vector<BYTE> bytes() const { return std::vector<BYTE>(m_data, m_data + m_size); }
    // The last count bytes, against the guard page.
    BYTE* Tail(size_t count) const { return m_data + m_size - count; }

private:
    BYTE* m_region = nullptr;
    BYTE* m_data = nullptr;
    size_t m_size = 0;
};
