// The demo printer's driver library and its PrintTicket provider, as the
// print system's client gets them.
#pragma once
#include <vector>

#include "tests/printticket/support/TicketSupport.h"

// Loaded once per process from the printer driver folder; the test stops
// when the library or its exports are missing.
const TicketDriver& Driver();
HANDLE Printer();
// A new provider bound to the demo printer at version 1.
ComRef<IPrintTicketProvider> BoundProvider();

// The driver's default record and the printer's stored one.
std::vector<BYTE> DefaultRecord();
std::vector<BYTE> StoredRecord();

// A ticket converted over a base by the provider: the result and the record.
struct Conversion {
    HRESULT result = E_FAIL;
    std::vector<BYTE> record;
    bool nullOut = false;
};
Conversion ToDevMode(IPrintTicketProvider* provider, IXMLDOMDocument2* ticket, std::vector<BYTE> base);
// A record written into a new empty ticket.
ComRef<IXMLDOMDocument2> ToTicket(IPrintTicketProvider* provider, std::vector<BYTE> record, HRESULT* result = nullptr);
