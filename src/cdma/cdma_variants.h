// The minimal CDMA AT variants of device types 20, 62 and 63: cards that answer "AT+CSS?" and
// "AT+CSQ?" with their fields at fixed positions, without a prefix or a band. Type 20 reads an unknown
// signal (99) as none; types 62 and 63, which behave alike, keep it and so show 100 %.
#pragma once

#include "cdma/cdma_modem_generic.h"

// What the variants share: the positional reading of both answers, and the two queries. They differ
// in the queries' time-out, the signal query's failure text and whether an unknown signal is kept.
// None of these is exported: the device table makes them, and no caller names them.
class CdmaPositionalModem : public CdmaModemGeneric
{
public:
    bool QueryRegStatus() override;
    bool QueryRssi() override;
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;
    AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM response) override;

protected:
    struct POSITIONAL_VARIANT
    {
        long timeoutMs;
        const char* signalFailure; // logged when the signal query fails
        bool keepUnknownSignal;
    };
    CdmaPositionalModem(HWND hWnd, const DEVICE_FEATURE_STRUCT* features, const POSITIONAL_VARIANT& variant);
    ~CdmaPositionalModem() override = default;

private:
    const POSITIONAL_VARIANT m_Variant;
};

class CdmaModemType20 : public CdmaPositionalModem
{
public:
    CdmaModemType20(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

protected:
    ~CdmaModemType20() override = default;
};

class CdmaModemType62 : public CdmaPositionalModem
{
public:
    CdmaModemType62(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

protected:
    ~CdmaModemType62() override = default;
};

class CdmaModemType63 : public CdmaModemType62
{
public:
    CdmaModemType63(HWND hWnd, const DEVICE_FEATURE_STRUCT* features) : CdmaModemType62(hWnd, features) {}

protected:
    ~CdmaModemType63() override = default;
};
