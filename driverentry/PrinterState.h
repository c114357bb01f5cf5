// The printer-state holder: the last status reply of one printer on the
// driver side, got from the status library or from the registry values
// that the outside status program stores, and the questions the pages, the
// pre-print status and the render records ask about it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modeldata/Flnx.h"
#include "modeldata/Reg.h"

class CData;

// Words of the colour record: the rows' bytes at words 2 and 18, at most
// ten each, the cartridge and paper-path words between them.
constexpr size_t kColorRecordWords = 28;
// Room of the information records (type 21 and 27 fields).
constexpr size_t kInfoRecordBytes = 8;

// Level flags of an ink entry.
constexpr BYTE kInkFlagRefill = 0x01;     // 'r' / "RE"
constexpr BYTE kInkFlagWrong = 0x02;      // 'w' / "WE"
constexpr BYTE kInkFlagNotAvailable = 0x04;  // 'n' / "NA"
constexpr BYTE kInkFlagCartridge = 0x08;  // 'i' / "CI"
constexpr BYTE kInkFlagLevel = 0x10;      // a level of 0 to 100
// The level stored for an entry that reports a state instead.
constexpr BYTE kInkStateLevel = 255;

constexpr DWORD kNoStatusField = 0x80000000;

// The model variant as the settings object gives it: variant bit count,
// channel count, row count (1 or 2) and a zero word.
struct PrinterVariant {
    DWORD bitCount = 0;
    DWORD channels = 0;
    DWORD rows = 0;
    DWORD reserved = 0;
};

template <class T>
struct ReplyField {
    bool present = false;
    T value{};
};

// Type 10 / "CD:", decoded for kind 3 (binary) or field by field (text).
struct CartridgeData {
    BYTE kind = 0;
    WORD valueA = 0;
    BYTE c = 0, d = 0;
    WORD valueB = 0;
    BYTE e = 0, f = 0, g = 0;
};

// The fields of a reply the holder keeps, each with its presence flag.
struct PrinterStateFields {
    ReplyField<BYTE> status;
    ReplyField<BYTE> error;
    ReplyField<std::vector<BYTE>> warnings;
    ReplyField<BYTE> paperPath[2];  // both 255 when absent
    ReplyField<CartridgeData> cartridge;
    ReplyField<BYTE> colorLead;           // type 11 / "CW:"
    std::vector<BYTE> colorWeights;       // channel x row bytes, when given
    BYTE mi = 255;                        // the byte after the weights / "MI:"
    ReplyField<std::vector<BYTE>> replyCode;
    ReplyField<std::vector<BYTE>> inkLevels;  // every entry: 0-100, or 255 with a state flag
    std::vector<BYTE> inkFlags;               // parallel to inkLevels
    ReplyField<std::vector<DWORD>> inkIds;
    ReplyField<std::vector<DWORD>> inkGroups;
    ReplyField<std::string> statusText;   // binary: "SB:" and the bytes
    ReplyField<std::vector<BYTE>> inkRecord;  // the whole type-15 record
    // Fields known by their type only.
    ReplyField<BYTE> byte20, byte24, byte28, byte29, byte39;
    ReplyField<std::vector<BYTE>> iwfInfo, htInfo, data36, data41, data42;  // data bytes
    ReplyField<std::string> text31;
    ReplyField<std::vector<BYTE>> record32;  // type, length and data
    ReplyField<DWORD> value40;

    PrinterStateFields() {
        paperPath[0].value = paperPath[1].value = 255;
    }
};

// Parses a status reply in its binary ("@BDC ST2") or text ("@BDC ST")
// form into fields, never reading past length bytes. 0 parsed; -1 an
// unknown header, a malformed field or a reply without the fields every
// reply has. binary tells the form recognised. Fields parsed before a
// failure stay set.
int ParseStatusReply(const BYTE* reply, size_t length, const PrinterVariant& variant, PrinterStateFields& fields,
                     bool& binary);

// A stored reply's time is fresh on the same local date and less than
// three minutes before now, counted within the hour or into the next one.
bool IsStoredTimeFresh(const SYSTEMTIME& stored, const SYSTEMTIME& now);

