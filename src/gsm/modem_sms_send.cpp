// GprsModemGeneric: sending short messages (+CMGS, or +CMGW and +CMSS), in PDU mode from the caller's
// SMS header or the viewer's plain text, in text mode from the viewer's plain text, and the service
// centre (+CSCA).
//
// Runs on the connection manager's event processor. The prompt, "+CMGW" and the final results are
// recognised on the receiver thread; m_nCmgwIndex is read after the exchange has ended.
#include "gsm/modem_internal.h"

#include "device/utf16_text.h"

#include <codec/hex.h>
#include <codec/sms_pdu.h>
#include <codec/sms_text.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

using namespace gsm;

namespace
{

constexpr long ECHO_TIMEOUT_MS = 1000;
constexpr long PROMPT_TIMEOUT_MS = 3000;
constexpr long SEND_TIMEOUT_MS = 30000;
constexpr long TEXT_SEND_TIMEOUT_MS = 10000;
constexpr long DELETE_TIMEOUT_MS = 3000;
constexpr long CSCA_TIMEOUT_MS = 2000;
constexpr DWORD SEGMENT_PAUSE_MS = 1000;
constexpr DWORD TEXT_LINE_PAUSE_MS = 500;

constexpr DWORD SMS_HEADER_VERSION = 2;
// Status bits of an outgoing header that store the message: as sent and then sent from storage, or as
// unsent only.
constexpr DWORD STORE_AND_SEND = WAN_SMS_STATUS_SENT;
constexpr DWORD STORE_ONLY = 0x20;
constexpr DWORD STORING = STORE_AND_SEND | STORE_ONLY;
// The concatenation reference runs through 0-254.
constexpr DWORD SMS_REFERENCE_RANGE = 255;

constexpr uint8_t FIRST_OCTET_SUBMIT = 0x01;
constexpr uint8_t FIRST_OCTET_HEADER = 0x40;
constexpr uint8_t FIRST_OCTET_ABSOLUTE = 0x18;
constexpr uint8_t FIRST_OCTET_RELATIVE = 0x10;
constexpr char MESSAGE_REFERENCE[] = "00"; // the card numbers the message
constexpr char PROTOCOL_ID[] = "00";

constexpr char CTRL_Z_CR[] = "\x1A\r";
constexpr char CTRL_Z_CR_LF[] = "\x1A\r\n";
constexpr char CTRL_Z_CR_LF_CR[] = "\x1A\r\n\r";

CAtFormatErrorCounter s_cmgwErrors;

bool IsAbsolute(const WAN_SMS_TIME_STRUCT& validity)
{
    return validity.bMonth != 0 && validity.bDay != 0;
}

wan::codec::ValidityPeriod ValidityOf(const WAN_SMS_TIME_STRUCT& validity)
{
    wan::codec::ValidityPeriod period;
    if (IsAbsolute(validity))
    {
        period.m_bAbsolute = true;
        period.m_absolute = {validity.wYear,   validity.bMonth,    validity.bDay,          validity.bHour,
                             validity.bMinute, validity.dwSeconds, int32_t(validity.lZone)};
    }
    else
        period.m_nRelativeSeconds = validity.dwSeconds;
    return period;
}

CString HexOf(const std::vector<uint8_t>& bytes)
{
    return CString(wan::codec::ToHex(bytes).c_str());
}

} // namespace

// --- one segment's tail ----------------------------------------------------------------------------------

int GprsModemGeneric::SmsFormat7bitPdu(int segment, int segments, const wchar_t** ppText, char* out,
                                       const WAN_SMS_HEADER_STRUCT* header)
{
    return FormatSubmitTail(WAN_SMS_CODING_7BIT, segment, segments, ppText, out, header);
}

int GprsModemGeneric::SmsFormatUcsPdu(int segment, int segments, const wchar_t** ppText, char* out,
                                      const WAN_SMS_HEADER_STRUCT* header)
{
    return FormatSubmitTail(WAN_SMS_CODING_UCS2, segment, segments, ppText, out, header);
}

