#include "cdma/sierra/cdma_modem_sierra_sms.h"

#include "cdma/cdma_internal.h"

#include <platform/string_convert.h>

#include <cstdlib>

using namespace cdma;

namespace
{

constexpr DWORD SIERRA_SMS_CAPABILITIES = 0x4d;
constexpr int STATUS_TIMEOUT_MS = 1000;
constexpr int SMS_SEND_TIMEOUT_MS = 3000;
constexpr int ANSWER_TIMEOUT_MS = 1000;
constexpr int HANGUP_TIMEOUT_MS = 5000;
constexpr char ROAMING_LABEL[] = "Roaming:";

} // namespace

CdmaModemSierraSMS::CdmaModemSierraSMS(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_strTechnology = "CDMA";
    m_dwCapabilities = SIERRA_SMS_CAPABILITIES;
}

bool CdmaModemSierraSMS::QueryGprsRegStatus()
{
    if (!IsDeviceReady())
        return false;
    CString exchange("AT!STATUS");
    if (!QueryAt(exchange, IsATResponseCompleteGeneral, STATUS_TIMEOUT_MS))
        return false;
    const std::string answer(exchange.GetString());
    const size_t label = answer.find(ROAMING_LABEL);
    if (label != std::string::npos && answer.find("\r\n", label) != std::string::npos)
        m_dwRegStatus = std::atoi(answer.c_str() + label + sizeof ROAMING_LABEL - 1) != 0 ? REG_STATUS_ROAMING
                                                                                          : REG_STATUS_HOME;
    m_dwGprsRegStatus = m_dwRegStatus;
    return true;
}

bool CdmaModemSierraSMS::SmsSend(const wchar_t* address, const wchar_t* text, bool)
{
    const CString number(WideToMultiByte(address ? address : L"").c_str());
    const CString message(WideToMultiByte(text ? text : L"").c_str());
    // The number stands unquoted and the text between quotes: neither may end or extend the command.
    if (!CheckArgument(wan::codec::AtArgument::PhoneNumber, number, "the SMS number",
                       wan::codec::AtQuoting::Unquoted) ||
        !CheckArgument(wan::codec::AtArgument::Text, message, "the SMS text"))
        return false;
    // The exchange ends the command with CR LF.
    CString exchange;
    exchange.Format("AT!SSMS=6,%s,,\"%s\"", number.GetString(), message.GetString());
    return QueryAt(exchange, IsATResponseCompleteGeneral, SMS_SEND_TIMEOUT_MS);
}

bool CdmaModemSierraSMS::SmsDelete(CSmsMessageArray&, int)
{
    return true;
}

bool CdmaModemSierraSMS::VoiceAnswer(int)
{
    CString exchange("AT$QCCAV");
    QueryAt(exchange, IsATResponseCompleteGeneral, ANSWER_TIMEOUT_MS);
    m_InVoiceConnect = true;
    return true;
}

bool CdmaModemSierraSMS::VoiceDisconnect(int, bool flag)
{
    CString exchange(flag ? "AT+CHLD=1" : "AT+CHV");
    QueryAt(exchange, IsATResponseCompleteHangup, HANGUP_TIMEOUT_MS);
    if (!flag)
        m_InVoiceConnect = false;
    return true;
}
