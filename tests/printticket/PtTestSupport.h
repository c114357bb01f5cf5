// The internal tests' support: the shared ticket helpers and the demo
// printer's record and handle.
#pragma once
#include <vector>

#include "printticket/Namespaces.h"
#include "tests/printticket/support/TicketSupport.h"

// The driver's default record for the demo printer, and its open handle.
std::vector<BYTE> DemoRecord();
HANDLE DemoHandle();
