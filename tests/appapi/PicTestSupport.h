// Wrappers of the PIC_ value engine over printers of the demo model and its
// scenarios, and the steps that bring them to a state.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "appapi/DataWrapperForPic.h"
#include "settings/Data.h"
#include "tests/common/SettingsSupport.h"

constexpr wchar_t kPicRules[] = L"QZDEMO-pic-rules.CFG";
constexpr wchar_t kPicExtension[] = L"QZDEMO-pic-extension.CFG";
constexpr wchar_t kItems[] = L"QZDEMO-items.CFG";
constexpr wchar_t kPicTexts[] = L"QZDEMO-pic-texts.CFG";
constexpr wchar_t kPhotoCorrection[] = L"QZDEMO-photo-correction.CFG";
constexpr wchar_t kPicLabels[] = L"QZDEMO-pic-labels.CFG";
constexpr wchar_t kPicPrinting[] = L"QZDEMO-pic-printing.CFG";
constexpr wchar_t kPicPrinting5[] = L"QZDEMO-pic-printing-5.CFG";
constexpr wchar_t kPicSources[] = L"QZDEMO-pic-sources.CFG";
constexpr int kLetter = 1;
// The public part of an ANSI DEVMODE.
constexpr size_t kAnsiPublic = sizeof(DEVMODEA);
// Item codes, short for the tables of cases.
constexpr int S = PIC_ITEM_SOURCE, P = PIC_ITEM_PAPER, M = PIC_ITEM_MEDIA, C = PIC_ITEM_COLOR;

// A wrapper attached with the model's defaults to the printer of a model
// file, those of a U.S. user: Letter (set when another locale gave another
// paper), the auto sheet feeder, plain paper in colour. The free size and
// the margin units stay the locale's.
std::unique_ptr<CDataWrapperForPic> Attached(const std::wstring& modelFile);

// One change through the engine, which must succeed: (item, value, extra).
struct Step {
    int item;
    int value;
    int extra = 0;
};
using Steps = std::vector<Step>;
void Apply(CDataWrapperForPic& w, const Steps& steps);

// The wrapper's whole current record.
std::vector<BYTE> RecordOf(CDataWrapperForPic& w);

// Model files whose printers the tests use, for messages.
std::string NameOf(const std::wstring& modelFile);

template <class T>
T FieldAt(CDataWrapperForPic& w, size_t offset) {
    return PeekAt<T>(RecordOf(w), offset);
}
