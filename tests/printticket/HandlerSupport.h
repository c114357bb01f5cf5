// A vendor handler over a printer of the demo model (or one of its
// scenario files), on the tests' own record, and keyword handlers bound
// to it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "printticket/KeywordHandlerBase.h"
#include "printticket/VendorHandler.h"
#include "settings/Data.h"
#include "tests/common/SettingsSupport.h"

// The demo model with the keyword scenario over its duplex one.
constexpr const wchar_t kTicketModel[] = L"QZDEMO-ticket.CFG";
// The keyword scenario with monochrome searched among the colour presets,
// matte paper's standard colour print mode serving advanced black-and-white
// as well, and glossy paper's one print mode of that colour mode hidden.
constexpr const wchar_t kTicketModesModel[] = L"QZDEMO-ticket-modes.CFG";

// Source indexes of the demo model: the sheet feeder (id 7), its
// borderless variant (259), the rear feeder (256) and manual feed (4).
constexpr int kAuto = 0, kAutoBorderless = 1, kRear = 2, kManual = 3;
// Media ids: plain, glossy, matte; the keyword scenario's photo paper.
constexpr int kPlain = 1, kGlossy = 3, kMatte = 256, kPhoto = 273;

struct VendorOn {
    CVXInkHandler vendor;
    CData* data = nullptr;

    explicit VendorOn(const std::wstring& modelFile = kBase);
    CData* operator->() const { return data; }

    template <class Handler>
    std::unique_ptr<Handler> Bind() {
        auto handler = std::make_unique<Handler>();
        EXPECT_EQ(handler->Init(&vendor), S_OK);
        return handler;
    }
};

// The values of a Feature handler's options in list order, and their
// display names.
template <class Handler>
std::vector<int> ValuesOf(const Handler& handler) {
    std::vector<int> values;
    for (const auto& option : handler.Options()) values.push_back(option.value);
    return values;
}
template <class Handler>
std::vector<std::wstring> NamesOf(const Handler& handler) {
    std::vector<std::wstring> names;
    for (const auto& option : handler.Options()) names.push_back(option.displayName);
    return names;
}
