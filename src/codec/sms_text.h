#pragma once

// Texts around an SMS rather than inside its PDU: the body of a text-mode send, and the text of an
// SMS-to-e-mail message.

#include "codec/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace wan::codec
{

constexpr char kCtrlZ = 0x1A;  // ends a text-mode body and sends it
constexpr char kEscape = 0x1B; // ends a text-mode body and drops it

// The lines of a text-mode body, cut at line feeds, each to be sent with a carriage return after it.
// A body holding Ctrl-Z or ESC is refused (InvalidArgument): the card would end the body there and take
// the rest of the text as commands.
Result<std::vector<std::string_view>> TextModeBodyLines(std::string_view body);

// An at sign after the first character, followed later by a full stop that neither follows it at once
// nor ends the text.
bool IsEmailAddress(std::u16string_view text);

// The text that carries an e-mail through the operator's relay: the address, the subject in parentheses
// and the text, or the address, a blank and the text when there is no subject. An address without an at
// sign is InvalidAddress.
Result<std::u16string> ComposeEmailSms(std::u16string_view address, std::u16string_view subject,
                                       std::u16string_view text);

} // namespace wan::codec
