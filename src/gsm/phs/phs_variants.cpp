// The PHS variants: PhsModemPin with its charging switch, CPhsModemAirH and CPhsModemAstel with their
// own information texts and signal commands.
#include "gsm/phs/phs_generic.h"

#include "gsm/modem_internal.h"

#include <cstdlib>
#include <cstring>

using namespace gsm;

namespace
{

constexpr long COMMAND_TIMEOUT_MS = 10000;
// The PhsModemPin variant that charges while idle and must stop for a dial.
constexpr DWORD VARIANT_CHARGING = 15;
// AirH" variants: 4 and 5 read their level with AT#Q2, 8 has a fixed carrier.
constexpr DWORD VARIANT_AIRH_Q2_FIRST = 4;
constexpr DWORD VARIANT_AIRH_Q2_SECOND = 5;
constexpr DWORD VARIANT_AIRH_FIXED_CARRIER = 8;

// AT#Q1 tens of the level, 0 to 4, and the RSSI word of each; 5 and above the strongest.
constexpr int Q1_RSSI[] = {113, 91, 81, 71, 66};
constexpr int Q1_RSSI_STRONGEST = 56;
constexpr long Q1_LEVEL_STEP = 10;

// AT#ST? levels 2 to 4 and their RSSI words.
struct ST_ROW
{
    long level;
    int rssi;
};
constexpr ST_ROW ST_RSSI[] = {{2, 71}, {3, 66}, {4, 56}};

} // namespace

// --- PhsModemPin ---------------------------------------------------------------------------------------

