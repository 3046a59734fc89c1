// GprsModemGeneric: SIM security. The SIM's state (+CPIN, +CLCK) lands in the device's SIM status
// word; PINs and PUKs are the user's own codes, sent to the card and kept nowhere. Also the operator
// selection lock of the SIM (+PACSP or EF-CSP) and the GSM authentication triplet through +CSIM.
#include "gsm/modem_internal.h"

#include <cstdlib>
#include <cstring>

using namespace gsm;
using wan::codec::AtArgument;

namespace
{

constexpr long PIN_QUERY_TIMEOUT_MS = 15000;
constexpr long PIN_ENTRY_TIMEOUT_MS = 10000;
constexpr long LOCK_TIMEOUT_MS = 15000;
constexpr long LOCK_QUERY_TIMEOUT_MS = 5000;
constexpr long PACSP_TIMEOUT_MS = 2000;
constexpr long CSIM_TIMEOUT_MS = 3000;
constexpr int CME_SIM_NOT_INSERTED = 10;
constexpr DWORD SIM_MISSING_FAILURES = 5;
constexpr DWORD PACSP_ATTEMPTS = 10;

// The bits a +CPIN state leaves from the word before: whether PIN1 and PIN2 apply.
constexpr DWORD KEPT_BITS = DEV_SIM_PIN_ENABLED | DEV_SIM_PIN2_ENABLED;
// What the card asks for before it can be used.
constexpr DWORD CODE_WANTED = DEV_SIM_PIN_REQUIRED | DEV_SIM_PUK_REQUIRED | DEV_SIM_PIN2_REQUIRED |
                              DEV_SIM_PUK2_REQUIRED | DEV_SIM_LOCKED;
// With any of these the SIM is not ready even when its PIN request is off.
constexpr DWORD NOT_READY = DEV_SIM_PIN2_REQUIRED | DEV_SIM_PUK2_REQUIRED | DEV_SIM_LOCKED | DEV_SIM_MISSING;

struct CPIN_STATE
{
    const char* text;
    size_t compared; // characters compared, from the start
    DWORD bits;
    bool ready;
    bool logUnknownLock;
};

// +CPIN states of 3GPP TS 27.007, compared by prefix in this order.
constexpr CPIN_STATE CPIN_STATES[] = {
    {"READY", 5, DEV_SIM_READY, true, false},
    {"SIM PIN2", 8, DEV_SIM_PIN2_ENABLED | DEV_SIM_PIN2_REQUIRED, false, false},
    {"SIM PUK2", 8, DEV_SIM_PIN2_ENABLED | DEV_SIM_PUK2_REQUIRED, false, false},
    {"SIM PIN", 7, DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED, false, false},
    {"SIM PUK", 7, DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED, false, false},
    {"PH-SIM PIN", 8, DEV_SIM_LOCKED, false, true},
    {"PH-FSIM PIN", 8, DEV_SIM_LOCKED, false, true},
    {"PH-FSIM PUK", 8, DEV_SIM_LOCKED, false, true},
    {"PH-NET PIN", 8, DEV_SIM_LOCKED, false, true},
    {"PH-NET PUK", 8, DEV_SIM_LOCKED, false, true},
    {"PH-NETSUB PIN", 8, DEV_SIM_LOCKED, false, true},
    {"PH-NETSUB PUK", 8, DEV_SIM_LOCKED, false, true},
    {"PH-SP PIN", 8, DEV_SIM_LOCKED, false, true},
    {"PH-SP PUK", 8, DEV_SIM_LOCKED, false, true},
    {"PH-CORP PIN", 8, DEV_SIM_LOCKED, false, true},
    {"PH-CORP PUK", 8, DEV_SIM_LOCKED, false, true},
};

// EF-CSP, and in it the service group whose top bit allows manual operator selection.
constexpr DWORD EF_CSP = 0x6F15;
constexpr DWORD SW1_OK = 0x90;
constexpr char CSP_GROUP_VALUE_ADDED[] = "C0";
constexpr int CSP_ENTRY_CHARS = 4; // one group code byte and one service byte, in hexadecimal
constexpr unsigned CSP_PLMN_MODE = 0x80;

// The GSM algorithm's answer (3GPP TS 51.011): SRES of 4 and Kc of 8 bytes, then the status word.
constexpr char GSM_ANSWER_LENGTH[] = "28";
constexpr int GSM_ANSWER_CHARS = 28;
constexpr int SRES_CHARS = 8;
constexpr int KC_CHARS = 16;
constexpr int STATUS_WORD_CHARS = 4;
constexpr int BYTE_CHARS = 2;

enum TRIPLET_STATUS : DWORD
{
    TRIPLET_DONE = 0,
    TRIPLET_NO_TRANSPORT = 1,
    TRIPLET_NOT_SELECTABLE = 2,
    TRIPLET_ALGORITHM_FAILED = 3,
};

enum TRIPLET_KIND : DWORD
{
    TRIPLET_EITHER = 0, // USIM first
    TRIPLET_SIM = 1,
    TRIPLET_USIM = 2,
};

CAtFormatErrorCounter s_cpinErrors;
CAtFormatErrorCounter s_clckErrors;
CAtFormatErrorCounter s_pacspErrors;

bool StartsWithNoCase(const CString& text, const char* prefix)
{
    return _strnicmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const CString& text, const char* suffix)
{
    const int length = int(std::strlen(suffix));
    return text.GetLength() >= length && text.Right(length).CompareNoCase(suffix) == 0;
}

// Whether a code was taken: what the card asked for before is no longer asked for, and the card did
// not move on to the unblocking code of the same PIN. A card whose SIM is gone took nothing.
bool CodeAccepted(DWORD before, DWORD after)
{
    if (after & DEV_SIM_READY)
        return true;
    if ((before & DEV_SIM_READY) || (after & DEV_SIM_MISSING) || (before & DEV_SIM_MISSING))
        return false;
    DWORD asked = before & CODE_WANTED;
    if (asked == 0)
        return true;
    if (asked & DEV_SIM_PIN_REQUIRED)
        asked |= DEV_SIM_PUK_REQUIRED;
    if (asked & DEV_SIM_PIN2_REQUIRED)
        asked |= DEV_SIM_PUK2_REQUIRED;
    return (after & asked) == 0;
}

} // namespace

