// What the files of GprsModemNovatel share.
#pragma once

#include "gsm/modem_internal.h"
#include "gsm/novatel/gprs_modem_novatel.h"

#include <string>
#include <vector>

namespace gsm::novatel
{

// The Novatel answers are read as tokens of their first line.
inline constexpr char TOKEN_SEPARATORS[] = " :,\"";
inline constexpr char CSPN_SEPARATORS[] = " :\"";
inline constexpr long OPERATOR_TIMEOUT_MS = 135000;

std::vector<std::string> ResponseTokens(const char* text, const char* separators);

} // namespace gsm::novatel
