// The printf-style formatter behind CString::Format and the log lines.
//
// The Microsoft meaning of the string and character conversions holds at both widths: %s and %c take
// text of the output's own width, %S and %C text of the other width, and the modifiers h and l (or w)
// name 8-bit and 16-bit text outright. Text of the other width is converted through the ANSI code page.
// Integers (with hh, h, l, ll, I, I32, I64, j, z, t) and pointers are formatted here, so the result does
// not depend on which C run time's printf the program links; floating-point conversions go to the
// run time's snprintf. %n writes nothing. An unknown conversion is copied as it stands.
#pragma once

#include <cstdarg>
#include <string>

template <typename XCHAR>
void FormatText(std::basic_string<XCHAR>& out, const XCHAR* pszFormat, va_list args);
