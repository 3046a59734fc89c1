// Provisioning of the Novatel EV-DO card: the MSL check, unlocking the card for NAM programming, the
// phone number and MSID writes with their checksum commit, the reset, and over-the-air activation.
#include "cdmasdk/novatel/cdma_modem_nwt_evdo.h"

#include "cdma/cdma_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace cdma;

namespace
{

constexpr long IOTA_QUERY_TIMEOUT_MS = 10000;
constexpr long IOTA_COMMAND_TIMEOUT_MS = 2000;
constexpr int MAX_IOTA_QUERY_FAILURES = 10;
constexpr int RESET_MODE = 2;
constexpr BYTE SPC_ACCEPTED = 1;

// The token after the first one that holds label, as a number; fallback when there is none.
int NumberAfter(const std::vector<std::string>& tokens, const char* label, bool* found)
{
    *found = false;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (tokens[i].find(label) == std::string::npos)
            continue;
        *found = true;
        return i + 1 < tokens.size() ? std::atoi(tokens[i + 1].c_str()) : 0;
    }
    return 0;
}

bool Contains(const std::vector<std::string>& tokens, const char* text)
{
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const std::string& token) { return token.find(text) != std::string::npos; });
}

// A service programming code is a string of digits; anything else never reaches the card.
bool IsCode(const char* code)
{
    return code != nullptr && *code != '\0' && std::strspn(code, "0123456789") == std::strlen(code);
}

} // namespace

int CdmaModemNwtEvdo::GetActiveNam()
{
    return 0;
}

bool CdmaModemNwtEvdo::SetActiveNam(int nam)
{
    return nam < 1;
}

bool CdmaModemNwtEvdo::VerifyMSL(const char* code)
{
    if (m_pLoader == nullptr)
        return false;
    if (!IsCode(code))
    {
        // Neither a missing code nor a malformed one is sent: the library would take it for some code.
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: MSL failed, the code is not a number");
        return false;
    }
    BYTE result = 0;
    const int status = m_pLoader->Diag_SPC(code, &result);
    if (status == 0 && result == SPC_ACCEPTED)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: MSL verified");
        return true;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: MSL failed (%d,%d)", int(result), status);
    return false;
}

bool CdmaModemNwtEvdo::SetDeviceLock(const char* code)
{
    if (m_pLoader == nullptr)
        return false;
    if (IsProvisioningCommit(code))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Resetting device");
        const int status = m_pLoader->Diag_Mode_Change(RESET_MODE);
        if (status != 0)
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: Diag_Mode_Change failed (%d)", status);
        // The manager takes the card for removed either way, and finds it again when it comes back.
        NotifyEvent(ACTION_ATTACH);
        NotifyEvent(ACTION_CARD_REMOVED);
        return status == 0;
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Attempting to unlock the device");
    if (!VerifyMSL(code))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: invalid unlock code");
        return false;
    }
    NotifyEvent(ACTION_DETACH);
    // A failure from here on gives the card back to the manager, which would otherwise wait for it.
    auto failed = [this]
    {
        NotifyEvent(ACTION_ATTACH);
        return false;
    };
    int status = m_pLoader->Switch_To_Offline_Mode();
    if (status != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: Switch_To_Offline_Mode failed (%d)", status);
        return failed();
    }
    BYTE result = 0;
    status = m_pLoader->Diag_SPC(code, &result);
    if (status != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: Diag_SPC failed (%d)", status);
        return failed();
    }
    // The card may refuse the code the second time (it locks after too many tries): then it is not open.
    if (result != SPC_ACCEPTED)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: Diag_SPC refused the code (%d)", int(result));
        return failed();
    }
    m_bUnlocked = true;
    return true;
}

