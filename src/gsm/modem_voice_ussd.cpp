// GprsModemGeneric: voice calls, USSD (+CUSD requests and the network's answers) and radio power
// (+CFUN: the levels the card offers, the current level, on and low power).
#include "gsm/modem_internal.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace gsm;
using wan::codec::AtArgument;
using wan::codec::AtQuoting;

namespace
{

constexpr long VOICE_DIAL_TIMEOUT_MS = 60000;
constexpr long VOICE_TIMEOUT_MS = 2000;
constexpr long HANG_UP_TIMEOUT_MS = 5000;
constexpr long USSD_TIMEOUT_MS = 10000;
constexpr long USSD_SETUP_TIMEOUT_MS = 2000;
constexpr long POWER_TIMEOUT_MS = 5000;
// Three failed +CFUN queries in a row make the level unknown until one succeeds.
constexpr DWORD POWER_QUERY_FAILURES_ALLOWED = 3;
// +CFUN values 0-4 are kept in the internal mask; the device word keeps on and low power only.
constexpr int CFUN_HIGHEST_VALUE = 4;
constexpr DWORD DEVICE_POWER_LEVELS = WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF;
constexpr int64_t CFUN_FULL = 1;
constexpr int64_t CFUN_FULL_RESET = 6;
constexpr int VOICE_LINES = 2;

CAtFormatErrorCounter s_cusdErrors;
CAtFormatErrorCounter s_cfunErrors;

} // namespace

bool GprsModemGeneric::VoiceConnect(CString number)
{
    number = wan::codec::WithoutNumberSeparators(std::string_view(number.GetString())).c_str();
    if (!CheckArgument(AtArgument::DialString, number, "number", AtQuoting::Unquoted))
        return false;
    m_InVoiceConnect = true;
    CString command;
    command.Format("ATD%s;\r", number.GetString());
    return Send(command, VOICE_DIAL_TIMEOUT_MS);
}

bool GprsModemGeneric::VoiceAnswer(int)
{
    // A card with no call to answer says so; the call is only up when it took the answer.
    if (!Send("ATA\r", VOICE_TIMEOUT_MS))
        return false;
    m_InVoiceConnect = true;
    return true;
}

bool GprsModemGeneric::VoiceDisconnect(int, bool thisLine)
{
    const bool done = Send(thisLine ? "AT+CHLD=1\r" : "AT+CHUP\r", HANG_UP_TIMEOUT_MS);
    if (!thisLine)
        m_InVoiceConnect = false;
    return done;
}

bool GprsModemGeneric::VoiceHold(int)
{
    return Send("AT+CHLD=2\r", VOICE_TIMEOUT_MS);
}

bool GprsModemGeneric::VoiceResume(int line)
{
    return VoiceHold(line);
}

void GprsModemGeneric::QueryCallerId()
{
    m_CurLine = -1;
    if (m_URC_CallStatusQuerySupported)
        Send("AT+CLCC\r", VOICE_TIMEOUT_MS);
    if (m_CurLine == -1)
        QueryCallIndex();
}

int GprsModemGeneric::QueryConnectedIndex()
{
    if (!m_URC_CallStatusQuerySupported)
        return GprsDevice::QueryConnectedIndex();
    m_CurLine = -1;
    if (!Send("AT+CLCC\r", VOICE_TIMEOUT_MS))
        return 0;
    return m_CurLine;
}

int GprsModemGeneric::QueryDisconnectedIndex(bool& unused)
{
    if (!m_URC_CallStatusQuerySupported)
        return GprsDevice::QueryDisconnectedIndex(unused);
    int before[VOICE_LINES];
    for (int line = 0; line < VOICE_LINES; ++line)
    {
        before[line] = m_VoiceCallStatus[line];
        m_VoiceCallStatus[line] = -1;
    }
    m_CurLine = -1;
    if (!Send("AT+CLCC\r", VOICE_TIMEOUT_MS))
        return 0;
    int result = 0;
    for (int line = 0; line < VOICE_LINES; ++line)
    {
        if (m_VoiceCallStatus[line] != -1)
            result = 1;
        else if (before[line] != -1 && m_CurLine == -1)
        {
            m_CurLine = line;
            m_strVoiceNumber[line].Empty();
        }
    }
    return result;
}

