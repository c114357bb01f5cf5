// The rendering module's side of the weave library, as this project's
// harness and tests play it: load the two libraries, build the client
// record, feed raster rows and keep everything the callback receives.
#pragma once

#include "base/Owners.h"
#include "weave/RzApi.h"

#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace harness {

struct CapturedCall {
    std::vector<uint8_t> bytes;
    uint32_t carriageReturn = 0;
    uint16_t more = 0;
    bool marker = false;  // rows up to writtenTo were handed over here
    int writtenTo = -1;
};

struct PrintMode {
    const char* name;
    int config;          // colour configuration index
    int hres, vres;
    int flags;
    int passesPerRow;
    int colourOffset360[4];  // nozzle offsets of C, M, Y, K in 1/360 inch
    int topRows = 0;         // rows at the top the model never prints (stored blank)
    int shortestPage = 1;    // rows of the shortest page the mode's bands are laid out for
};

// The demo model's print modes.
const std::vector<PrintMode>& DemoModes();
const PrintMode* FindMode(const std::string& name);

// A page in the caller's plane order (C, M, Y, K, or K alone).
struct Page {
    int rowBytes = 0;
    int rows = 0;
    int bpd = 1;
    std::vector<std::vector<uint8_t>> planes;
};

Page TestPage(const PrintMode& mode, int widthDots, int rows);

// Pages of the benchmark, seeded and the same on every run.
enum class Coverage {
    kEveryDot,      // every dot random: nothing to run-length code
    kThirtyPercent, // 30 % of the dots inked, scattered
    kThirtyRows,    // 30 % of the rows inked, in bands of bandRows; the rest blank
};
Page CoveragePage(const PrintMode& mode, int widthDots, int rows, Coverage coverage, int bandRows = 500);
bool ReadPicture(const std::wstring& path, const PrintMode& mode, Page& page, std::string& error);
int ColourCount(const PrintMode& mode);

class WeaveJob {
public:
    ~WeaveJob();
    // Loads the weave library and its tables from dir and binds the exports.
    bool Load(const std::wstring& dir);
    // The tables alone: for a caller that binds the entry points itself.
    bool LoadTables(const std::wstring& dir);
    // With a layout record the state is made through RzInit2.
    bool Init(const PrintMode& mode, int rowBytes, int pageLength, int hstart = 0,
              const RzPageLayout* layout = nullptr);
    // Writes rows [first, first + count) of the page; the block may be
    // narrower than the page (left offset and row bytes given).
    INT_PTR Write(const Page& page, int first, int count, int emit, int blank = 0);
    INT_PTR EndPage(int emit);
    void End();
    int TopOffset();
    RzState* State() const { return state_; }
    std::vector<CapturedCall> calls;
    int refuseAfter = -1;  // callback refuses bytes once this many calls were taken
    bool keepCalls = true; // false: only count what is sent
    size_t sentBytes = 0;
    size_t sentCalls = 0;

    decltype(&RzInit) init = nullptr;
    decltype(&RzInit2) init2 = nullptr;
    decltype(&RzWrite) write = nullptr;
    decltype(&RzWrite2) write2 = nullptr;
    decltype(&RzEnd) end = nullptr;
    decltype(&RZ_SetOption) setOption = nullptr;
    decltype(&RZ_GetValue) getValue = nullptr;
    decltype(&RZ_MemSize) memSize = nullptr;
    decltype(&RZ_UniTRQL) uni = nullptr;
    RzClient client{};

private:
    static INT_PTR WINAPI Callback(const BYTE* bytes, DWORD count, DWORD cr, ULONGLONG user, WORD more, void*);
    ModuleOwner rz_;
    ModuleOwner res_;
    RzState* state_ = nullptr;
};

// Capture file: header with what the printer side must know, the input
// page, then every call.
bool WriteCapture(const std::wstring& path, const PrintMode& mode, const Page& page, int topOffset,
                  const std::vector<CapturedCall>& calls);

}  // namespace harness
