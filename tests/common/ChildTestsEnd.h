#pragma once
// A run of this test program in a child process marks the end of its tests
// in a file of its own. GoogleTest writes the file TEST_PREMATURE_EXIT_FILE
// names as its tests start and removes it as they end; a child that
// inherited the parent's name would remove the parent's file, and a crash
// of the parent after it would pass (scripts/wine-run --gtest).
#include <windows.h>

#include <string>

class ChildTestsEnd {
public:
    // For the children started while it lives: a fresh file, made here so
    // that it also stands for a child that never reached its tests.
    ChildTestsEnd() {
        wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
        const DWORD length = GetTempPathW(MAX_PATH, folder);
        if (length && length < MAX_PATH && GetTempFileNameW(folder, L"qzt", 0, file)) m_file = file;
        const DWORD size = GetEnvironmentVariableW(kVariable, nullptr, 0);
        if (size) {
            std::wstring value(size, L'\0');
            const DWORD got = GetEnvironmentVariableW(kVariable, value.data(), size);
            value.resize(got < size ? got : 0);
            m_parents = value;
            m_parentHad = true;
        }
        SetEnvironmentVariableW(kVariable, m_file.empty() ? nullptr : m_file.c_str());
    }
    ~ChildTestsEnd() {
        SetEnvironmentVariableW(kVariable, m_parentHad ? m_parents.c_str() : nullptr);
        if (!m_file.empty()) DeleteFileW(m_file.c_str());
    }
    ChildTestsEnd(const ChildTestsEnd&) = delete;
    ChildTestsEnd& operator=(const ChildTestsEnd&) = delete;

    // Whether the child ended before its tests did; true too when no file
    // could be made, since then nothing tells.
    bool EndedEarly() const {
        return m_file.empty() || GetFileAttributesW(m_file.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    static constexpr const wchar_t* kVariable = L"TEST_PREMATURE_EXIT_FILE";
    std::wstring m_file;
    std::wstring m_parents;
    bool m_parentHad = false;
};
