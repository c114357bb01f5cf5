// A status library whose one-shot answer a test sets in the environment of
// its process, built with and without the exports the holder looks for:
//   QZPS_REPLY_FILE  the reply's bytes (none: no reply)
//   QZPS_ANSWER      the answer (default: the reply's length)
//   QZPS_BLOCK       "moveable": the reply in a movable block; "short": a
//                    block one byte shorter than the reply it claims
//   QZPS_FLAG        the flag byte PrGetPrinterStatus2 writes
//   QZPS_CALLS       a file each call appends a line to
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Variable(const char* name) {
    char value[1024];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

void Record(const std::string& line) {
    const std::string path = Variable("QZPS_CALLS");
    if (path.empty()) return;
    if (FILE* f = fopen(path.c_str(), "ab")) {
        fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
}

int Answer(BYTE** reply) {
    if (reply) *reply = nullptr;
    std::vector<BYTE> bytes;
    if (FILE* f = fopen(Variable("QZPS_REPLY_FILE").c_str(), "rb")) {
        BYTE chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        fclose(f);
    }
    const std::string answer = Variable("QZPS_ANSWER");
    const int result = answer.empty() ? static_cast<int>(bytes.size()) : std::atoi(answer.c_str());
    if (reply == nullptr || bytes.empty()) return result;
    const std::string block = Variable("QZPS_BLOCK");
    const size_t size = block == "short" ? bytes.size() - 1 : bytes.size();
    HGLOBAL memory = GlobalAlloc(block == "moveable" ? GMEM_MOVEABLE : GMEM_FIXED, size);
    if (memory == nullptr) return -56;
    void* data = GlobalLock(memory);
    memcpy(data, bytes.data(), size);
    GlobalUnlock(memory);
    *reply = static_cast<BYTE*>(memory);
    return result;
}

}  // namespace

extern "C" {

int WINAPI PrGetPrinterStatus2(const wchar_t* printerName, BYTE** reply, BYTE* flag) {
    char name[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, printerName ? printerName : L"", -1, name, sizeof name - 1, nullptr, nullptr);
    const std::string flagText = Variable("QZPS_FLAG");
    if (flag) *flag = static_cast<BYTE>(std::atoi(flagText.c_str()));
    const int result = Answer(reply);
    Record(std::string("PrGetPrinterStatus2 ") + name + " -> " + std::to_string(result));
    return result;
}

void WINAPI PrReleasePrinterStatus(BYTE* reply) {
    Record(std::string("PrReleasePrinterStatus ") + (reply ? "block" : "null"));
    if (reply) GlobalFree(reply);
}

int WINAPI PrGetPrinterStatus(const char* printerName, BYTE** reply) {
    const int result = Answer(reply);
    Record(std::string("PrGetPrinterStatus ") + (printerName ? printerName : "(null)") + " -> " +
           std::to_string(result));
    return result;
}

}  // extern "C"

// Something to export for the library that has none of the status exports.
extern "C" int WINAPI QzpsUnrelated() { return 1; }
