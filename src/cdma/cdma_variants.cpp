// The minimal CDMA AT variants: only how registration and signal are read differs from the generic
// driver.
#include "cdma/cdma_variants.h"

namespace
{

constexpr int ONE_TRY = 1;

} // namespace

CdmaPositionalModem::CdmaPositionalModem(HWND hWnd, const DEVICE_FEATURE_STRUCT* features,
                                         const POSITIONAL_VARIANT& variant)
    : CdmaModemGeneric(hWnd, features), m_Variant(variant)
{
    m_strTechnology = "CDMA";
    RegisterRegistrationParsers();
}

bool CdmaPositionalModem::QueryRegStatus()
{
    return ReadServingSystem(ONE_TRY, m_Variant.timeoutMs);
}

bool CdmaPositionalModem::QueryRssi()
{
    return ReadSignal(m_Variant.signalFailure, m_Variant.timeoutMs);
}

AT_PARSER_RESULT_ENUM CdmaPositionalModem::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSS(text, response);
}

AT_PARSER_RESULT_ENUM CdmaPositionalModem::ParseCSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParsePositionalCSQ(text, response, m_Variant.keepUnknownSignal);
}

CdmaModemType20::CdmaModemType20(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaPositionalModem(hWnd, features, {5000, "AT+CSQ? failed", false})
{
}

CdmaModemType62::CdmaModemType62(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaPositionalModem(hWnd, features, {1000, "AT+CSQ failed", true})
{
}