bool CdmaModemNwtEvdo::WriteNam(NAM_WRITE write, const char* entry, const char* digits, const char* what)
{
    int status = 0;
    if (m_pLoader && m_bSecondaryPortOpen && digits != nullptr && m_bUnlocked)
    {
        status = (m_pLoader->*write)(digits, int(std::strlen(digits)));
        if (status != 0)
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: %s failed (%d)", entry, status);
        else
            status = m_pLoader->min_checksum_write(); // a write counts only once committed
        if (status == 0)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: %s( %s ) succeeded ", what, digits);
            return true;
        }
    }
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: %s( %s ) failed (0x%X)", what, digits ? digits : "",
                      unsigned(status));
    return false;
}

bool CdmaModemNwtEvdo::SetPhoneNum(const char* digits)
{
    return WriteNam(&CNwtEvdoLoader::nam_directory_number_write, "nam_directory_number_write", digits,
                    "SetPhoneNum");
}

bool CdmaModemNwtEvdo::SetMSID(const char* digits)
{
    return WriteNam(&CNwtEvdoLoader::nam_min1_min2_write, "nam_min1_min2_write", digits, "SetMSID");
}

bool CdmaModemNwtEvdo::IsIotaActive(bool* enabled)
{
    if (enabled)
        *enabled = false;
    if (m_nIotaQueryFailures > MAX_IOTA_QUERY_FAILURES)
        return false;
    if (!SendWithParser("AT+IOTA?\r", IOTA_QUERY_TIMEOUT_MS, ParseIOTATrampoline, m_codeIOTA))
    {
        ++m_nIotaQueryFailures;
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Error with AT+IOTA?");
        return false;
    }
    // Only failures in a row count: a card that answers again is asked again.
    m_nIotaQueryFailures = 0;
    if (enabled)
        *enabled = m_bIotaEnabled;
    return m_bIotaInProgress;
}

AT_PARSER_RESULT_ENUM CdmaModemNwtEvdo::ParseIOTA(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = SplitTokens(UpperCase(AnswerBody(text)), ":\r\n");
                              m_bIotaEnabled = Contains(tokens, "IOTA ENABLED");
                              bool found = false;
                              const bool inProgress = NumberAfter(tokens, "IN PROGRESS", &found) > 0;
                              if (m_bIotaInProgress && !inProgress)
                              {
                                  // The card gives running totals: only a total that moved tells of this end.
                                  int ok = NumberAfter(tokens, "REPEAT TEST OK", &found);
                                  if (!found)
                                      ok = 1;
                                  else if (ok == m_nLastRepeatOk)
                                      ok = 0;
                                  else
                                      m_nLastRepeatOk = ok;
                                  int failed = NumberAfter(tokens, "REPEAT TEST FAILED", &found);
                                  if (found && failed == m_nLastRepeatFailed)
                                      failed = 0;
                                  else if (found)
                                      m_nLastRepeatFailed = failed;
                                  SendIotaStatus(ok > 0 && failed == 0 ? IOTA_SUCCEEDED : IOTA_FAILED);
                              }
                              if (inProgress != m_bIotaInProgress)
                                  SendIotaStatus(inProgress ? IOTA_RUNNING : IOTA_IDLE);
                              m_bIotaInProgress = inProgress;
                              return AT_PARSER_DONE;
                          });
}

void CdmaModemNwtEvdo::ReportIotaAtOpen()
{
    bool enabled = false;
    IsIotaActive(&enabled);
    if (!enabled)
    {
        if (!Send("AT+IOTA=1\r", IOTA_COMMAND_TIMEOUT_MS))
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Error with AT+IOTA=1");
        SendIotaStatus(IOTA_NOT_AVAILABLE);
    }
    else
        SendIotaStatus(m_bIotaInProgress ? IOTA_RUNNING : IOTA_IDLE);
}

bool CdmaModemNwtEvdo::InitiateIOTA()
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: InitiateIOTA");
    SetActiveProfile(0);
    if (Send("AT+IOTA=2\r", IOTA_COMMAND_TIMEOUT_MS))
        return true;
    // The caller learns at once that no activation started; no progress will follow.
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Error with AT+IOTA=2");
    return false;
}
