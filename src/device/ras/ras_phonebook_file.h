// Edits of a RAS phone-book file (rasphone.pbk), the text file in which Remote Access keeps its entries
// as sections "[entry name]" of "key=value" lines.
//
// An edit rewrites the whole file through the atomic rewrite (support/pellum/atomic_file.h): a reader,
// Remote Access among them, finds the old file or the new one, never a part of either, and an edit that
// is interrupted leaves the old file. Any thread; the file is the only shared state.
#pragma once

#include <windows.h>

#include <string>

// The phone book that Remote Access keeps for all users, where the systems the library was made for
// keep it.
inline constexpr char kAllUsersPhonebookPath[] = "C:\\Documents and Settings\\All Users\\Application "
                                                 "Data\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk";

enum PHONEBOOK_EDIT_RESULT
{
    PHONEBOOK_EDIT_CHANGED,   // the value was replaced and the file rewritten
    PHONEBOOK_EDIT_UNCHANGED, // the value was already the one asked for; the file is untouched
    PHONEBOOK_EDIT_NOT_FOUND, // no such section, or no such key in it; the file is untouched
    PHONEBOOK_EDIT_FAILED,    // the file could not be read or rewritten; it keeps its old content
};

// In the text of a phone book, gives key in section [section] the decimal value, replacing its old
// value up to the end of its line and keeping every other byte. A key is looked for only within its
// section, so an entry without the key never changes another entry's value.
PHONEBOOK_EDIT_RESULT SetPhonebookTextValue(std::string& text, const char* section, const char* key,
                                            DWORD value);

// The same on the file at path.
PHONEBOOK_EDIT_RESULT SetPhonebookFileValue(const char* path, const char* section, const char* key,
                                            DWORD value);