bool GprsModemGeneric::QuerySimPinInfo(bool notify)
{
    m_nCmeError = -1;
    m_bSimReadyFlag = 0;
    if (Query("AT+CPIN?\r", "+CPIN", PIN_QUERY_TIMEOUT_MS))
    {
        m_nSimQueryFailures = 0;
        if (m_bSimReadyFlag)
        {
            QueryPinEnabled();
            if (notify)
                NotifyDeviceEvent(ACTION_SIM_READY);
            return true;
        }
        m_nCardInfoRetries = 0;
        if ((GetSimStatus() & CODE_WANTED) && notify)
            NotifyDeviceEvent(ACTION_CARD_LOCKED);
        return false;
    }
    if (m_nCmeError == CME_SIM_NOT_INSERTED)
    {
        m_bSimBlocked = 1;
        m_dwPinState = 1;
        m_nSimQueryFailures = SIM_MISSING_FAILURES;
        SetSimStatus(DEV_SIM_MISSING);
    }
    else
        ++m_nSimQueryFailures;
    return false;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCPIN(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const DWORD status = GetSimStatus();
            const auto fields = ReadResponseFields(text, "+CPIN");
            if (!fields || fields->empty() || (*fields)[0].IsEmpty())
                return s_cpinErrors.Fail(LOG_CATEGORY,
                                         "GprsModemGeneric: Unexpected format in +CPIN processing: %s", text);
            const CString state((*fields)[0].m_text.data(), int((*fields)[0].m_text.size()));
            m_bSimReadyFlag = 0;
            for (const CPIN_STATE& known : CPIN_STATES)
            {
                if (std::strncmp(state, known.text, known.compared) != 0)
                    continue;
                SetSimStatus((status & KEPT_BITS) | known.bits);
                m_dwPinState = 1;
                m_bSimBlocked = known.ready ? 0 : 1;
                m_bSimReadyFlag = known.ready;
                if (known.logUnknownLock)
                    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemGeneric: Unknown SIM lock: %s",
                                      state.GetString());
                break;
            }
            s_cpinErrors.Reset();
            return AT_PARSER_DONE;
        });
}

