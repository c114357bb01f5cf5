// The status library's text type: a copy-on-write UTF-16 string whose
// buffer carries a header (count, length, capacity) just before the text.
#pragma once
#include <windows.h>
#include <cstdarg>

struct CRefStringData {
    LONG_PTR refs;      // holders; negative: never shared (the empty buffer)
    LONG_PTR length;    // characters without the terminating zero
    LONG_PTR capacity;  // characters that fit without the terminating zero
    wchar_t* text() { return reinterpret_cast<wchar_t*>(this + 1); }
};

class CRefString {
public:
    CRefString();
    CRefString(const CRefString& source);
    // A value below 65536 is a string-resource id of the current module.
    CRefString(const wchar_t* text);
    CRefString(const char* text);
    ~CRefString();

    CRefString& operator=(const CRefString& source);
    CRefString& operator=(const wchar_t* text);
    CRefString& operator=(const char* text);
    CRefString& operator+=(const wchar_t* text);

    friend CRefString operator+(const CRefString& left, const CRefString& right);
    friend CRefString operator+(const CRefString& left, const wchar_t* right);

    int GetLength() const { return static_cast<int>(GetData()->length); }
    bool IsEmpty() const { return GetData()->length == 0; }
    operator const wchar_t*() const { return m_pchData; }
    const wchar_t* GetString() const { return m_pchData; }

    void Empty();
    void Release();
    void AssignCopy(int count, const wchar_t* text);
    void ConcatInPlace(int count, const wchar_t* text);

    // The writable text of at least `minLength` characters, or null when no
    // memory could be had (the string is then left as it was).
    wchar_t* GetBuffer(int minLength);
    void ReleaseBuffer();
    void CopyBeforeWrite();

    CRefString Mid(int first) const;
    CRefString Mid(int first, int count) const;
    CRefString Left(int count) const;
    CRefString Right(int count) const;
    int ReverseFind(wchar_t ch) const;
    void TrimLeft();
    void TrimRight();

    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);
    void FormatResource(UINT id, ...);
    bool LoadString(UINT id, HMODULE module = nullptr);

    // The module that string-resource ids resolve against, the calling
    // thread's own.
    static void SetResourceModule(HMODULE module);
    static HMODULE GetResourceModule();

    // The characters that FormatV reserves for a format and its arguments.
    static int FormatAllowance(const wchar_t* format, va_list args);

    // Header of the buffer; tests look at the shared empty buffer through it.
    CRefStringData* GetData() const { return reinterpret_cast<CRefStringData*>(m_pchData) - 1; }
    static const CRefStringData* SharedEmptyData();

private:
    bool AllocBuffer(int length);
    void AllocCopy(CRefString& dest, int copyLength, int copyIndex) const;
    void ConcatCopy(int length1, const wchar_t* text1, int length2, const wchar_t* text2);
    bool HoldsSharedEmpty() const;
    void Init();

    wchar_t* m_pchData;
};

// Converts with the system ANSI code page. A null destination asks for the
// bytes needed; otherwise the bytes written with the zero, 0 on failure.
int WideToAnsi(char* dest, const wchar_t* text, int destBytes);

// A text in the system ANSI code page, in a buffer of twice its length
// plus one byte, as the communication library takes names; get() is null
// when it cannot be converted or no memory could be had.
class CAnsiText {
public:
    explicit CAnsiText(const wchar_t* text);
    ~CAnsiText() { delete[] m_text; }
    CAnsiText(const CAnsiText&) = delete;
    CAnsiText& operator=(const CAnsiText&) = delete;
    const char* get() const { return m_text; }

private:
    char* m_text = nullptr;
};
