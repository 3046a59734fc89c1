// GprsModemGeneric: what identifies the card and its subscription (manufacturer, model, revision,
// IMEI, serial number, IMSI and home network, ICCID, own number, SMS centre, battery), and the
// identity round of QueryCardInfo.
#include "gsm/modem_internal.h"

#include <cstdlib>
#include <cstring>

using namespace gsm;
using wan::codec::AtField;

namespace
{

constexpr long IDENTITY_TIMEOUT_MS = 4000;
constexpr long SERIAL_TIMEOUT_MS = 2000;
constexpr long QUERY_TIMEOUT_MS = 2000;
constexpr long PHONEBOOK_READ_TIMEOUT_MS = 30000;
constexpr DWORD CARD_INFO_RETRIES = 5;

// Status words of the SIM (3GPP TS 51.011): 90 00 done, 9F xx the answer has xx bytes more.
constexpr DWORD SW1_OK = 0x90;
constexpr DWORD SW1_MORE_DATA = 0x9F;
// EF-ICCID, and the two +CRSM commands used on it: STATUS gives the file size, READ BINARY the file.
constexpr DWORD EF_ICCID = 0x2FE2;
constexpr int ICCID_DEFAULT_BYTES = 10;
// In the STATUS answer the file size is the hexadecimal text at characters 4-7.
constexpr int FILE_SIZE_OFFSET = 4;
constexpr int FILE_SIZE_DIGITS = 4;

// The one LG model that answers its model number to +CGMM and its name only to ATI. Its messages are
// listed all at once and never from the combined storage MT.
constexpr char LG_MANUFACTURER[] = "LG ELECTRONICS";
constexpr char LG_MODEL[] = "226";

// The IMSI's first six digits give the home network; these country codes use three-digit network
// codes, every other one two digits (the sixth digit is then dropped).
constexpr int THREE_DIGIT_MNC_COUNTRIES[] = {310, 311, 312, 313, 314, 315, 316, 330, 332,
                                             334, 342, 346, 348, 352, 654, 732, 748};
constexpr int MCC_CANADA = 302;
constexpr int CANADA_TWO_DIGIT_PREFIX = 30200; // the first five digits
constexpr int MCC_BENIN = 616;
constexpr int BENIN_THREE_DIGIT_NETWORK = 616004;
constexpr int HOME_NETWORK_DIGITS = 6;

CAtFormatErrorCounter s_cbcErrors;
CAtFormatErrorCounter s_cnumErrors;
CAtFormatErrorCounter s_cscaErrors;
CAtFormatErrorCounter s_crsmErrors;

bool UsesThreeDigitNetworkCode(int network)
{
    const int country = network / 1000;
    for (int code : THREE_DIGIT_MNC_COUNTRIES)
        if (code == country)
            return true;
    if (country == MCC_CANADA)
        return network / 10 != CANADA_TWO_DIGIT_PREFIX;
    if (country == MCC_BENIN)
        return network == BENIN_THREE_DIGIT_NETWORK;
    return false;
}

// A value line as the identity answers carry it: cut at the first line end, quotes and blanks trimmed.
CString IdentityValue(const char* text)
{
    CString value(text, int(FirstLine(text).size()));
    value.Trim(" \"");
    return value;
}

// The text after the first occurrence of mark, or the whole text.
const char* After(const char* text, const char* mark)
{
    const char* at = std::strstr(text, mark);
    return at ? at + std::strlen(mark) : text;
}

} // namespace

void GprsModemGeneric::ForgetCardInfo()
{
    m_bDevInfoValid = 0;
    m_nCardInfoRetries = 0;
    ForgetIdentity(IDENTITY_ALL);
}

