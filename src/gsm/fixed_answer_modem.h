// CFixedAnswerModem: what the FOMA and PHS drivers share. Their cards speak a reduced AT command set:
// they have no SIM, registration or SMS commands, so the driver answers those with fixed values (SIM
// ready, registered at home with GSM, circuit data and packet service, no message), and reads identity
// and signal through the cards' own commands, which each driver states.
//
// Threads and locking are those of GprsModemGeneric.
#pragma once

#include "gsm/gprs_modem_generic.h"

class WAN_API CFixedAnswerModem : public GprsModemGeneric
{
public:
    // defaultDunName names the RAS entry when the device gives no name of its own.
    CFixedAnswerModem(HWND hWnd, const DEVICE_FEATURE_STRUCT* features, const char* defaultDunName);

    bool QuerySimPinInfo(bool notify) override;                                                // 11
    bool IsDeviceReady() override;                                                             // 12
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override; // 30
    bool QueryRegStatus() override;                                                            // 62
    bool QueryGprsRegStatus() override;                                                        // 63
    CString GetFormatedSubscriberNumber() override;                                            // 72
    bool QueryActivityStatus() override;                                                       // 98
    int GetDeviceChangeTimer() override;                                                       // 101
    bool QueryPinEnabled() override;                                                           // 102
    CString GetDefaultDunName() override;                                                      // 143

    // The card has no attach command. The generic modem keeps calling its own.
    virtual bool GprsAttach(); // 205

protected:
    ~CFixedAnswerModem() override;

    // The parser of an information text (ATIn): the answer's first line becomes a property. store
    // receives the text.
    template <typename STORE>
    static AT_PARSER_RESULT_ENUM ParseInformationText(const char* text, AT_RESPONSE_ENUM response,
                                                      STORE store)
    {
        return ParseAtFinalOk(response,
                              [&]
                              {
                                  const std::string_view line = FirstAnswerLine(text);
                                  store(CString(line.data(), int(line.size())));
                                  return AT_PARSER_DONE;
                              });
    }
    static std::string_view FirstAnswerLine(const char* text);

    // The FOMA signal: no carrier means no coverage, so the card is not asked; else "AT*DSQ".
    bool QueryDsqSignal(long timeoutMs);
    // The FOMA identity: the generic commands +GMI, +GMM and +GMR, read by the generic parsers. What is
    // IDENTITY_MANUFACTURER, IDENTITY_MODEL or IDENTITY_REVISION; any other field is not asked (false).
    bool QueryGenericIdentity(IDENTITY_FIELDS what, long timeoutMs);

    // The feature record's CardType: the variant of the card family, which some drivers consult.
    DWORD m_dwCardVariant;
    // "Done" once the card was reset with "AT&F"; only the PHS drivers do that.
    CString m_strInitMarker;

private:
    const char* m_pszDefaultDunName;
};
