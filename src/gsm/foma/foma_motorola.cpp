// FomaModemMotorola: the generic modem without SMS, battery, service centre, triplets and power
// levels, and with the card's own digit order in numeric operator ids.
#include "gsm/foma/foma_drivers.h"

#include "gsm/modem_internal.h"

#include <cstdlib>

using namespace gsm;

namespace
{

// The card sends the six digits of an operator id as 2, 1, 3, 6, 5, 4 of the usual ones.
constexpr int DIGIT_ORDER[] = {1, 0, 2, 5, 4, 3};
constexpr int OPERATOR_DIGITS = int(std::size(DIGIT_ORDER));

CAtFormatErrorCounter s_copsErrors;
CAtFormatErrorCounter s_cgdcontErrors;

} // namespace

FomaModemMotorola::FomaModemMotorola(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    m_strTechnology = "FOMA";
    m_dwDefaultPdpType = WAN_PROFILE_PDP_PPP;
    if (!m_pModemComm)
        return;
    m_pModemComm->RegisterParser("+CGDCONT", ParseCGDCONTTrampoline, this, &m_codeCGDCONT);
    m_pModemComm->RegisterParser("+COPS", ParseCOPSTrampoline, this, nullptr);
}

FomaModemMotorola::~FomaModemMotorola() = default;

std::optional<CString> FomaModemMotorola::ReorderOperatorDigits(const CString& digits)
{
    if (digits.GetLength() < OPERATOR_DIGITS)
        return std::nullopt;
    char reordered[OPERATOR_DIGITS + 1] = {};
    for (int i = 0; i < OPERATOR_DIGITS; ++i)
        reordered[i] = digits[DIGIT_ORDER[i]];
    return CString(reordered);
}

bool FomaModemMotorola::SelectOperator(int operatorId, OP_INFO_ACT_ENUM act)
{
    int converted = operatorId;
    if (operatorId > 0)
    {
        CString padded;
        padded.Format("%u000000", unsigned(operatorId));
        converted = std::atoi(ReorderOperatorDigits(padded)->GetString());
    }
    return GprsModemGeneric::SelectOperator(converted, act);
}

AT_PARSER_RESULT_ENUM FomaModemMotorola::ParseCOPS(const char* text, AT_RESPONSE_ENUM response)
{
    static constexpr AT_PARSER_VARIANT VARIANT = {"FomaModemMotorola", &s_copsErrors, &ReorderOperatorDigits,
                                                  true, true};
    return ParseCopsAnswer(text, response, VARIANT);
}

AT_PARSER_RESULT_ENUM FomaModemMotorola::ParseCGDCONT(const char* text, AT_RESPONSE_ENUM response)
{
    // The card's answers are not logged whole, nor is a read answer before the test answer.
    static constexpr AT_PARSER_VARIANT VARIANT = {"FomaModemMotorola", &s_cgdcontErrors, nullptr, false,
                                                  false};
    return ParseCgdcontAnswer(text, response, VARIANT);
}

// What the card does not offer.
WAN_RESULT_ENUM FomaModemMotorola::GetSmsParams(WAN_SMS_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM FomaModemMotorola::SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM FomaModemMotorola::GetSmsStatus(WAN_SMS_STATUS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM FomaModemMotorola::ReadSms(DWORD*, DWORD*, WAN_SMS_HEADER_STRUCT*, DWORD*, BYTE*,
                                           const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM FomaModemMotorola::SendSms(const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM FomaModemMotorola::DeleteSms(DWORD)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
bool FomaModemMotorola::QueryBatteryStatus()
{
    return false;
}
E_SMS_STATUS FomaModemMotorola::SmsReadMessages(CSmsMessageArray&, bool&, bool&)
{
    return SMS_STATUS_FAILURE;
}
bool FomaModemMotorola::SmsDelete(CSmsMessageArray&, int)
{
    return false;
}
bool FomaModemMotorola::SmsSend(const wchar_t*, const wchar_t*, bool)
{
    return false;
}
bool FomaModemMotorola::QuerySmsCenterAddr()
{
    return false;
}
bool FomaModemMotorola::GetTriplet(GSM_TRIPLET*)
{
    return false;
}
WAN_RESULT_ENUM FomaModemMotorola::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
bool FomaModemMotorola::QueryPowerLevel()
{
    return false;
}
bool FomaModemMotorola::QuerySupportedPowerLevel()
{
    return false;
}