PhsModemPin::PhsModemPin(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CPhsGeneric(hWnd, features), m_bAchgPending(0)
{
    m_strTechnology = "PHS";
}

PhsModemPin::~PhsModemPin() = default;

bool PhsModemPin::ChargesWhileIdle() const
{
    return m_dwCardVariant == VARIANT_CHARGING;
}

bool PhsModemPin::OpenDevice(const char* port, long baud)
{
    if (ChargesWhileIdle())
        m_bAchgPending = 1;
    return GprsModemGeneric::OpenDevice(port, baud);
}

void PhsModemPin::CloseDevice()
{
    GprsModemGeneric::CloseDevice();
    if (ChargesWhileIdle())
        m_bAchgPending = 1;
}

bool PhsModemPin::QueryRssi()
{
    // Charging goes back on with the first signal query after the port opened or closed.
    if (m_bAchgPending)
    {
        if (m_pModemComm)
            Send("AT+ACHG=1\r", COMMAND_TIMEOUT_MS);
        m_bAchgPending = 0;
    }
    return CPhsGeneric::QueryRssi();
}

bool PhsModemPin::Ras_Dial(HWND hWnd)
{
    if (ChargesWhileIdle() && m_pModemComm)
        Send("AT+ACHG=0\r", COMMAND_TIMEOUT_MS);
    return GprsModemGeneric::Ras_Dial(hWnd);
}

// --- CPhsModemAirH -------------------------------------------------------------------------------------

CPhsModemAirH::CPhsModemAirH(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CPhsGeneric(hWnd, features), m_bOutOfArea(0)
{
    m_strTechnology = "PHS";
    if (!m_pModemComm)
        return;
    const std::pair<const char*, AT_PARSER> parsers[] = {
        {"I2", ParseI2Trampoline}, {"I5", ParseI5Trampoline}, {"I6", ParseI6Trampoline},
        {"Qx", ParseQxTrampoline}, {"Q1", ParseQ1Trampoline},
    };
    for (const auto& [prefix, parser] : parsers)
        m_pModemComm->RegisterParser(prefix, parser, this, nullptr);
}

CPhsModemAirH::~CPhsModemAirH() = default;

bool CPhsModemAirH::QuerySubNumber()
{
    return SendWithParser("ATI6\r", COMMAND_TIMEOUT_MS, ParseI6Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAirH::QueryManufacturersIdentity()
{
    return SendWithParser("ATI3\r", COMMAND_TIMEOUT_MS, ParseI3Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAirH::QueryModemIdentity()
{
    return SendWithParser("ATI4\r", COMMAND_TIMEOUT_MS, ParseI4Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAirH::QueryRevisionNumber()
{
    return SendWithParser("ATI5\r", COMMAND_TIMEOUT_MS, ParseI5Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAirH::QueryCarrier()
{
    if (m_dwCardVariant == VARIANT_AIRH_FIXED_CARRIER)
    {
        SetCarrierValue("PHS");
        return true;
    }
    return SendWithParser("ATI2\r", COMMAND_TIMEOUT_MS, ParseI2Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAirH::QueryRssi()
{
    if (GetCarrierValue().IsEmpty())
    {
        m_nRssiDbm = RSSI_NONE;
        return true;
    }
    const bool q2 = m_dwCardVariant == VARIANT_AIRH_Q2_FIRST || m_dwCardVariant == VARIANT_AIRH_Q2_SECOND;
    const bool areaKnown = m_pModemComm && SendWithParser(q2 ? "AT#Q2\r" : "AT#Q3\r", COMMAND_TIMEOUT_MS,
                                                          ParseQxTrampoline, AT_RESPONSE_OK);
    // Out of the area the level says nothing more.
    if ((!areaKnown || !m_bOutOfArea) && m_pModemComm)
        SendWithParser("AT#Q1\r", COMMAND_TIMEOUT_MS, ParseQ1Trampoline, AT_RESPONSE_OK);
    return true;
}

AT_PARSER_RESULT_ENUM CPhsModemAirH::ParseI2(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetCarrierValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAirH::ParseI3(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetManufacturerValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAirH::ParseI4(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetModemIdentifyValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAirH::ParseI5(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response,
                                [this](const CString& v) { SetRevisionNumberIdentityValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAirH::ParseI6(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetSubNumberValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAirH::ParseQx(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              m_bOutOfArea = std::strstr(text, "OUT") != nullptr;
                              if (m_bOutOfArea)
                                  m_nRssiDbm = RSSI_NONE;
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM CPhsModemAirH::ParseQ1(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const long tens = std::atol(text) / Q1_LEVEL_STEP;
                              m_nRssiDbm = tens >= 0 && tens < long(std::size(Q1_RSSI)) ? Q1_RSSI[tens]
                                                                                        : Q1_RSSI_STRONGEST;
                              return AT_PARSER_DONE;
                          });
}

// --- CPhsModemAstel ------------------------------------------------------------------------------------

CPhsModemAstel::CPhsModemAstel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features) : CPhsGeneric(hWnd, features)
{
    // Its operations hand their parser to each exchange; nothing is registered.
    m_strTechnology = "PHS";
}

CPhsModemAstel::~CPhsModemAstel() = default;

bool CPhsModemAstel::QuerySubNumber()
{
    return SendWithParser("ATI5\r", COMMAND_TIMEOUT_MS, ParseI5Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAstel::QueryManufacturersIdentity()
{
    return SendWithParser("ATI2\r", COMMAND_TIMEOUT_MS, ParseI2Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAstel::QueryModemIdentity()
{
    return SendWithParser("ATI3\r", COMMAND_TIMEOUT_MS, ParseI3Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAstel::QueryRevisionNumber()
{
    return SendWithParser("ATI4\r", COMMAND_TIMEOUT_MS, ParseI4Trampoline, AT_RESPONSE_OK);
}

bool CPhsModemAstel::QueryCarrier()
{
    SetCarrierValue("PHS");
    return true;
}

bool CPhsModemAstel::QueryRssi()
{
    if (GetCarrierValue().IsEmpty())
        m_nRssiDbm = RSSI_NONE;
    else if (m_pModemComm)
        SendWithParser("AT#ST?\r", COMMAND_TIMEOUT_MS, ParseSTTrampoline, AT_RESPONSE_OK);
    return true;
}

AT_PARSER_RESULT_ENUM CPhsModemAstel::ParseI2(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetManufacturerValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAstel::ParseI3(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetModemIdentifyValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAstel::ParseI4(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response,
                                [this](const CString& v) { SetRevisionNumberIdentityValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAstel::ParseI5(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetSubNumberValue(v); });
}

AT_PARSER_RESULT_ENUM CPhsModemAstel::ParseST(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const char* semicolon = std::strchr(text, ';');
                              const long level = semicolon ? std::atol(semicolon + 1) : 0;
                              m_nRssiDbm = RSSI_NONE;
                              for (const ST_ROW& row : ST_RSSI)
                                  if (row.level == level)
                                      m_nRssiDbm = row.rssi;
                              return AT_PARSER_DONE;
                          });
}
