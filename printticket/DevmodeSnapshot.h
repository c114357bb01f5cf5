// The private parameter that carries the driver's whole DEVMODE through a
// ticket as base64 text, so that settings no Print Schema keyword describes
// survive a round trip. It is applied before every other keyword.
#pragma once
#include <windows.h>

#include "Keywords.h"

class CPageDevmodeSnapshot : public IParameterDefKeyword, public IParameterInitKeyword, public CPTKeywordManagerBase {
public:
    explicit CPageDevmodeSnapshot(PtHandlerPair* pair);

    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    HRESULT ApplyTicket() override;
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;
};

// The longest snapshot text the capabilities announce.
constexpr int kSnapshotMaxLength = 174760;

// Characters of the zero-filled text buffer for n bytes, the terminator
// included; 0 for n of 0 or less.
int Base64TextCapacity(int n);
// Standard base64 with padding, no terminator written. *capacity: the
// buffer's characters in, the characters written out (left as it was when
// n is a multiple of 3). 1 success, 0 failure.
int Base64Encode(const BYTE* data, int n, wchar_t* out, int* capacity);
// Decodes up to *capacity bytes; "=" ends the text (*capacity then holds
// the bytes written). A character outside the alphabet fails. 1 or 0.
int Base64Decode(const wchar_t* text, int count, BYTE* out, int* capacity);
// The same decoder for outside text of any length: true when the text is
// base64 throughout (after the first "=" only "=", at most two) and fits
// capacity; written receives the bytes decoded.
bool Base64DecodeStrict(const wchar_t* text, size_t count, BYTE* out, size_t capacity, size_t* written);
