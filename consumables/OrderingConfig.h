// The ordering configuration that a driver's setup writes, and the small
// text rules that the ordering code shares: the machine-wide key of the
// ordering addresses, thresholds and texts, the threshold list, the modes
// and the "%s" templates of messages and addresses.
#pragma once
#include <windows.h>
#include <memory>
#include "statuscore/RefString.h"
#include "statuscore/RegKey.h"

// Percent of ink left at which ordering is offered, in the order of the
// modes "AUTO20", "AUTO10", "AUTO05", "AUTO00".
constexpr int kThresholdCount = 4;
constexpr int kDefaultThresholds[kThresholdCount] = {20, 10, 5, 0};

// Mode numbers of the ink-order dialog.
enum InkOrderMode { kModeMenu = 3, kModeAuto20 = 4, kModeAuto10 = 5, kModeAuto05 = 6, kModeAuto00 = 7 };
// "AUTO20" ... "AUTO00" for threshold 0 to 3.
const wchar_t* AutoModeName(int threshold);
// The mode number of a request's mode text (case ignored), 0 for none.
int ModeNumber(const wchar_t* mode);

// "Software\VEXOR\<driver> IO_URL"; empty when it does not fit 259 characters.
CRefString OrderingKeyPath(const wchar_t* driverName);

// The driver's ordering key of HKEY_LOCAL_MACHINE, read-only: opened
// directly, else through the registry broker.
class COrderingKey {
public:
    explicit COrderingKey(const wchar_t* driverName);
    bool IsOpen() const { return m_key.IsOpen() || (m_broker && m_broker->IsOpen()); }
    // A text value; `limitBytes` bounds the read (a longer value reads as
    // empty), 0 reads any length.
    CRefString Text(const wchar_t* name, DWORD limitBytes = 0);
    // A DWORD value, 0 when absent.
    DWORD Number(const wchar_t* name);

private:
    RegKeyWrapper m_key;
    std::unique_ptr<QzkapaRegKeyWrapper> m_broker;  // only when the direct open failed
};

// Up to four comma-separated decimal numbers into the thresholds; a missing
// item repeats the last one, a fifth is ignored, an empty text changes
// nothing.
void ParseBorderLine(const wchar_t* text, int (&thresholds)[kThresholdCount]);

// Pairs of characters read as decimal numbers (leading blanks and a sign
// allowed, reading stops at another character), at most `count`; an odd
// last character is ignored. The number of pairs read.
int ParseDecimalPairs(const wchar_t* text, int* values, int count);

// The template with its "%s" placeholders (or those of the conversion
// letter given) taken in order by the texts; a placeholder without a text
// and any other conversion give nothing, "%%" gives one "%".
CRefString FillPlaceholders(const wchar_t* templateText, const wchar_t* const* texts, int count,
                            wchar_t conversion = L's');