int GprsModemGeneric::SmsFormat8bitPdu(int, int, const wchar_t**, char*, const WAN_SMS_HEADER_STRUCT*)
{
    return 0;
}

int GprsModemGeneric::FormatSubmitTail(WAN_SMS_CODING_ENUM coding, int segment, int segments,
                                       const wchar_t** ppText, char* out, const WAN_SMS_HEADER_STRUCT* header)
{
    if (!ppText || !*ppText || !out || segment < 1 || segments < segment)
        return 0;
    wan::codec::SubmitTailRequest request;
    request.m_text = AsUtf16(*ppText);
    request.m_coding = static_cast<wan::codec::SmsCoding>(coding);
    request.m_nSegment = size_t(segment);
    request.m_nSegments = size_t(segments);
    request.m_nReference = uint8_t(m_nSmsReference);
    if (header)
    {
        request.m_nClassMask = header->dwClass;
        request.m_validity = ValidityOf(header->Validity);
        request.m_replyAddress = AsUtf16(header->pReplyAddress);
    }
    const auto tail = wan::codec::BuildSubmitTail(request);
    if (!tail)
        return 0;
    const std::string hex = wan::codec::ToHex(tail->m_bytes);
    std::memcpy(out, hex.c_str(), hex.size() + 1);
    *ppText += tail->m_nCharacters;
    return int(tail->m_bytes.size());
}

// --- the send itself -------------------------------------------------------------------------------------

void GprsModemGeneric::BeginPduSend()
{
    // The card echoes the PDU with echo on; the transport drops the echo.
    Send("ATE1\r", ECHO_TIMEOUT_MS);
    m_pModemComm->SetEchoStrip(true);
    m_nSmsReference = (m_nSmsReference + 1) % SMS_REFERENCE_RANGE;
}

void GprsModemGeneric::EndPduSend()
{
    if (!m_pModemComm)
        return;
    Send("ATE0\r", ECHO_TIMEOUT_MS);
    m_pModemComm->SetEchoStrip(false);
}

WAN_RESULT_ENUM GprsModemGeneric::SendSmsSegment(const CString& command, const CString& body, DWORD storing,
                                                 const CString& messageText)
{
    if (!Query(command, ">", PROMPT_TIMEOUT_MS))
        return WAN_RESULT_COMMAND_FAILED;
    if (!(storing & STORING))
    {
        if (Send(body, SEND_TIMEOUT_MS))
            return WAN_RESULT_OK;
        CDiagnostic::Logf(LOG_CATEGORY, "SMS NOT sent - '%s'\n", messageText.GetString());
        return WAN_RESULT_COMMAND_FAILED;
    }
    m_nCmgwIndex = -1;
    if (!Query(body, "+CMGW", SEND_TIMEOUT_MS))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "SMS NOT written to device mem - '%s'\n", command.GetString());
        return WAN_RESULT_COMMAND_FAILED;
    }
    if (storing != STORE_AND_SEND)
        return WAN_RESULT_OK;
    const int index = m_nCmgwIndex;
    CString send;
    send.Format("AT+CMSS=%d\r", index);
    if (index >= 0 && Send(send, SEND_TIMEOUT_MS))
        return WAN_RESULT_OK;
    CDiagnostic::Logf(LOG_CATEGORY, "SMS NOT sent - '%s'\n", messageText.GetString());
    if (index >= 0)
    {
        // What could not be sent does not stay behind in storage as sent.
        CString remove;
        remove.Format("AT+CMGD=%d\r", index);
        Send(remove, DELETE_TIMEOUT_MS);
    }
    return WAN_RESULT_COMMAND_FAILED;
}

