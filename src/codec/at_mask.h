#pragma once

// What of an AT exchange may reach the log. Every command or answer line that is logged, sent or
// received, echo included, goes through MaskSecrets first: the arguments that carry PINs, PUKs, lock
// codes, passwords, Mobile IP secrets, the MSL or a SIM's Kc read "****", and everything else stays as
// it was. Commands chained with ';' are masked one by one.

#include <string>
#include <string_view>

namespace wan::codec
{

inline constexpr std::string_view kMask = "****";

std::string MaskSecrets(std::string_view text);

// CR and LF as the two characters \r and \n, so that one exchange stays one log line.
std::string EscapeLineEnds(std::string_view text);

// What the transports log of a command or an answer: masked, then escaped.
std::string LoggableAtText(std::string_view text);

} // namespace wan::codec
