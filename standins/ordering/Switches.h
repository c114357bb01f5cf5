// The switches of the ordering stand-ins' command lines and argument
// files: "/NAME" followed by a value in double quotes (with or without a
// blank before it), or by nothing. Names are compared case-sensitively.
#pragma once
#include <map>
#include <string>

using SwitchMap = std::map<std::wstring, std::wstring>;

// Every switch of the text; a switch without a value maps to "".
SwitchMap ParseSwitches(const std::wstring& text);
// The value of a switch, "" when absent.
std::wstring SwitchOf(const SwitchMap& switches, const wchar_t* name);
bool HasSwitch(const SwitchMap& switches, const wchar_t* name);
// A UTF-16LE argument file without byte-order mark, at most 64 KiB of it,
// up to its terminating zero; the file is deleted when `remove` is set.
std::wstring ReadArgumentText(const std::wstring& path, bool remove);
// "<size> bytes" of the file, and " ending in a zero character" when its
// last two bytes are zero; "" when it cannot be read.
std::wstring ArgumentFileShape(const std::wstring& path);
// The folder of the running program, with its trailing backslash.
std::wstring OwnFolder();