WAN_RESULT_ENUM GprsModemGeneric::SendSms(const WAN_SMS_HEADER_STRUCT* header)
{
    if (!m_bSmsReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    if (!header || !header->pText || !header->pSecondAddress)
        return WAN_RESULT_INVALID_PARAMETER;
    if (header->dwVersion != SMS_HEADER_VERSION || header->dwSize != sizeof(WAN_SMS_HEADER_STRUCT) ||
        header->dwTextSize == 0)
        return WAN_RESULT_INVALID_VERSION;
    if (header->dwStorage && !(header->dwStorage & GetSmsWriteMemsValue()))
        return WAN_RESULT_MEMORY_NOT_AVAILABLE;
    if (header->dwCoding == WAN_SMS_CODING_8BIT)
        return WAN_RESULT_CODING_NOT_SUPPORTED;
    SelectSmsMode();
    return m_bPduMode ? SmsSendPdu(header) : SmsSendText(header);
}

WAN_RESULT_ENUM GprsModemGeneric::SmsSendText(const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_FAILED;
}

WAN_RESULT_ENUM GprsModemGeneric::SmsSendPdu(const WAN_SMS_HEADER_STRUCT* header)
{
    if (!header || !header->pText)
        return WAN_RESULT_INVALID_PARAMETER;
    // The caller's text ends at its terminator, and never past the size the caller gave.
    const size_t textUnits = header->dwTextSize ? wcsnlen(header->pText, header->dwTextSize / sizeof(wchar_t))
                                                : wcslen(header->pText);
    CStringW callerText(header->pText, int(textUnits));
    WAN_SMS_HEADER_STRUCT message = *header;
    message.pText = callerText.GetBuffer();

    std::unique_ptr<wchar_t[]> email;
    const wchar_t* text = message.pText;
    if (message.dwType == WAN_SMS_TYPE_EMAIL)
    {
        email.reset(CreateEmailSms(&message));
        if (!email)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: failed to Create Email");
            return WAN_RESULT_INVALID_VALUE;
        }
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: Create Email succeeded");
        text = email.get();
    }

    const auto coding =
        message.dwCoding ? static_cast<WAN_SMS_CODING_ENUM>(message.dwCoding) : GetMessageCoding(text);
    // Neither 7-bit nor UCS2: nothing can be built, and the caller hears so.
    if (!(coding & WAN_SMS_CODING_7BIT) && !(coding & WAN_SMS_CODING_UCS2))
        return WAN_RESULT_CODING_NOT_SUPPORTED;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[SMS_PDU_CHARS + 1]);
    if (!buffer)
        return WAN_RESULT_FAILED;
    int segments = 0;
    const WAN_RESULT_ENUM counted = CountSmsSegments(&message, coding, segments);
    if (counted != WAN_RESULT_OK)
        return counted;

    WAN_RESULT_ENUM result = WAN_RESULT_OK;
    CString serviceCentre = "00";
    if (const auto centre =
            wan::codec::EncodeServiceCentreAddress(AsUtf16(CStringW(GetSmsCenterAddrValue()))))
        serviceCentre = HexOf(*centre);
    else
        result = WAN_RESULT_ENCODE_FAILED;

    const bool reply = wan::codec::CarriesReplyAddress(AsUtf16(message.pReplyAddress));
    uint8_t firstOctet = FIRST_OCTET_SUBMIT | (segments > 1 || reply ? FIRST_OCTET_HEADER : 0);
    if (IsAbsolute(message.Validity))
        firstOctet |= FIRST_OCTET_ABSOLUTE;
    else if (message.Validity.dwSeconds)
    {
        if (message.Validity.dwSeconds <= wan::codec::kMaxRelativeValiditySeconds)
            firstOctet |= FIRST_OCTET_RELATIVE;
        else
            result = WAN_RESULT_INVALID_VALIDITY;
    }

    const bool relay = message.dwType == WAN_SMS_TYPE_EMAIL;
    const CStringW destination = relay ? CStringW(GetSmsEmailRelayValue()) : CStringW(message.pSecondAddress);
    char address[SMS_PDU_CHARS + 1] = {};
    const int addressChars = EncodeSmsAddress(destination, relay, address, SMS_PDU_CHARS);
    if (addressChars <= 0)
        result = WAN_RESULT_ENCODE_FAILED;

    CString head;
    if (result == WAN_RESULT_OK)
    {
        head.Format("%02X%s%s%s", unsigned(firstOctet), MESSAGE_REFERENCE,
                    CString(address, addressChars).GetString(), PROTOCOL_ID);
        if (m_pModemComm)
            BeginPduSend();
        else
            result = WAN_RESULT_FAILED;
    }
    if ((message.dwStatus & STORING) && result == WAN_RESULT_OK)
        result = SelectSmsMemory(WAN_DEV_MEM_NONE, static_cast<WAN_DEV_MEM_ENUM>(message.dwStorage),
                                 WAN_DEV_MEM_NONE);

    // Stored as sent and then sent from storage only when asked for exactly that; any other storing
    // status only stores.
    const DWORD storing = message.dwStatus & STORING;
    const DWORD mode = !storing ? 0 : message.dwStatus == STORE_AND_SEND ? STORE_AND_SEND : STORE_ONLY;
    const wchar_t* next = text;
    for (int segment = 1; segment <= segments && result == WAN_RESULT_OK; ++segment)
    {
        int octets = 0;
        if (coding == WAN_SMS_CODING_7BIT)
            octets = SmsFormat7bitPdu(segment, segments, &next, buffer.get(), &message);
        else if (coding == WAN_SMS_CODING_UCS2)
            octets = SmsFormatUcsPdu(segment, segments, &next, buffer.get(), &message);
        if (octets == 0)
        {
            result = WAN_RESULT_FAILED;
            break;
        }
        const int length = octets + head.GetLength() / 2;
        CString command;
        if (!storing)
            command.Format("AT+CMGS=%d\r", length);
        else
            command.Format(storing & STORE_AND_SEND ? "AT+CMGW=%d,3\r" : "AT+CMGW=%d,2\r", length);
        if (!m_pModemComm)
        {
            result = WAN_RESULT_COMMAND_FAILED;
            break;
        }
        result =
            SendSmsSegment(command, serviceCentre + head + buffer.get() + CTRL_Z_CR, mode, CString(text));
        if (result == WAN_RESULT_OK && !SafeSleep(SEGMENT_PAUSE_MS))
            result = WAN_RESULT_ABORTED;
    }
    // The count and the builders cut alike; a text left over would be a message lost with success.
    if (result == WAN_RESULT_OK && *next)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: SMS text left over after the last segment");
        result = WAN_RESULT_ENCODE_FAILED;
    }
    EndPduSend();
    return result;
}

