// CWanDeviceData: identity, network state, port settings and traffic counters of the current card.
// Callers exchange it by value and by reference, so the field order and widths are binding.
#pragma once

#include <wan/wan_string.h>
#include <wan/wan_types.h>

class WAN_API CWanDeviceData
{
public:
    CWanDeviceData();
    // Takes a non-constant source, as callers built against the record expect; copies every field.
    CWanDeviceData(CWanDeviceData& other);
    CWanDeviceData& operator=(const CWanDeviceData& other);
    ~CWanDeviceData();

    DWORD GetServiceType();
    CString GetManufacturer();
    CString GetModemModel();
    CString GetModemRevision();
    CString GetModemRevisionDate();
    CString GetCarrier();
    CString GetImei();
    CString GetIccId();
    CString GetSubNumber();
    CString GetPdpContext();
    CString GetTechnology();
    DWORD GetIpAddress();
    DWORD GetGatewayAddress();
    DWORD GetCapabilities();
    CString GetInterfaceType();
    CString GetFwVersion();
    CString GetHwVersion();
    CString GetDeviceCarrier();
    CString GetModemPort();
    DWORD GetHomeOprId();
    CString GetHomeOprName();
    bool GetPlmnLocked();
    bool IsValid();

    void SetServiceType(DWORD value);
    void SetManufacturer(const char* value);
    void SetModemModel(const char* value);
    void SetModemRevision(const char* value);
    void SetModemRevisionDate(const char* value);
    void SetCarrier(const char* value);
    void SetImei(const char* value);
    void SetIccId(const char* value);
    void SetSubNumber(const char* value);
    void SetPdpContext(const char* value);
    void SetTechnology(const char* value);
    void SetIpAddress(DWORD value);
    void SetGatewayAddress(DWORD value);
    void SetCapabilities(DWORD value);
    void SetInterfaceType(const char* value);
    void SetFwVersion(const char* value);
    void SetHwVersion(const char* value);
    void SetDeviceCarrier(const char* value);
    void SetModemPort(const char* value);
    void SetHomeOprId(DWORD value);
    void SetHomeOprName(const char* value);
    void SetPlmnLocked(bool value);
    void SetValid(bool value);

    // Writes the port settings only when all four pointers are given; returns the valid flag.
    bool GetPortConfig(char* parity, int* dataBits, int* stopBits, DWORD* baudRate);
    bool SetPortConfig(char parity, int dataBits, int stopBits, DWORD baudRate);

private:
    DWORD m_dwServiceType;
    CString m_strManufacturer;
    CString m_strModemModel;
    CString m_strModemRevision;
    CString m_strModemRevisionDate;
    CString m_strCarrier;
    CString m_strImei; // IMEI, or the ESN of a CDMA card
    CString m_strIccId;
    CString m_strSubNumber;
    CString m_strPdpContext;
    CString m_strTechnology;
    DWORD m_dwIpAddress;
    DWORD m_dwGatewayAddress;
    DWORD m_dwCapabilities;
    CString m_strInterfaceType; // "device type:card type"
    CString m_strFwVersion;
    CString m_strHwVersion;
    CString m_strDeviceCarrier;
    CString m_strModemPort;
    char m_cParity;
    int m_nDataBits;
    int m_nStopBits;
    DWORD m_dwBaudRate;
    DWORD m_dwHomeOprId;
    CString m_strHomeOprName;
    bool m_bPlmnLocked;
    bool m_bValid;

public:
    // Read by callers as plain data.
    int m_nBatteryLevel; // -1 unknown
    CString m_strCellId;
    CString m_strMcc;
    CString m_strMnc;
    CString m_strLac;
    CString m_strSignalPercent;
    CString m_strRssi;
    int m_nCardStatus;
    CString m_strImsi;
    CString m_strApn;
    CString m_strSerialNumber;
    CString m_strDeviceDescription;
    CString m_strTxBytes;
    CString m_strRxBytes;
    CString m_strConnectionType;
    CStringW m_strCountryName;
};

#if !defined(_WIN64)
static_assert(sizeof(CWanDeviceData) == 168, "the 43 fields of the record");
#endif