WAN_RESULT_ENUM GprsModemGeneric::SetUSSD(bool enable)
{
    if (Send(enable ? "AT+CUSD=1\r" : "AT+CUSD=0\r", USSD_SETUP_TIMEOUT_MS))
    {
        m_bUssdEnabled = 1;
        return WAN_RESULT_OK;
    }
    m_bUssdEnabled = 0;
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsModemGeneric::SendUSSD(BYTE* text, int length, BYTE dcs)
{
    if (!text || length <= 0)
        return WAN_RESULT_INVALID_PARAMETER;
    const CString request(reinterpret_cast<const char*>(text), length);
    if (!CheckArgument(AtArgument::Ussd, request, "USSD text"))
        return WAN_RESULT_INVALID_PARAMETER;
    CString command;
    command.Format("AT+CUSD=1,\"%s\",%d\r", request.GetString(), int(dcs));
    CDiagnostic::Logf(LOG_CATEGORY, "Sending USSD Command: %s", request.GetString());
    if (Send(command, USSD_TIMEOUT_MS))
    {
        m_bUssdEnabled = 1;
        return WAN_RESULT_OK;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "Error in ussd command %s", request.GetString());
    return WAN_RESULT_NOT_SUPPORTED;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCUSD(const char* text, AT_RESPONSE_ENUM response)
{
    static constexpr char UNEXPECTED[] = "GprsModemGeneric: Unexpected format in CUSD processing: %s";
    if (response & AT_RESPONSE_ERROR)
        return AT_PARSER_ERROR;
    // +CUSD: <m>[,<str>,<dcs>] comes as an answer and unsolicited; a text may hold commas and quotes.
    const auto fields = ReadResponseFields(text, "+CUSD");
    if (!std::strstr(text, "+CUSD:"))
        return AT_PARSER_PENDING;
    CDiagnostic::Logf(LOG_CATEGORY, "CUSD message received: %s", text);
    if (!fields || fields->empty() || !(*fields)[0].Number())
        return s_cusdErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);

    std::unique_ptr<USSD_MESG_STRUCT> message(new (std::nothrow) USSD_MESG_STRUCT{});
    if (!message)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Failed to allocate mem for CUSD message structure");
        return s_cusdErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
    }
    message->dwStatus = DWORD(*(*fields)[0].Number());
    std::unique_ptr<BYTE[]> copy;
    if (fields->size() >= 2)
    {
        const std::string_view body = (*fields)[1].m_text;
        copy.reset(new (std::nothrow) BYTE[body.size() + 1]);
        if (!copy)
        {
            CDiagnostic::Log(LOG_CATEGORY, "Failed to allocate mem for CUSD string");
            return s_cusdErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
        }
        std::memcpy(copy.get(), body.data(), body.size());
        copy[body.size()] = 0;
        message->dwLength = DWORD(body.size() + 1);
        if (fields->size() >= 3 && (*fields)[2].Number())
            message->bDcs = BYTE(*(*fields)[2].Number());
        else
            CDiagnostic::Log(LOG_CATEGORY, "Unexpected CUSD response, missing DCS");
    }
    std::unique_ptr<DEVICE_EVENT_RECORD> record(new (std::nothrow)
                                                    DEVICE_EVENT_RECORD{ACTION_USSD_MESSAGE, nullptr});
    if (record && GprsDevice::m_pDeviceNotify)
    {
        // From here on the connection manager owns the record, the message and its text, and frees all
        // three after handing the message to the caller.
        message->pText = copy.release();
        record->pPayload = message.release();
        GprsDevice::m_pDeviceNotify->NotifyDeviceEvent(ACTION_USSD_MESSAGE, record.release());
    }
    s_cusdErrors.Reset();
    return AT_PARSER_DONE;
}

