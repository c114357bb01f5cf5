/*
 * Builds status replies in two framings, has a printer-state holder parse them, and puts files and
 * environment variables in place for the length of a test. Parse calls SetReply before ParseReply
 * and returns the holder with the result, so a test can go on asking the holder. The two scoped
 * classes set up in the constructor and undo it in the destructor.
 */
#include "StatusLinkSupport.h"

#include <gtest/gtest.h>

Bytes BinaryReply(std::initializer_list<int> fields) {
    Bytes reply = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
    // The length counts the fields alone, low byte first: 300 fields give 0x2C, 0x01.
    reply.push_back(static_cast<BYTE>(fields.size() & 0xFF));
    reply.push_back(static_cast<BYTE>(fields.size() >> 8));
    for (int b : fields) reply.push_back(static_cast<BYTE>(b));
    return reply;
}

Bytes TextReply(const std::string& fields) {
    const std::string text = "@BDC ST\r\n" + fields + "\f";
    return Bytes(text.begin(), text.end());
}

PrinterVariant TestVariant() {
    PrinterVariant variant;
    variant.bitCount = 2;
    variant.channels = 4;
    variant.rows = 2;
    return variant;
}

ParsedHolder Parse(const Bytes& reply, const PrinterVariant* variant) {
    ParsedHolder parsed;
    parsed.holder = std::make_unique<CPrinterState>(L"QZ-TEST", L"QZ Test Holder", variant, nullptr);
    EXPECT_TRUE(parsed.holder->SetReply(reply.data(), reply.size()));
    parsed.result = parsed.holder->ParseReply();
    return parsed;
}

Settings& DemoSettings() {
    static Settings settings = SettingsFor(kBase);
    return settings;
}

std::wstring BuiltFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

DriverFolderFile::DriverFolderFile(const std::wstring& builtName, const std::wstring& placedName) {
    m_path = DriverFolderOf(HandleOf(DemoPrinter())) + placedName;
    EXPECT_TRUE(CopyFileW((BuiltFolder() + builtName).c_str(), m_path.c_str(), FALSE)) << GetLastError();
}

DriverFolderFile::~DriverFolderFile() { DeleteFileW(m_path.c_str()); }

ScopedVariable::ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name) {
    SetEnvironmentVariableW(name, value.c_str());
}

// A null value removes the variable; a value from before the constructor is not put back.
ScopedVariable::~ScopedVariable() { SetEnvironmentVariableW(m_name.c_str(), nullptr); }
