// The minimal CDMA AT variants: only how registration and signal are read differs from the generic
// driver.
#include "cdma/cdma_variants.h"

namespace
{

constexpr long TYPE20_TIMEOUT_MS = 5000;
constexpr long TYPE62_TIMEOUT_MS = 1000;
constexpr int ONE_TRY = 1;

} // namespace

CdmaModemType20::CdmaModemType20(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_strTechnology = "CDMA";
    RegisterRegistrationParsers();
}

bool CdmaModemType20::QueryRegStatus()
{
    return ReadServingSystem(ONE_TRY, TYPE20_TIMEOUT_MS);
}

bool CdmaModemType20::QueryRssi()
{
    return ReadSignal("AT+CSQ? failed", TYPE20_TIMEOUT_MS);
}

AT_PARSER_RESULT_ENUM CdmaModemType20::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSS(text, response);
}

AT_PARSER_RESULT_ENUM CdmaModemType20::ParseCSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSQ(text, response, false);
}

CdmaModemType62::CdmaModemType62(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_strTechnology = "CDMA";
    RegisterRegistrationParsers();
}

bool CdmaModemType62::QueryRegStatus()
{
    return ReadServingSystem(ONE_TRY, TYPE62_TIMEOUT_MS);
}

bool CdmaModemType62::QueryRssi()
{
    return ReadSignal("AT+CSQ failed", TYPE62_TIMEOUT_MS);
}

AT_PARSER_RESULT_ENUM CdmaModemType62::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSS(text, response);
}

AT_PARSER_RESULT_ENUM CdmaModemType62::ParseCSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSQ(text, response, true);
}

CdmaModemType63::CdmaModemType63(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    RegisterRegistrationParsers();
}

bool CdmaModemType63::QueryRegStatus()
{
    return ReadServingSystem(ONE_TRY, TYPE62_TIMEOUT_MS);
}

bool CdmaModemType63::QueryRssi()
{
    return ReadSignal("AT+CSQ failed", TYPE62_TIMEOUT_MS);
}

AT_PARSER_RESULT_ENUM CdmaModemType63::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSS(text, response);
}

AT_PARSER_RESULT_ENUM CdmaModemType63::ParseCSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSQ(text, response, true);
}
