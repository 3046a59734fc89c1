// The minimal CDMA AT variants of device types 20, 62 and 63: cards that answer "AT+CSS?" and
// "AT+CSQ?" with their fields at fixed positions, without a prefix or a band. Type 20 reads an unknown
// signal (99) as none; types 62 and 63, which behave alike, keep it and so show 100 %.
#pragma once

#include "cdma/cdma_modem_generic.h"

class WAN_API CdmaModemType20 : public CdmaModemGeneric
{
public:
    CdmaModemType20(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
    bool QueryRegStatus() override;
    bool QueryRssi() override;
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;
    AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM response) override;

protected:
    ~CdmaModemType20() override = default;
};

class WAN_API CdmaModemType62 : public CdmaModemGeneric
{
public:
    CdmaModemType62(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
    bool QueryRegStatus() override;
    bool QueryRssi() override;
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;
    AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM response) override;

protected:
    ~CdmaModemType62() override = default;
};

class WAN_API CdmaModemType63 : public CdmaModemGeneric
{
public:
    CdmaModemType63(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
    bool QueryRegStatus() override;
    bool QueryRssi() override;
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;
    AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM response) override;

protected:
    ~CdmaModemType63() override = default;
};
