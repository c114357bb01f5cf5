// The launcher's reading of its command line and of the argument files it
// names into the status core's switch record: the tokenizer, the switch
// table and the completion of driver, port and model id.
//
// A token is a slash, a switch name, an optional decimal length, optional
// blanks and the value between double quotes. A length lets the value
// hold slashes and quotes; without one the value ends at the next quote.
#pragma once
#include <windows.h>

#include "statuscore/ArgFile.h"

namespace ArgParser {

constexpr int kTextRoom = 260;  // a value and its zero
constexpr int kNameRoom = 80;   // a switch name and its zero
// Argument files naming further files are followed this deep.
constexpr int kMaxFileDepth = 8;

// The value's length (0 when there is none) of the token at the index of
// the record's command text, or -1 when there is no such token or its
// value does not fit; name and value hold kTextRoom characters, both empty
// after -1. A name longer than kNameRoom - 1 characters comes back empty.
int GetToken(const ArgFile& record, int index, wchar_t* name, wchar_t* value);

// Applies one switch; unknown names are ignored.
void SetSwitch(ArgFile& record, const wchar_t* name, const wchar_t* value);

// Applies every token of the command text, then reads the argument file
// it names (a full path as given, any other name in the temporary folder
// only, never in the current one), applies its text the same way and
// deletes it unless /EF was given; then completes driver, port and model
// id. 0 when a named file could not be read (it is then removed where it
// can be); 1 otherwise.
BOOL ParseCommandLine(ArgFile& record);

// 1 when driver and port are known afterwards: the printer's own names
// when either is missing.
BOOL FillDriverAndPort(ArgFile& record);
// 1 when the model id is known afterwards: the driver's "ModelID" of the
// setup data when it is missing.
BOOL FillModelID(ArgFile& record);

}  // namespace ArgParser
