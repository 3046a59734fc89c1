// What every AT driver does with the texts of its commands and answers: splitting an answer into its
// pieces, and letting a caller's text into a command only when it cannot change what the command does.
#pragma once

#include <codec/at_argument.h>
#include <wan/wan_string.h>

#include <string>
#include <string_view>
#include <vector>

namespace wan::at
{

// The text split at any of the separators, empty pieces kept (as a card's empty fields are).
std::vector<std::string> SplitKeepEmpty(std::string_view text, const char* separators);
// The same with empty pieces dropped.
std::vector<std::string> SplitTokens(std::string_view text, const char* separators);

// Whether a caller's or a profile's text may go into a command as the given kind. A refusal is logged
// under the driver's category and name with what was refused, never the value: it may be a code.
bool CheckArgument(const char* logCategory, const char* driver, wan::codec::AtArgument kind,
                   const CString& value, const char* what, wan::codec::AtQuoting quoting);

} // namespace wan::at
