// Small bounded text and path operations shared by the model data store.
#pragma once
#include <windows.h>
#include <cstddef>
#include <initializer_list>

// Appends source to the text in dest (count characters in all); a cut
// append keeps the cut text and reports through the debug hook.
bool AppendTextW(wchar_t* dest, size_t count, const wchar_t* source);

// Joins the parts into out (count characters), cut like AppendTextW.
void JoinInto(wchar_t* out, size_t count, std::initializer_list<const wchar_t*> parts);

// Joins the parts into out only when they fit whole (a path cut short
// names another place). False, with out empty, when they do not.
bool JoinWhole(wchar_t* out, size_t count, std::initializer_list<const wchar_t*> parts);

// Copies text with every backslash turned into a comma (printer names in
// key paths and object names).
bool CopyCommaNameW(wchar_t* dest, size_t count, const wchar_t* source);

// Drive and directory of a path (with its trailing backslash), as the C
// library's path split gives them: drive at most 3, directory at most 256
// characters.
void SplitDriveDirectory(const wchar_t* path, wchar_t (&drive)[3], wchar_t (&directory)[256]);

// File name and extension of a path (no directory).
void SplitFileName(const wchar_t* path, wchar_t (&name)[256], wchar_t (&extension)[256]);

// True when both texts are equal over their first count characters,
// ignoring case (a shorter text never matches).
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix, size_t count);
