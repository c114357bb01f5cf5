/*
 * Writes an output colour's device and driver bits per pixel as integer Properties under its
 * Option.
 */
#include "FeatureKeywords.h"

void CPageOutputColor::WriteOptionProperties(IXMLDOMElement* option, const SizedKeywordOption& entry) {
    const struct {
        const wchar_t* name;
        int bits;
    } properties[] = {{L"DeviceBitsPerPixel", entry.first}, {L"DriverBitsPerPixel", entry.second}};
    for (const auto& p : properties) {
        // Zero is still written; only a negative count leaves its Property out.
        if (p.bits < 0) continue;
        ComRef<IXMLDOMElement> property;
        if (SUCCEEDED(m_pXml->CreateProperty(option, p.name, kPsfUri, property)))
            m_pXml->AddIntegerValue(property.get(), p.bits);
    }
}