bool GprsModemGeneric::SmsSend(const wchar_t* number, const wchar_t* text, bool relay)
{
    SelectSmsMode();
    return m_bPduMode ? SmsSendPdu(number, text, relay) : SmsSendText(number, text, relay);
}

bool GprsModemGeneric::SmsSendPdu(const wchar_t* number, const wchar_t* text, bool relay)
{
    if (!number || !text || !m_pModemComm)
        return false;
    const WAN_SMS_CODING_ENUM coding = GetMessageCoding(text);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[SMS_PDU_CHARS + 1]);
    if (!buffer)
        return false;
    // A text that no segment count covers is not sent, and that is no success.
    int segments = 0;
    if (CountSmsSegments(text, coding, segments) != WAN_RESULT_OK)
        return false;
    char address[SMS_PDU_CHARS + 1] = {};
    const int addressChars = EncodeSmsAddress(number, relay, address, SMS_PDU_CHARS);
    if (addressChars <= 0)
        return false;

    CString head;
    head.Format("%02X%s%s%s", unsigned(FIRST_OCTET_SUBMIT | (segments > 1 ? FIRST_OCTET_HEADER : 0)),
                MESSAGE_REFERENCE, CString(address, addressChars).GetString(), PROTOCOL_ID);
    BeginPduSend();
    const DWORD storing = m_Features.SmsSendDefault ? STORE_AND_SEND : 0;
    bool sent = true;
    const wchar_t* next = text;
    for (int segment = 1; segment <= segments && sent; ++segment)
    {
        const int octets = coding == WAN_SMS_CODING_7BIT
                               ? SmsFormat7bitPdu(segment, segments, &next, buffer.get(), nullptr)
                               : SmsFormatUcsPdu(segment, segments, &next, buffer.get(), nullptr);
        if (octets == 0)
        {
            sent = false;
            break;
        }
        CString command;
        command.Format(storing ? "AT+CMGW=%d,3\r" : "AT+CMGS=%d\r", octets + head.GetLength() / 2);
        sent = SendSmsSegment(command, CString("00") + head + buffer.get() + CTRL_Z_CR, storing,
                              CString(text)) == WAN_RESULT_OK;
        if (sent)
            ::Sleep(SEGMENT_PAUSE_MS);
    }
    sent = sent && !*next;
    EndPduSend();
    return sent;
}