bool GprsModemGeneric::QueryCardInfo(bool full)
{
    if (full)
        ForgetCardInfo();
    if (!IsDeviceReady())
        return false;
    QueryGsmBand();
    QueryPlmnLock();
    if (m_nCardInfoRetries >= CARD_INFO_RETRIES)
    {
        m_bDevInfoValid = 1;
        return true;
    }

    bool ok =
        QueryMissingIdentity(IDENTITY_MANUFACTURER | IDENTITY_MODEL | IDENTITY_REVISION | IDENTITY_IMSI);

    if (!GetIMSIValue().IsEmpty())
    {
        // The SIM answers: its SMS storage and phonebook can be read from now on, once announced.
        if (!m_bSmsReady)
        {
            m_bSmsReady = 1;
            NotifyDeviceEvent(ACTION_SMS_READY);
        }
        if (!m_bPhonebookReady)
        {
            m_bPhonebookReady = 1;
            NotifyDeviceEvent(ACTION_PHONEBOOK_READY);
        }
    }
    if (GetImeiValue().IsEmpty() && !QueryImei())
        ok = false;
    QuerySerialNumber();
    QuerySubNumber();
    QueryIccId();

    m_bDevInfoValid = ok;
    if (!ok && (GetSimStatus() & (DEV_SIM_READY | DEV_SIM_PIN_STATE_UNKNOWN)))
        ++m_nCardInfoRetries;
    else
        m_nCardInfoRetries = 0;
    return true;
}

bool GprsModemGeneric::QueryManufacturersIdentity()
{
    if (!SendWithParser("AT+CGMI\r", IDENTITY_TIMEOUT_MS, ParseCGMITrampoline, m_codeCGMI | AT_RESPONSE_OK) &&
        !SendWithParser("AT+GMI\r", IDENTITY_TIMEOUT_MS, ParseCGMITrampoline, m_codeCGMI | AT_RESPONSE_OK))
        return false;
    CString manufacturer = GetManufacturerValue();
    if (GetModemIdentifyValue().CompareNoCase(LG_MODEL) == 0 &&
        manufacturer.CompareNoCase(LG_MANUFACTURER) == 0)
    {
        m_dwCardType |= CARD_TYPE_NO_MT_LISTING;
        m_Features.SmsListAll = 1;
    }
    if (manufacturer.MakeUpper().Find("ERICSSON") >= 0 && !m_bKeepPdpContextId)
        m_dwPdpContextId = 2;
    return true;
}

bool GprsModemGeneric::QueryModemIdentity()
{
    if (!SendWithParser("AT+CGMM\r", IDENTITY_TIMEOUT_MS, ParseCGMMTrampoline, m_codeCGMM | AT_RESPONSE_OK) &&
        !SendWithParser("AT+GMM\r", IDENTITY_TIMEOUT_MS, ParseCGMMTrampoline, m_codeCGMM | AT_RESPONSE_OK))
        return false;
    if (GetModemIdentifyValue().CompareNoCase(LG_MODEL) != 0 ||
        GetManufacturerValue().CompareNoCase(LG_MANUFACTURER) != 0)
        return true;
    // This LG card gives its number to +CGMM and its name in the revision line of ATI.
    m_dwCardType |= CARD_TYPE_NO_MT_LISTING;
    m_Features.SmsListAll = 1;
    return SendWithParser("ATI\r", IDENTITY_TIMEOUT_MS, ParseATITrampoline, m_codeCGMM | AT_RESPONSE_OK) ||
           SendWithParser("ATI\r", IDENTITY_TIMEOUT_MS, ParseATITrampoline, m_codeCGMM | AT_RESPONSE_OK);
}

bool GprsModemGeneric::QueryRevisionNumber()
{
    return SendWithParser("AT+CGMR\r", IDENTITY_TIMEOUT_MS, ParseCGMRTrampoline,
                          m_codeCGMR | AT_RESPONSE_OK) ||
           SendWithParser("AT+GMR\r", IDENTITY_TIMEOUT_MS, ParseCGMRTrampoline, m_codeCGMR | AT_RESPONSE_OK);
}

bool GprsModemGeneric::QueryImei()
{
    if (SendWithParser("AT+CGSN\r", IDENTITY_TIMEOUT_MS, ParseCGSNTrampoline, m_codeCGSN | AT_RESPONSE_OK))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric:: Failed to Query Imei, device may be missing IMEI.");
    return false;
}