// --- radio power ---------------------------------------------------------------------------------------

DWORD GprsModemGeneric::GetInternalSupportedPowerLevels()
{
    FastLock();
    const DWORD mask = m_dwInternalPowerLevels;
    FastUnlock();
    return mask;
}

void GprsModemGeneric::SetInternalSupportedPowerLevels(DWORD mask)
{
    FastLock();
    m_dwInternalPowerLevels = mask;
    SetSupportedPowerLevelValue(mask & DEVICE_POWER_LEVELS);
    FastUnlock();
}

bool GprsModemGeneric::QuerySupportedPowerLevel()
{
    // During a data call the port may belong to RAS.
    if (m_bInRasConnect)
    {
        SetInternalSupportedPowerLevels(0);
        m_nSupportedPowerFailures = 0;
        return true;
    }
    if (Query("AT+CFUN=?\r", "+CFUN", POWER_TIMEOUT_MS))
    {
        m_nSupportedPowerFailures = 0;
        return true;
    }
    if (m_nSupportedPowerFailures < POWER_QUERY_FAILURES_ALLOWED)
        ++m_nSupportedPowerFailures;
    if (m_nSupportedPowerFailures >= POWER_QUERY_FAILURES_ALLOWED)
        SetInternalSupportedPowerLevels(0);
    return false;
}

bool GprsModemGeneric::QueryPowerLevel()
{
    if (m_bInRasConnect)
    {
        SetPowerLevelValue(WAN_DEV_POWER_NONE);
        m_nPowerFailures = 0;
        return true;
    }
    return QueryPowerState("AT+CFUN?\r", "+CFUN");
}

bool GprsModemGeneric::QueryPowerState(const char* command, const char* prefix)
{
    if (Query(command, prefix, POWER_TIMEOUT_MS))
    {
        m_nPowerFailures = 0;
        return true;
    }
    if (m_nPowerFailures < POWER_QUERY_FAILURES_ALLOWED)
        ++m_nPowerFailures;
    if (m_nPowerFailures >= POWER_QUERY_FAILURES_ALLOWED)
        SetPowerLevelValue(WAN_DEV_POWER_NONE);
    return false;
}

WAN_RESULT_ENUM GprsModemGeneric::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level)
{
    if (!m_pModemComm || m_bInRasConnect)
        return WAN_RESULT_FAILED;
    const char* command = level == WAN_DEV_POWER_ON    ? "AT+CFUN=1\r"
                          : level == WAN_DEV_POWER_OFF ? "AT+CFUN=4\r"
                                                       : nullptr;
    if (!command)
        return WAN_RESULT_FAILED;
    return Send(command, POWER_TIMEOUT_MS) ? WAN_RESULT_OK : WAN_RESULT_FAILED;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCFUN(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              static constexpr char UNEXPECTED[] =
                                  "GprsModemGeneric: Unexpected format in +CFUN processing: %s";
                              if (IsTestAnswer(text, "+CFUN"))
                              {
                                  // +CFUN: (<fun> list),(<rst> list): only the first group counts.
                                  bool malformed = false;
                                  SetInternalSupportedPowerLevels(wan::codec::ScanAtValueList(
                                      FirstLine(std::strchr(text, ':') + 1), CFUN_HIGHEST_VALUE, malformed));
                                  if (malformed)
                                      return s_cfunErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                                  s_cfunErrors.Reset();
                                  return AT_PARSER_DONE;
                              }
                              const auto fields = ReadResponseFields(text, "+CFUN");
                              if (!fields || fields->empty() || !(*fields)[0].Number())
                                  return s_cfunErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                              const int64_t fun = *(*fields)[0].Number();
                              SetPowerLevelValue(fun == CFUN_FULL || fun == CFUN_FULL_RESET
                                                     ? WAN_DEV_POWER_ON
                                                     : WAN_DEV_POWER_OFF);
                              s_cfunErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}
