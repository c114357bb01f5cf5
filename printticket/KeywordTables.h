// The provider's vocabulary: the Print Schema keywords it handles and the
// order in which every road handles them, the option names that stand for
// the driver's setting values, the PrintTicket versions it supports and the
// namespaces it announces. Two query objects without data answer from
// constant tables.
#pragma once
#include <windows.h>

#include <span>
#include <vector>

#include "XmlHandler.h"

// Indices of the keyword table, counted from 1: the order of application.
enum KeywordIndex : int {
    kKeywordDevmodeSnapshot = 1,
    kKeywordInputBin,
    kKeywordBorderless,
    kKeywordOutputColor,
    kKeywordMediaType,
    kKeywordOutputQuality,
    kKeywordMediaSize,
    kKeywordDuplex,
    kKeywordColorManagement,
    kKeywordIcmRenderingIntent,
    kKeywordCollate,
    kKeywordOrientation,
    kKeywordDestinationColorProfile,
    kKeywordBpeCalibrationDue,
    kKeywordBpeLastCalibration,
    kKeywordApPrinterUtilityPath,
    kKeywordCopies,
    kKeywordImageableSize,
};
constexpr int kKeywordCount = 18;

// One row of an option table: a driver value and its option name.
struct OptionEntry {
    int value;
    const wchar_t* name;
    const wchar_t* ns;
};

struct OptionTable {
    const OptionEntry* rows;
    int count;
};

// The keyword row of an index (1 to 18); null names outside.
QNameRef KeywordRow(int index);

// Every option table, for the tests of the tables themselves.
struct NamedOptionTable {
    const wchar_t* name;
    OptionTable table;
};
std::span<const NamedOptionTable> AllOptionTables();

class IOemQueryPrintTicket {
public:
    virtual ~IOemQueryPrintTicket() = default;
    virtual int KeywordIndex(const wchar_t* name, const wchar_t* ns) = 0;
    virtual HRESULT KeywordAt(int index, QName* out) = 0;
    virtual HRESULT AllKeywords(std::vector<QName>* out) = 0;
    virtual int VersionCount() = 0;
    virtual int VersionAt(int position) = 0;
    virtual int DefaultVersion() = 0;
    virtual int NamespaceCount() = 0;
    virtual const wchar_t* NamespaceAt(int position) = 0;
    virtual const wchar_t* PrivateNamespace() = 0;
};

class CVXInkQueryPrintTicket : public IOemQueryPrintTicket {
public:
    int KeywordIndex(const wchar_t* name, const wchar_t* ns) override;
    HRESULT KeywordAt(int index, QName* out) override;
    HRESULT AllKeywords(std::vector<QName>* out) override;
    int VersionCount() override;
    int VersionAt(int position) override;
    int DefaultVersion() override;
    int NamespaceCount() override;
    const wchar_t* NamespaceAt(int position) override;
    const wchar_t* PrivateNamespace() override;
};

// Driver value to option name and back, per keyword: each keyword has its
// value-to-option operation, then its option-to-value operation.
// clang-format off
#define QZ_MATCHING_KEYWORDS(PAIR) \
    PAIR(Orientation, kOrientationOptions) \
    PAIR(InputBin, kInputBinOptions) \
    PAIR(MediaType, kMediaTypeOptions) \
    PAIR(MediaSize, kMediaSizeOptions) \
    PAIR(Collate, kCollateOptions) \
    PAIR(OutputColor, kOutputColorOptions) \
    PAIR(ColorManagement, kColorManagementOptions) \
    PAIR(ICMRenderingIntent, kICMRenderingIntentOptions) \
    PAIR(Borderless, kBorderlessOptions) \
    PAIR(OutputQuality, kOutputQualityOptions) \
    PAIR(Duplex, kDuplexOptions) \
    PAIR(DestinationColorProfile, kDestinationColorProfileOptions)
// clang-format on

class IOemQueryMatching {
public:
    virtual ~IOemQueryMatching() = default;
    virtual HRESULT SelectionTypeOption(int value, QName* out) = 0;
    virtual HRESULT ConstrainedOption(int value, QName* out) = 0;
#define QZ_MATCHING_DECLARE(keyword, table)                                \
    virtual HRESULT keyword##Option(int value, QName* out) = 0;            \
    virtual HRESULT keyword##Value(const QName* option, int* out) = 0;
    QZ_MATCHING_KEYWORDS(QZ_MATCHING_DECLARE)
#undef QZ_MATCHING_DECLARE
};

class CVXInkQueryMatching : public IOemQueryMatching {
public:
    HRESULT SelectionTypeOption(int value, QName* out) override;
    HRESULT ConstrainedOption(int value, QName* out) override;
#define QZ_MATCHING_DECLARE(keyword, table)                        \
    HRESULT keyword##Option(int value, QName* out) override;       \
    HRESULT keyword##Value(const QName* option, int* out) override;
    QZ_MATCHING_KEYWORDS(QZ_MATCHING_DECLARE)
#undef QZ_MATCHING_DECLARE

    // The two workers every slot forwards to.
    static HRESULT ValueToOption(const OptionEntry* table, int rows, int value, QName* out);
    static HRESULT OptionToValue(const OptionEntry* table, int rows, const QName* option, int* out);
};