bool GprsModemGeneric::QuerySerialNumber()
{
    return SendWithParser("AT+GSN\r", SERIAL_TIMEOUT_MS, ParseGSNTrampoline, m_codeGSN | AT_RESPONSE_OK);
}

bool GprsModemGeneric::QueryIMSI()
{
    return SendWithParser("AT+CIMI\r", IDENTITY_TIMEOUT_MS, ParseCIMITrampoline, m_codeCIMI | AT_RESPONSE_OK);
}

bool GprsModemGeneric::QueryBatteryStatus()
{
    return Query("AT+CBC\r", "+CBC", QUERY_TIMEOUT_MS);
}

bool GprsModemGeneric::ReadCrsmAnswer(DWORD& sw1, DWORD& sw2, CString& data)
{
    if (!m_pModemComm->LockData(DATA_LOCK_MS))
        return false;
    sw1 = m_dwCrsmSw1;
    sw2 = m_dwCrsmSw2;
    data = m_strCrsmData;
    m_pModemComm->UnlockData();
    return true;
}

bool GprsModemGeneric::ReadSimFile(DWORD fileId)
{
    DWORD sw1 = 0, sw2 = 0;
    CString data;
    int size = 0;
    auto readSize = [&]
    {
        // The size field must lie wholly inside what the card sent.
        if (ReadCrsmAnswer(sw1, sw2, data) && sw1 == SW1_OK &&
            data.GetLength() >= FILE_SIZE_OFFSET + FILE_SIZE_DIGITS)
            size = int(std::strtoul(data.Mid(FILE_SIZE_OFFSET, FILE_SIZE_DIGITS), nullptr, 16));
    };
    CString command;
    m_dwCrsmSw1 = 0;
    command.Format("AT+CRSM=242,%lu,0,0,2\r", static_cast<unsigned long>(fileId));
    if (Query(command, "+CRSM", QUERY_TIMEOUT_MS))
    {
        readSize();
        if (sw1 == SW1_MORE_DATA && sw2 > 0)
        {
            command.Format("AT+CRSM=242,%lu,0,0,%lu\r", static_cast<unsigned long>(fileId),
                           static_cast<unsigned long>(sw2));
            if (Query(command, "+CRSM", QUERY_TIMEOUT_MS))
                readSize();
        }
    }
    if (size == 0 && fileId == EF_ICCID)
        size = ICCID_DEFAULT_BYTES;

    m_dwCrsmSw1 = 0;
    command.Format("AT+CRSM=176,%lu,0,0,%d\r", static_cast<unsigned long>(fileId), size);
    if (!Query(command, "+CRSM", QUERY_TIMEOUT_MS) || !ReadCrsmAnswer(sw1, sw2, data))
        return false;
    if (sw1 == SW1_MORE_DATA && sw2 > 0)
    {
        command.Format("AT+CRSM=176,%lu,0,0,%lu\r", static_cast<unsigned long>(fileId),
                       static_cast<unsigned long>(sw2));
        if (!Query(command, "+CRSM", QUERY_TIMEOUT_MS) || !ReadCrsmAnswer(sw1, sw2, data))
            return false;
    }
    return sw1 == SW1_OK;
}

bool GprsModemGeneric::QueryIccId()
{
    if (!IsDeviceReady() || !m_pModemComm)
        return false;
    if (!ReadSimFile(EF_ICCID))
        return false;
    DWORD sw1 = 0, sw2 = 0;
    CString data;
    if (!ReadCrsmAnswer(sw1, sw2, data))
        return false;
    // Each byte holds two digits, the low one first; F fills the last byte of an odd count.
    CString iccid;
    for (int i = 0; i + 1 < data.GetLength(); i += 2)
    {
        const char swapped[] = {data[i + 1], data[i]};
        bool filler = false;
        for (char digit : swapped)
        {
            if (digit == 'F' || digit == 'f')
            {
                filler = true;
                break;
            }
            iccid += digit;
        }
        if (filler)
            break;
    }
    SetIccIdValue(iccid);
    return true;
}

