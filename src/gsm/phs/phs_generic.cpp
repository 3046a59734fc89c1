// CPhsGeneric: identity from the information texts, the antenna level, the fixed answers of PHS.
#include "gsm/phs/phs_generic.h"

#include "gsm/modem_internal.h"

#include <cstdlib>

using namespace gsm;

namespace
{

constexpr long INFO_TIMEOUT_MS = 500;
constexpr long RESET_TIMEOUT_MS = 10000;
constexpr long ANTENNA_TIMEOUT_MS = 2000;
// A card variant that reports no signal command; its signal is taken as none.
constexpr DWORD VARIANT_NO_SIGNAL_QUERY = 16;
constexpr long ANTENNA_LEVELS = 4;
constexpr DWORD PERCENT_PER_LEVEL = 20;

CAtFormatErrorCounter s_antErrors;

} // namespace

CPhsGeneric::CPhsGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CFixedAnswerModem(hWnd, features, "PHS")
{
    m_strTechnology = "PHS";
    if (!m_pModemComm)
        return;
    const std::pair<const char*, AT_PARSER> parsers[] = {
        {"ANT", ParseANTTrampoline}, {"I0", ParseI0Trampoline},  {"I3", ParseI3Trampoline},
        {"I4", ParseI4Trampoline},   {"#SN", ParseSNTrampoline},
    };
    for (const auto& [prefix, parser] : parsers)
        m_pModemComm->RegisterParser(prefix, parser, this, nullptr);
}

CPhsGeneric::~CPhsGeneric() = default;

bool CPhsGeneric::StartNotification(bool)
{
    // Verbose result codes: the only start-up these cards know.
    if (m_pModemComm)
        Send("AT\\V1\r", INFO_TIMEOUT_MS);
    return true;
}

bool CPhsGeneric::QueryInitialized()
{
    if (Send("AT&F\r", RESET_TIMEOUT_MS))
        m_strInitMarker = "Done";
    return true;
}

bool CPhsGeneric::QueryCardInfo(bool full)
{
    // The first identity round starts from the factory settings; a failed reset is tried again later.
    if (m_strInitMarker.IsEmpty() && m_pModemComm)
        QueryInitialized();
    return GprsModemGeneric::QueryCardInfo(full);
}

bool CPhsGeneric::QuerySubNumber()
{
    return SendWithParser("AT#SN?\r", INFO_TIMEOUT_MS, ParseSNTrampoline, AT_RESPONSE_OK);
}

bool CPhsGeneric::QueryManufacturersIdentity()
{
    return QueryCarrier();
}

bool CPhsGeneric::QueryModemIdentity()
{
    return SendWithParser("ATI0\r", INFO_TIMEOUT_MS, ParseI0Trampoline, AT_RESPONSE_OK);
}

bool CPhsGeneric::QueryImei()
{
    SetImeiValue("Not Supported");
    CDiagnostic::Log(LOG_CATEGORY, "PhsGeneric::Imei not supported.");
    return true;
}

bool CPhsGeneric::QueryRssi()
{
    if (m_dwCardVariant == VARIANT_NO_SIGNAL_QUERY)
    {
        m_nRssiDbm = RSSI_NONE;
        return true;
    }
    return SendWithParser("AT#ANT?\r", ANTENNA_TIMEOUT_MS, ParseANTTrampoline, AT_RESPONSE_OK);
}

bool CPhsGeneric::QueryRevisionNumber()
{
    return SendWithParser("ATI3\r", INFO_TIMEOUT_MS, ParseI3Trampoline, AT_RESPONSE_OK);
}

bool CPhsGeneric::QueryCarrier()
{
    return SendWithParser("ATI4\r", INFO_TIMEOUT_MS, ParseI4Trampoline, AT_RESPONSE_OK);
}

bool CPhsGeneric::QueryNwkOprId()
{
    // The connection manager shows the id as it stands; the blanks are part of it.
    SetNwkOprIdValue("  PHS");
    return true;
}

bool CPhsGeneric::QueryCarrierInfo()
{
    SetCarrierValue("");
    return true;
}

AT_PARSER_RESULT_ENUM CPhsGeneric::ParseANT(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const auto fields = SplitTokens(text, " \r\n");
            if (fields.empty())
                return s_antErrors.Fail(LOG_CATEGORY, "GprsModemGeneric: Unexpected format in processing: %s",
                                        text);
            const long level = std::atol(fields[0].c_str());
            m_dwSignalPercent = level >= 1 && level <= ANTENNA_LEVELS ? DWORD(level) * PERCENT_PER_LEVEL : 0;
            m_nRssiDbm = 0;
            s_antErrors.Reset();
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM CPhsGeneric::ParseI0(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetModemIdentifyValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsGeneric::ParseI3(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response,
                                [this](const CString& v) { SetRevisionNumberIdentityValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsGeneric::ParseI4(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response,
                                [this](const CString& v)
                                {
                                    SetCarrierValue(v);
                                    SetManufacturerValue(v);
                                });
}

AT_PARSER_RESULT_ENUM CPhsGeneric::ParseSN(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetSubNumberValue(v); });
}
