// The result codes of the Sierra Wireless SWI libraries, which both Sierra Wireless driver families log
// by their texts.
#pragma once

#include <windows.h>

// The text of a SWI result code; "UNKNOWN" for a code outside the table.
const char* SwiResultText(DWORD code);