bool GprsModemGeneric::QuerySubNumber()
{
    if (!IsDeviceReady())
        return false;
    if (Query("AT+CNUM\r", "+CNUM", QUERY_TIMEOUT_MS))
        return true;

    // Cards without +CNUM keep the own number in the "ON" phonebook.
    if (m_dwPhonebookMems == 0)
        m_dwPhonebookMems = GetPhonebookMems();
    if (!(m_dwPhonebookMems & WAN_DEV_MEM_ON))
        return false;
    if (!Send("AT+CPBS=\"ON\"\r", QUERY_TIMEOUT_MS))
        return false;
    m_dwPhonebookStorage = WAN_DEV_MEM_ON;
    if (m_pModemComm->LockData(DATA_LOCK_MS))
    {
        m_Phonebook.Erase();
        m_pModemComm->UnlockData();
    }
    if (!Send("AT+CPBR=1,1\r", PHONEBOOK_READ_TIMEOUT_MS, m_codeCPBR | AT_RESPONSE_OK))
        return false;
    if (!m_pModemComm->LockData(DATA_LOCK_MS))
        return false;
    CString number;
    CPhonebookNumberArray numbers;
    PHONEBOOK_ENTRY entry = {};
    entry.pNumbers = &numbers;
    if (m_Phonebook.GetEntry(0, &entry) && numbers.GetSize() > 0)
        number = CString(numbers[0].szNumber);
    m_pModemComm->UnlockData();
    if (!number.IsEmpty())
        SetSubNumberValue(number);
    return true;
}

bool GprsModemGeneric::QuerySmsCenterAddr()
{
    if (!IsDeviceReady() || !m_bSmsReady)
        return false;
    if (GetSmsCenterAddrValue().IsEmpty() && !Query("AT+CSCA?\r", "+CSCA", QUERY_TIMEOUT_MS))
        return false;
    if (GetSmsEmailRelayValue().IsEmpty())
        SetSmsEmailRelayValue(CStringW(GetSmsCenterAddrValue()));
    return true;
}

