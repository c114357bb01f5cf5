// The one bound on what a printer reply may hold, for every reader of the
// communication library's size-then-data calls.
#pragma once

// The library announces a reply's size before handing it over; a larger
// size is refused before anything is allocated, as an allocation that
// failed, and the data call is never made.
constexpr int kPrinterReplyMax = 0x10000;
