// The namespaces of the provider's documents and the prefixes it writes
// them with when a document has none of its own for them.
#pragma once

inline constexpr wchar_t kPsfUri[] = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr wchar_t kPskUri[] = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr wchar_t kXsiUri[] = L"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr wchar_t kXsdUri[] = L"http://www.w3.org/2001/XMLSchema";
// Tickets persist: this value must never change.
inline constexpr wchar_t kPrivateUri[] = L"urn:vexor:qz:printschema:v200";
// The black-point-compensation job keywords' schema; one value everywhere.
inline constexpr wchar_t kBpeUri[] = L"http://ns.adobe.com/BlackPointCompensation/1.0/";

inline constexpr wchar_t kPsfPrefix[] = L"psf";
inline constexpr wchar_t kXsiPrefix[] = L"xsi";
inline constexpr wchar_t kXsdPrefix[] = L"xsd";
inline constexpr wchar_t kPrivatePrefix[] = L"vxns200";
inline constexpr wchar_t kPskPrefix[] = L"psk";
inline constexpr wchar_t kBpePrefix[] = L"bpe";

struct StandardNamespace {
    const wchar_t* prefix;
    const wchar_t* uri;
};
// In the order they are registered and declared on a document's root.
inline constexpr StandardNamespace kStandardNamespaces[] = {
    {kPsfPrefix, kPsfUri},         {kXsiPrefix, kXsiUri}, {kXsdPrefix, kXsdUri},
    {kPrivatePrefix, kPrivateUri}, {kPskPrefix, kPskUri}, {kBpePrefix, kBpeUri},
};