bool GprsModemGeneric::QueryPinEnabled()
{
    const DWORD status = GetSimStatus();
    m_dwFacilityLock = 0;
    if (Query("AT+CLCK=\"SC\",2\r", "+CLCK", LOCK_QUERY_TIMEOUT_MS))
        return true;
    SetSimStatus((status & DEV_SIM_PIN2_ENABLED) | DEV_SIM_PIN_STATE_UNKNOWN);
    return false;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCLCK(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              if (IsTestAnswer(text, "+CLCK"))
                                  return AT_PARSER_DONE;
                              const auto fields = ReadResponseFields(text, "+CLCK");
                              if (!fields || fields->empty() || !(*fields)[0].Number())
                                  return s_clckErrors.Fail(
                                      LOG_CATEGORY,
                                      "GprsModemGeneric: Unexpected format in +CLCK processing: %s", text);
                              const int64_t lock = *(*fields)[0].Number();
                              DWORD status = GetSimStatus() & ~DWORD(DEV_SIM_PIN_ENABLED);
                              m_dwFacilityLock = lock != 0;
                              if (lock == 1)
                                  status |= DEV_SIM_PIN_ENABLED;
                              else if (lock == 0)
                              {
                                  status &= ~DWORD(DEV_SIM_PIN_REQUIRED | DEV_SIM_PUK_REQUIRED);
                                  if (!(status & NOT_READY))
                                      status |= DEV_SIM_READY;
                              }
                              SetSimStatus(status);
                              s_clckErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}

bool GprsModemGeneric::SetPin(CString pin, CString puk)
{
    const DWORD before = GetSimStatus();
    if ((before & DEV_SIM_PIN2_REQUIRED) && !(before & DEV_SIM_PIN_REQUIRED) && pin.IsEmpty())
    {
        // PIN2 guards only some services: the card is usable without it.
        m_bSimBlocked = 0;
        NotifyDeviceEvent(ACTION_SIM_READY);
        return true;
    }
    // The codes are those of the lock the card waits for: a personalisation key is longer than a PIN.
    const bool personalisation = (before & DEV_SIM_LOCKED) != 0;
    if (!CheckArgument(personalisation ? AtArgument::Control : AtArgument::Pin, pin, "PIN") ||
        (!puk.IsEmpty() &&
         !CheckArgument(personalisation ? AtArgument::Control : AtArgument::Puk, puk, "PUK")))
        return false;
    CString command;
    if (puk.IsEmpty())
        command.Format("AT+CPIN=\"%s\"\r", pin.GetString());
    else
        command.Format("AT+CPIN=\"%s\",\"%s\"\r", puk.GetString(), pin.GetString());
    // The card's answer does not tell which state it went to; the +CPIN read that follows does.
    Send(command, PIN_ENTRY_TIMEOUT_MS);
    QuerySimPinInfo(true);
    return CodeAccepted(before, GetSimStatus());
}

bool GprsModemGeneric::SetSimSecurity(CString pin, bool enable)
{
    if (!m_pModemComm || !CheckArgument(AtArgument::Pin, pin, "PIN"))
        return false;
    CString command;
    command.Format("AT+CLCK=\"SC\",%d,\"%s\"\r", enable ? 1 : 0, pin.GetString());
    const bool sent = Send(command, LOCK_TIMEOUT_MS);
    QuerySimPinInfo(false);
    return sent;
}

bool GprsModemGeneric::ChgPin(CString newPin, CString currentPin, DWORD which)
{
    const char* facility = (which & DEV_SIM_PIN_REQUIRED)    ? "SC"
                           : (which & DEV_SIM_PIN2_REQUIRED) ? "P2"
                                                             : nullptr;
    if (!facility || !CheckArgument(AtArgument::Pin, currentPin, "current PIN") ||
        !CheckArgument(AtArgument::Pin, newPin, "new PIN"))
        return false;
    CString command;
    command.Format("AT+CPWD=\"%s\",\"%s\",\"%s\"\r", facility, currentPin.GetString(), newPin.GetString());
    const bool sent = Send(command, LOCK_TIMEOUT_MS);
    QuerySimPinInfo(false);
    return sent;
}

bool GprsModemGeneric::QueryPlmnLock()
{
    if (m_Features.DisablePlmnLockQuery || !IsDeviceReady())
        return false;
    if (m_bPlmnLockKnown)
        return true;
    if (m_nPacspFailures < PACSP_ATTEMPTS)
    {
        if (Send("AT+PACSP\r", PACSP_TIMEOUT_MS, m_codePACSP))
        {
            m_nPacspFailures = 0;
            m_bPlmnLockKnown = 1;
            return true;
        }
        ++m_nPacspFailures;
    }
    if (!m_pModemComm || !ReadSimFile(EF_CSP))
        return false;

    DWORD sw1 = 0, sw2 = 0;
    CString data;
    if (!ReadCrsmAnswer(sw1, sw2, data))
        return true;
    if (sw1 != SW1_OK)
        return false;
    m_bPlmnModeFlag = 0;
    data.MakeUpper();
    for (int i = 0; i + CSP_ENTRY_CHARS <= data.GetLength(); i += CSP_ENTRY_CHARS)
    {
        if (data.Mid(i, BYTE_CHARS) != CSP_GROUP_VALUE_ADDED)
            continue;
        const unsigned services = unsigned(std::strtoul(data.Mid(i + BYTE_CHARS, BYTE_CHARS), nullptr, 16));
        m_bPlmnModeFlag = (services & CSP_PLMN_MODE) == 0;
        break;
    }
    return true;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParsePACSP(const char* text, AT_RESPONSE_ENUM response)
{
    if (response & AT_RESPONSE_ERROR)
        return AT_PARSER_ERROR;
    if (std::strstr(text, "PACSP0"))
        m_bPlmnModeFlag = 1;
    else if (std::strstr(text, "PACSP1"))
        m_bPlmnModeFlag = 0;
    else
        return s_pacspErrors.Fail(LOG_CATEGORY, "GprsModemGeneric: Unexpected format in PACSP processing: %s",
                                  text);
    s_pacspErrors.Reset();
    return AT_PARSER_DONE;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCSIM(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              m_strCsimAnswer = CString(text, int(FirstLine(text).size()));
                              CDiagnostic::Log(LOG_CATEGORY, "CSIM response received");
                              return AT_PARSER_DONE;
                          });
}

// --- authentication triplet ----------------------------------------------------------------------------

bool GprsModemGeneric::CsimExchange(const char* command, CString& length, CString& data)
{
    m_strCsimAnswer.Empty();
    if (!Query(command, "+CSIM", CSIM_TIMEOUT_MS))
        return false;
    // +CSIM: <length>,"<response>"
    const auto fields = ReadResponseFields(
        std::string_view(m_strCsimAnswer.GetString(), size_t(m_strCsimAnswer.GetLength())), "+CSIM");
    if (!fields || fields->size() < 2)
        return false;
    length = CString((*fields)[0].m_text.data(), int((*fields)[0].m_text.size()));
    data = CString((*fields)[1].m_text.data(), int((*fields)[1].m_text.size()));
    length.Trim();
    data.Trim();
    return true;
}

namespace
{

bool TripletFails(GSM_TRIPLET* triplet, DWORD status, const char* format, const char* first = "",
                  const char* second = "")
{
    triplet->dwStatus = status;
    CDiagnostic::Logf(LOG_CATEGORY, format, first, second);
    return false;
}

} // namespace

bool GprsModemGeneric::GetTripletSIM(GSM_TRIPLET* triplet)
{
    CDiagnostic::Log(LOG_CATEGORY, "Attempting SIM triplet...");
    CString length, data;
    if (!CsimExchange("AT+CSIM=14,\"a0a40000023f00\"\r", length, data))
        return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Could not select MF.");
    if (!StartsWithNoCase(data, "9f"))
        return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Selecting the MF failed %s", data);
    if (!CsimExchange("AT+CSIM=14,\"A0A40000027F20\"\r", length, data))
    {
        CDiagnostic::Log(LOG_CATEGORY, "Could not select DFgsm.");
        if (!CsimExchange("AT+CSIM=14,\"A0A40000027F21\"\r", length, data))
            return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Could not select DFdcs1800.");
    }
    if (!StartsWithNoCase(data, "9f"))
        return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Selecting the DF failed %s", data);

    const CString rand(triplet->pszRand);
    CString command;
    command.Format("AT+CSIM=%i,\"A0880000%X%s\"\r", rand.GetLength() + 10, unsigned(rand.GetLength() / 2),
                   rand.GetString());
    if (!CsimExchange(command, length, data))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "Could not RUN GSM ALGORITHM.");
    if (!StartsWithNoCase(data, "9f"))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "RUN GSM ALGORITHM failed : %s", data);

    command.Format("AT+CSIM=10,\"A0C00000%s\"\r", data.Right(BYTE_CHARS).GetString());
    if (!CsimExchange(command, length, data))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "Could not GET RESPONSE.");
    // The stated length must be what arrived, so that SRES and Kc lie inside it.
    if (length != GSM_ANSWER_LENGTH || data.GetLength() != GSM_ANSWER_CHARS || !EndsWith(data, "9000"))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "GET RESPONSE failed : %s,%s", length, data);

    CString result = data.Left(data.GetLength() - STATUS_WORD_CHARS);
    result.MakeUpper();
    triplet->pszSres = _strdup(result.Left(SRES_CHARS));
    triplet->pszKc = _strdup(result.Right(KC_CHARS));
    CDiagnostic::Log(LOG_CATEGORY, "Gsm SIM Triplet composition complete.");
    triplet->dwStatus = TRIPLET_DONE;
    return true;
}