// --- parsers -------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGMI(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const char* colon = std::strchr(text, ':');
                              SetManufacturerValue(IdentityValue(colon ? colon + 1 : text));
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGMM(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              SetModemIdentifyValue(IdentityValue(After(After(text, "CGMM:"), "MODEL=")));
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseATI(const char* text, AT_RESPONSE_ENUM response)
{
    if (response & AT_RESPONSE_ERROR)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric:: ATI command failed");
    return ParseAtFinalOk(response,
                          [&]
                          {
                              CString model = IdentityValue(After(text, "Revision:"));
                              const int dash = model.Find('-');
                              if (dash >= 0)
                                  model = model.Left(dash);
                              model.Trim(" \"");
                              SetModemIdentifyValue(model);
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGMR(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              CString revision = IdentityValue(After(text, "+CGMR:"));
                              // A build date in parentheses or brackets follows the revision: "R1A
                              // (2007-01-15)".
                              const int open = revision.FindOneOf("([");
                              if (open > 0)
                              {
                                  const char closer = revision[open] == '(' ? ')' : ']';
                                  const int close = revision.Find(closer, open + 1);
                                  if (close > open)
                                  {
                                      SetRevisionBuildDateValue(revision.Mid(open + 1, close - open - 1));
                                      revision.Delete(open, close);
                                  }
                              }
                              SetRevisionNumberIdentityValue(revision);
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGSN(const char* text, AT_RESPONSE_ENUM response)
{
    if (response & AT_RESPONSE_ERROR)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric:: query Imei failed,  device may be missing IMEI.");
    return ParseAtFinalOk(response,
                          [&]
                          {
                              static constexpr char IMEI_CHARACTERS[] = "0123456789-";
                              const char* colon = std::strchr(text, ':');
                              const char* start = colon ? colon + 1 : text;
                              start += std::strcspn(start, IMEI_CHARACTERS);
                              SetImeiValue(CString(start, int(std::strspn(start, IMEI_CHARACTERS))));
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseGSN(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              SetSerialNumberValue(CString(text, int(FirstLine(text).size())));
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCIMI(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              static constexpr char DIGITS[] = "0123456789";
                              const char* start = text + std::strcspn(text, DIGITS);
                              const CString imsi(start, int(std::strspn(start, DIGITS)));
                              SetIMSIValue(imsi);
                              if (imsi.GetLength() >= HOME_NETWORK_DIGITS)
                              {
                                  const int network = std::atoi(imsi.Left(HOME_NETWORK_DIGITS));
                                  m_dwAccessValue =
                                      DWORD(UsesThreeDigitNetworkCode(network) ? network : network / 10 * 10);
                              }
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCBC(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              if (IsTestAnswer(text, "+CBC"))
                              {
                                  s_cbcErrors.Reset();
                                  return AT_PARSER_DONE;
                              }
                              // +CBC: <bcs>,<bcl>
                              const auto fields = ReadResponseFields(text, "+CBC");
                              if (!fields || fields->size() < 2 || !(*fields)[1].Number())
                                  return s_cbcErrors.Fail(
                                      LOG_CATEGORY,
                                      "GprsModemGeneric: Unexpected format in +CBC processing: %s", text);
                              m_dwBatteryLevel = DWORD(*(*fields)[1].Number());
                              s_cbcErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCNUM(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              // +CNUM: [<alpha>],<number>,<type>
                              const auto fields = ReadResponseFields(text, "+CNUM");
                              if (!fields || fields->size() < 2)
                                  return s_cnumErrors.Fail(
                                      LOG_CATEGORY,
                                      "GprsModemGeneric: Unexpected format in +CNUM processing: %s", text);
                              const std::string_view number = (*fields)[1].m_text;
                              SetSubNumberValue(CString(number.data(), int(number.size())));
                              s_cnumErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCSCA(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              // +CSCA: "<address>",<type>
                              const auto fields = ReadResponseFields(text, "+CSCA");
                              if (!fields || fields->empty() || !(*fields)[0].m_bQuoted)
                                  return s_cscaErrors.Fail(
                                      LOG_CATEGORY,
                                      "GprsModemGeneric: Unexpected format in +CSCA processing: %s", text);
                              const std::string_view address = (*fields)[0].m_text;
                              SetSmsCenterAddrValue(CStringW(CString(address.data(), int(address.size()))));
                              s_cscaErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCRSM(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            // +CRSM: <sw1>,<sw2>[,<response>]
            const auto fields = ReadResponseFields(text, "+CRSM");
            if (!fields || fields->empty() || !(*fields)[0].Number())
                return s_crsmErrors.Fail(LOG_CATEGORY,
                                         "GprsModemGeneric: Unexpected format in +CRSM processing: %s", text);
            if (!m_pModemComm->LockData(DATA_LOCK_MS))
                return s_crsmErrors.Fail(LOG_CATEGORY,
                                         "GprsModemGeneric: Unexpected format in +CRSM processing: %s", text);
            m_dwCrsmSw1 = DWORD(*(*fields)[0].Number());
            const bool hasSw2 = fields->size() >= 2 && (*fields)[1].Number();
            if (hasSw2)
            {
                m_dwCrsmSw2 = DWORD(*(*fields)[1].Number());
                const std::string_view data = fields->size() >= 3 ? (*fields)[2].m_text : std::string_view();
                m_strCrsmData = CString(data.data(), int(data.size()));
            }
            m_pModemComm->UnlockData();
            if (!hasSw2)
                return s_crsmErrors.Fail(LOG_CATEGORY,
                                         "GprsModemGeneric: Unexpected format in +CRSM processing: %s", text);
            s_crsmErrors.Reset();
            return AT_PARSER_DONE;
        });
}