bool GprsModemGeneric::SmsSendText(const wchar_t* number, const wchar_t* text, bool)
{
    if (!text || !number || !*number)
        return false;
    const CString destination(number);
    if (!CheckArgument(wan::codec::AtArgument::PhoneNumber, destination, "SMS destination"))
        return false;
    const CString body(text);
    // Ctrl-Z or ESC inside the text would end the body there and hand the rest to the card as commands.
    const auto lines =
        wan::codec::TextModeBodyLines(std::string_view(body.GetString(), size_t(body.GetLength())));
    if (!lines)
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemGeneric: SMS text holds a control character that ends it, nothing sent");
        return false;
    }
    auto sendLines = [&]
    {
        for (const std::string_view line : *lines)
        {
            CString piece;
            piece.Format("%s\r", std::string(line).c_str());
            Send(piece, CAtModemComm::NO_WAIT);
            ::Sleep(TEXT_LINE_PAUSE_MS);
        }
    };

    if (!m_Features.SmsSendDefault)
    {
        CString command;
        command.Format("AT+CMGS=\"%s\"\r", destination.GetString());
        if (m_pModemComm && Query(command, ">", PROMPT_TIMEOUT_MS))
        {
            sendLines();
            return Send(CTRL_Z_CR_LF, TEXT_SEND_TIMEOUT_MS);
        }
    }
    if (!m_pModemComm)
        return false;
    CString command;
    command.Format("AT+CMGW=\"%s\"\r", destination.GetString());
    if (!Query(command, ">", PROMPT_TIMEOUT_MS))
        return false;
    sendLines();
    m_nCmgwIndex = -1;
    if (!Query(CTRL_Z_CR_LF_CR, "+CMGW", TEXT_SEND_TIMEOUT_MS) || m_nCmgwIndex < 0)
        return false;
    CString send;
    send.Format("AT+CMSS=%d\r", m_nCmgwIndex);
    return Send(send, TEXT_SEND_TIMEOUT_MS);
}

bool GprsModemGeneric::SetSmscAddress(const wchar_t* address)
{
    if (!IsDeviceReady() || !address)
        return false;
    const CString centre(address);
    if (!CheckArgument(wan::codec::AtArgument::PhoneNumber, centre, "service centre"))
        return false;
    const int type = centre.GetLength() && centre[0] == '+' ? 145 : 129;
    CString command;
    command.Format("AT+CSCA=\"%s\",%d\r", centre.GetString(), type);
    if (!Send(command, CSCA_TIMEOUT_MS))
        return false;
    SetSmsCenterAddrValue(centre);
    return true;
}

// --- parsers ---------------------------------------------------------------------------------------------

// The card's "> " prompt for the message body: whatever comes with it, the sender may go on.
AT_PARSER_RESULT_ENUM GprsModemGeneric::ParsePROMPT(const char*, AT_RESPONSE_ENUM)
{
    return AT_PARSER_DONE;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMGW(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              static constexpr char UNEXPECTED[] =
                                  "GprsModemGeneric: Unexpected format in +CMGW processing: %s";
                              if (std::strncmp(text, "+CMGW: (", std::strlen("+CMGW: (")) == 0)
                                  return s_cmgwErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                              const std::vector<std::string> tokens = SplitTokens(FirstLine(text), " :,\"");
                              const auto index = tokens.size() > 1 && tokens[0] == "+CMGW"
                                                     ? wan::codec::ParseDecimalNumber(tokens[1])
                                                     : std::nullopt;
                              if (!index || *index > 0x7FFFFFFF)
                                  return s_cmgwErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                              m_nCmgwIndex = int(*index);
                              s_cmgwErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}