bool GprsModemGeneric::GetTripletUSIM(GSM_TRIPLET* triplet)
{
    CDiagnostic::Log(LOG_CATEGORY, "Attempting USIM triplet...");
    CString length, data;
    if (!CsimExchange("AT+CSIM=14,\"00A4000C023F00\"\r", length, data))
        return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Could not select MF.");
    if (!StartsWithNoCase(data, "9000"))
        return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Selecting the MF failed %s", data);
    if (!CsimExchange("AT+CSIM=14,\"00A4000C027FFF\"\r", length, data))
        return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Could not select DFdcs1800.");
    if (!StartsWithNoCase(data, "9000"))
        return TripletFails(triplet, TRIPLET_NOT_SELECTABLE, "Selecting the DF failed %s", data);

    CString command;
    command.Format("AT+CSIM=46,\"008800801110%s00\"\r", triplet->pszRand);
    if (!CsimExchange(command, length, data))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "Could not RUN GSM ALGORITHM.");
    if (!StartsWithNoCase(data, "61"))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "RUN GSM ALGORITHM failed : %s", data);

    command.Format("AT+CSIM=10,\"00C00000%s\"\r", data.Right(BYTE_CHARS).GetString());
    if (!CsimExchange(command, length, data))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "Could not GET RESPONSE.");
    if (!EndsWith(data, "9000"))
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "GET RESPONSE failed : %s,%s", length, data);

    // Length-prefixed SRES, then length-prefixed Kc; both lengths come from the card and must fit
    // before the status word.
    const int end = data.GetLength() - STATUS_WORD_CHARS;
    auto byteAt = [&](int at) { return int(std::strtoul(data.Mid(at, BYTE_CHARS), nullptr, 16)); };
    if (end < BYTE_CHARS)
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "GET RESPONSE failed : %s,%s", length, data);
    const int sresChars = BYTE_CHARS * byteAt(0);
    const int kcLengthAt = BYTE_CHARS + sresChars;
    if (kcLengthAt + BYTE_CHARS > end)
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "GET RESPONSE failed : %s,%s", length, data);
    const int kcChars = BYTE_CHARS * byteAt(kcLengthAt);
    if (kcLengthAt + BYTE_CHARS + kcChars > end)
        return TripletFails(triplet, TRIPLET_ALGORITHM_FAILED, "GET RESPONSE failed : %s,%s", length, data);
    triplet->pszSres = _strdup(data.Mid(BYTE_CHARS, sresChars));
    triplet->pszKc = _strdup(data.Mid(kcLengthAt + BYTE_CHARS, kcChars));
    CDiagnostic::Log(LOG_CATEGORY, "Gsm USIM Triplet composition complete.");
    triplet->dwStatus = TRIPLET_DONE;
    return true;
}

bool GprsModemGeneric::GetTriplet(GSM_TRIPLET* triplet)
{
    if (!triplet)
        return false;
    if (!m_pModemComm)
    {
        triplet->dwStatus = TRIPLET_NO_TRANSPORT;
        return false;
    }
    if (!triplet->pszRand || !CheckArgument(AtArgument::Rand, CString(triplet->pszRand), "RAND"))
    {
        triplet->dwStatus = TRIPLET_ALGORITHM_FAILED;
        return false;
    }
    const DWORD kind = triplet->dwCardKind;
    if ((kind == TRIPLET_EITHER || kind == TRIPLET_USIM) && GetTripletUSIM(triplet))
        return true;
    if ((kind == TRIPLET_EITHER || kind == TRIPLET_SIM) && GetTripletSIM(triplet))
        return true;
    return false;
}
