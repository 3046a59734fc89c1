// CdmaModemGrowell: the driver of device type 17, a CDMA AT modem that reports data availability with
// +CAD, answers +CSS with the SID alone, and gives each Mobile IP profile field through its own
// "AT$QCMIP...?" query instead of $QCMIPGETP.
#pragma once

#include "cdma/cdma_modem_generic.h"

class WAN_API CdmaModemGrowell : public CdmaModemGeneric
{
public:
    CdmaModemGrowell(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QueryRegStatus() override;
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;
    bool ReadProfile(int number) override;
    virtual AT_PARSER_RESULT_ENUM ParseCAD(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseQCMIP(const char* text, AT_RESPONSE_ENUM response);

    AT_PARSER_TRAMPOLINE(CdmaModemGrowell, CAD)
    AT_PARSER_TRAMPOLINE(CdmaModemGrowell, QCMIP)

protected:
    ~CdmaModemGrowell() override = default;

private:
    // One "AT$QCMIP...?" query; the value that the card gave, empty for "Unset".
    bool GetParameter(const char* query, CString& value);
    // A completion test for the synchronous exchange: also complete at a "AT$...:" answer line.
    static int IsATResponseCompleteQualcomm(unsigned char* received);

    AT_RESPONSE_ENUM m_codeQCMIP = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeCAD = AT_RESPONSE_LINE;
    CString m_strParameter; // the value that the last +QCMIP answer carried
};
