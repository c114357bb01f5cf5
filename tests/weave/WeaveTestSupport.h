// The internals' tests: the caller's support, the engine's own header, the
// harness bound to the engine linked into the test program, and the demo
// tables as an image the tests change.
#pragma once

#include "CallerSupport.h"
#include "TableImage.h"
#include "harness/WeaveJob.h"
#include "weave/RzState.h"

namespace weavetest {

// The harness with the linked engine's entry points in place of the DLL's.
inline bool LinkEngine(harness::WeaveJob& job) {
    job.init = &RzInit;
    job.init2 = &RzInit2;
    job.write = &RzWrite;
    job.write2 = &RzWrite2;
    job.end = &RzEnd;
    job.setOption = &RZ_SetOption;
    job.getValue = &RZ_GetValue;
    job.memSize = &RZ_MemSize;
    job.uni = &RZ_UniTRQL;
    return job.LoadTables(BinDir());
}

// The linked engine over the demo tables, copied into an image the test
// changes; Use() hands the changed tables to the job's client.
struct ChangedTables {
    harness::WeaveJob job;
    TableImage tables;
    bool Load() { return LinkEngine(job) && tables.LoadFrom(job.client.module); }
    bool Use() {
        HMODULE image = tables.Build();
        if (image) job.client.module = image;
        return image != nullptr;
    }
    // Row of head tables 1101 and 1102 for a resolution pair.
    int HeadRow(int hres, int vres) {
        TableImage::Words& t = tables.Table(1101);
        for (int r = 0; r < t.at(0); ++r)
            if (tables.HeadWord(1101, r, 1) == hres && tables.HeadWord(1101, r, 2) == vres) return r;
        return -1;
    }
    // Sets word k of a head row in both head tables.
    void SetHead(int row, int k, int value) {
        for (int id : {1101, 1102}) tables.HeadWord(id, row, k) = int16_t(value);
    }
    // Word k of band `band` of the band set for a weave code (table 106).
    int16_t& BandWord(int code, int band, int k) {
        TableImage::Words& t = tables.Table(106);
        size_t at = 0;
        while (at + 3 <= t.size() && t[at] != code && t[at] >= 0) at += 3 + size_t(t[at + 1]) * size_t(t[at + 2]);
        return t.at(at + 3 + size_t(band) * size_t(t.at(at + 2)) + size_t(k));
    }
};

// The linked engine over the test model's tables (RZTSTRES.DLL, a model the
// product does not ship), copied into an image each case changes.
struct TestModelTables {
    harness::WeaveJob job;
    TableImage tables;
    HMODULE library = nullptr;
    TestModelTables() = default;
    TestModelTables(const TestModelTables&) = delete;
    TestModelTables& operator=(const TestModelTables&) = delete;
    ~TestModelTables() {
        job.End();
        if (library) FreeLibrary(library);
    }
    bool Load() {
        if (!LinkEngine(job)) return false;
        library = LoadLibraryExW((BinDir() + L"\\RZTSTRES.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        return library && tables.LoadFrom(library);
    }
    // Ends the job and hands the changed tables to its client.
    bool Use() {
        job.End();
        HMODULE image = tables.Build();
        if (image) job.client.module = image;
        return image != nullptr;
    }
    int16_t& Option(int k) { return tables.Table(1014).at(1 + size_t(k)); }
    int16_t& Item(int k) { return tables.Table(1001).at(1 + size_t(k)); }
    // Word k of head row `row` in both head tables.
    void SetHead(int row, int k, int value) {
        for (int id : {1101, 1102}) tables.HeadWord(id, row, k) = int16_t(value);
    }
};

}  // namespace weavetest
