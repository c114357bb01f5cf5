/*
 * Builds default request parts and turns them into a settings handle. The handle takes over the
 * parts before it points the request at their record, options and names. On destruction it
 * releases the records it made before the info, which DestroyStruct still needs. A NoLeak declared
 * before a Handle goes after it, so it counts the blocks left by both.
 */
#include "RenderSupport.h"

#include <gtest/gtest.h>

RequestParts PartsFor(const std::wstring& printer) {
    RequestParts parts;
    parts.record = OwnRecord(printer);
    PokeAt<short>(parts.record, offsetof(DEVMODEW, dmColor), DMCOLOR_COLOR);
    parts.options.callerValue = 0x5678;
    return parts;
}

Handle::Handle(const std::wstring& printer, RequestParts parts) : m_parts(std::move(parts)) {
    DorlanRequest request{};
    request.devMode = reinterpret_cast<const DEVMODEW*>(m_parts.record.data());
    request.options = m_parts.withOptions ? &m_parts.options : nullptr;
    request.firstName = m_parts.firstName.c_str();
    request.secondName = m_parts.secondName.c_str();
    request.callerValue = m_parts.callerValue;
    request.printerName = printer.c_str();
    m_info = CreateDorlanInfo(&request);
    EXPECT_NE(m_info, nullptr) << "settings handle of " << std::string(printer.begin(), printer.end());
}

Handle::~Handle() {
    for (auto& [type, made] : m_made) DestroyStruct(type, made, m_info);
    if (m_info != nullptr) {
        EXPECT_EQ(DestroyDorlanInfo(m_info), 1);
    }
}

NoLeak::~NoLeak() { EXPECT_EQ(RenderBlocksLive(), m_before) << "render blocks left behind"; }