class CPrinterState {
public:
    CPrinterState(const wchar_t* modelName, const wchar_t* printerName, const PrinterVariant* variant,
                  HANDLE printer);
    ~CPrinterState();
    CPrinterState(const CPrinterState&) = delete;
    CPrinterState& operator=(const CPrinterState&) = delete;

    // The reply's length as the status library gave it (and parsed), or 0.
    int QueryStatusLibrary();
    // The registry road: 0 a fresh stored reply was loaded, 1 a request is
    // running or was started now, 2 the status program could not start.
    int RequestStatus();
    // The request flag as stored (0 running, 1 failed, 2 stored), or -1.
    int GetRequestFlag();
    // The stored reply, read and parsed: ParseReply's answer, -1 unread.
    int LoadStoredReply();
    // Takes a copy of reply as the holder's reply (no parse); false without
    // memory, the old reply then gone.
    bool SetReply(const BYTE* reply, size_t length);
    int ParseReply();

    DWORD GetErrorBits() const;
    static bool HasError(DWORD bits);
    // High half bit 0: a colour ink is low; low half bit 0: the black one.
    DWORD GetWarningInkSummary() const;
    int GetIwfInfo(BYTE (&out)[kInfoRecordBytes]) const;
    int GetHtInfo(BYTE (&out)[kInfoRecordBytes]) const;
    void GetColorRecord(DWORD (&record)[kColorRecordWords]) const;
    // The whole type-15 record of a binary reply: 1 found, its size in
    // *size and its bytes in buffer when given. A buffer whose *size is
    // below the record's gets nothing: 0, the record's size in *size.
    // 0 for text replies and replies without it.
    int FindInkRecord(BYTE* buffer, DWORD* size) const;
    // kind 2 the status program, 6 the status library, into out (MAX_PATH):
    // -1, 1, 2, 3 or 4 as the tool commands answer; -1 also without the
    // driver's folder.
    int GetToolPath(WORD kind, wchar_t* out);
    // 1 started; 0 also for a printer name with a quotation mark, which its
    // argument file cannot quote.
    int StartStatusProgram();
    // The local time a stored reply's freshness is judged by: the system's
    // unless a clock is set, so that a test's run cannot cross midnight
    // between storing a reply and asking for it.
    void SetClock(std::function<SYSTEMTIME()> clock) { m_clock = std::move(clock); }

    const PrinterStateFields& fields() const { return m_fields; }
    // The rows of the colour weights the variant gives (1 or 2); 0 without
    // a variant.
    DWORD GetVariantRows() const { return m_bHasVariant ? m_variant.rows : 0; }
    bool IsBinaryReply() const { return m_bBinary; }
    // Whether the last status-library query went through its second
    // interface, and the flag byte it filled.
    int GetStatusLibraryMode() const { return m_nLibraryMode; }
    DWORD GetStatusLibraryFlag() const { return m_dwLibraryFlag; }
    const wchar_t* GetDriverDirectory() const { return m_szDriverDirectory; }

private:
    bool IsStoredReplyFresh();
    int CopyInfo(const ReplyField<std::vector<BYTE>>& field, BYTE (&out)[kInfoRecordBytes]) const;
    bool WriteRequestFlag(DWORD flag);

    wchar_t m_szPrinterName[MAX_PATH] = {};
    wchar_t m_szModelName[MAX_PATH] = {};
    std::vector<BYTE> m_reply;  // the whole reply and a NUL
    size_t m_nReplyLength = 0;
    bool m_bBinary = false;
    CFlnx m_flnx;
    CReg m_reg;
    PrinterVariant m_variant;
    bool m_bHasVariant = false;
    int m_nLibraryMode = 0;
    DWORD m_dwLibraryFlag = 0;
    wchar_t m_szDriverDirectory[MAX_PATH] = {};
    PrinterStateFields m_fields;
    std::function<SYSTEMTIME()> m_clock;  // empty: GetLocalTime
};

// A holder for the settings object's printer and model, or null.
CPrinterState* NewPrinterState(CData* settings);
