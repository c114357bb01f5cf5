// qzhost ticket: the print system's PrintTicket client on an installed
// printer.
#pragma once

// argv[1] is "ticket"; the verb follows.
int RunTicketCommand(int argc, wchar_t** argv);
