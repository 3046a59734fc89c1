// CWanDeviceData: the cached description of the current card that callers receive by value.
#include <wan/wan_device_data.h>

namespace
{
constexpr int kBatteryUnknown = -1;
constexpr char kConnectionTypeUnknown[] = "unknown";
} // namespace

CWanDeviceData::CWanDeviceData()
    : m_dwServiceType(0), m_dwIpAddress(0), m_dwGatewayAddress(0), m_dwCapabilities(0), m_cParity(0),
      m_nDataBits(0), m_nStopBits(0), m_dwBaudRate(0), m_dwHomeOprId(0), m_bPlmnLocked(false),
      m_bValid(false), m_nBatteryLevel(kBatteryUnknown), m_nCardStatus(0),
      m_strConnectionType(kConnectionTypeUnknown)
{
}

// A copy carries every field, the port settings and the connection type included: a record
// returned by value must describe the same card as the one it was taken from.
CWanDeviceData::CWanDeviceData(CWanDeviceData& other) : CWanDeviceData()
{
    *this = other;
}

CWanDeviceData& CWanDeviceData::operator=(const CWanDeviceData& other)
{
    if (this == &other)
        return *this;
    m_dwServiceType = other.m_dwServiceType;
    m_strManufacturer = other.m_strManufacturer;
    m_strModemModel = other.m_strModemModel;
    m_strModemRevision = other.m_strModemRevision;
    m_strModemRevisionDate = other.m_strModemRevisionDate;
    m_strCarrier = other.m_strCarrier;
    m_strImei = other.m_strImei;
    m_strIccId = other.m_strIccId;
    m_strSubNumber = other.m_strSubNumber;
    m_strPdpContext = other.m_strPdpContext;
    m_strTechnology = other.m_strTechnology;
    m_dwIpAddress = other.m_dwIpAddress;
    m_dwGatewayAddress = other.m_dwGatewayAddress;
    m_dwCapabilities = other.m_dwCapabilities;
    m_strInterfaceType = other.m_strInterfaceType;
    m_strFwVersion = other.m_strFwVersion;
    m_strHwVersion = other.m_strHwVersion;
    m_strDeviceCarrier = other.m_strDeviceCarrier;
    m_strModemPort = other.m_strModemPort;
    m_cParity = other.m_cParity;
    m_nDataBits = other.m_nDataBits;
    m_nStopBits = other.m_nStopBits;
    m_dwBaudRate = other.m_dwBaudRate;
    m_dwHomeOprId = other.m_dwHomeOprId;
    m_strHomeOprName = other.m_strHomeOprName;
    m_bPlmnLocked = other.m_bPlmnLocked;
    m_bValid = other.m_bValid;
    m_nBatteryLevel = other.m_nBatteryLevel;
    m_strCellId = other.m_strCellId;
    m_strMcc = other.m_strMcc;
    m_strMnc = other.m_strMnc;
    m_strLac = other.m_strLac;
    m_strSignalPercent = other.m_strSignalPercent;
    m_strRssi = other.m_strRssi;
    m_nCardStatus = other.m_nCardStatus;
    m_strImsi = other.m_strImsi;
    m_strApn = other.m_strApn;
    m_strSerialNumber = other.m_strSerialNumber;
    m_strDeviceDescription = other.m_strDeviceDescription;
    m_strTxBytes = other.m_strTxBytes;
    m_strRxBytes = other.m_strRxBytes;
    m_strConnectionType = other.m_strConnectionType;
    m_strCountryName = other.m_strCountryName;
    return *this;
}

CWanDeviceData::~CWanDeviceData() = default;

// Accessors, one pair per field that has them.
#define WAN_DEVICE_DATA_FIELD(type, getter, setter, arg, member)                                             \
    type CWanDeviceData::getter()                                                                            \
    {                                                                                                        \
        return member;                                                                                       \
    }                                                                                                        \
    void CWanDeviceData::setter(arg value)                                                                   \
    {                                                                                                        \
        member = value;                                                                                      \
    }

WAN_DEVICE_DATA_FIELD(DWORD, GetServiceType, SetServiceType, DWORD, m_dwServiceType)
WAN_DEVICE_DATA_FIELD(CString, GetManufacturer, SetManufacturer, const char*, m_strManufacturer)
WAN_DEVICE_DATA_FIELD(CString, GetModemModel, SetModemModel, const char*, m_strModemModel)
WAN_DEVICE_DATA_FIELD(CString, GetModemRevision, SetModemRevision, const char*, m_strModemRevision)
WAN_DEVICE_DATA_FIELD(CString, GetModemRevisionDate, SetModemRevisionDate, const char*,
                      m_strModemRevisionDate)
WAN_DEVICE_DATA_FIELD(CString, GetCarrier, SetCarrier, const char*, m_strCarrier)
WAN_DEVICE_DATA_FIELD(CString, GetImei, SetImei, const char*, m_strImei)
WAN_DEVICE_DATA_FIELD(CString, GetIccId, SetIccId, const char*, m_strIccId)
WAN_DEVICE_DATA_FIELD(CString, GetSubNumber, SetSubNumber, const char*, m_strSubNumber)
WAN_DEVICE_DATA_FIELD(CString, GetPdpContext, SetPdpContext, const char*, m_strPdpContext)
WAN_DEVICE_DATA_FIELD(CString, GetTechnology, SetTechnology, const char*, m_strTechnology)
WAN_DEVICE_DATA_FIELD(DWORD, GetIpAddress, SetIpAddress, DWORD, m_dwIpAddress)
WAN_DEVICE_DATA_FIELD(DWORD, GetGatewayAddress, SetGatewayAddress, DWORD, m_dwGatewayAddress)
WAN_DEVICE_DATA_FIELD(DWORD, GetCapabilities, SetCapabilities, DWORD, m_dwCapabilities)
WAN_DEVICE_DATA_FIELD(CString, GetInterfaceType, SetInterfaceType, const char*, m_strInterfaceType)
WAN_DEVICE_DATA_FIELD(CString, GetFwVersion, SetFwVersion, const char*, m_strFwVersion)
WAN_DEVICE_DATA_FIELD(CString, GetHwVersion, SetHwVersion, const char*, m_strHwVersion)
WAN_DEVICE_DATA_FIELD(CString, GetDeviceCarrier, SetDeviceCarrier, const char*, m_strDeviceCarrier)
WAN_DEVICE_DATA_FIELD(CString, GetModemPort, SetModemPort, const char*, m_strModemPort)
WAN_DEVICE_DATA_FIELD(DWORD, GetHomeOprId, SetHomeOprId, DWORD, m_dwHomeOprId)
WAN_DEVICE_DATA_FIELD(CString, GetHomeOprName, SetHomeOprName, const char*, m_strHomeOprName)
WAN_DEVICE_DATA_FIELD(bool, GetPlmnLocked, SetPlmnLocked, bool, m_bPlmnLocked)
WAN_DEVICE_DATA_FIELD(bool, IsValid, SetValid, bool, m_bValid)

bool CWanDeviceData::GetPortConfig(char* parity, int* dataBits, int* stopBits, DWORD* baudRate)
{
    if (parity && dataBits && stopBits && baudRate)
    {
        *parity = m_cParity;
        *dataBits = m_nDataBits;
        *stopBits = m_nStopBits;
        *baudRate = m_dwBaudRate;
    }
    return m_bValid;
}

bool CWanDeviceData::SetPortConfig(char parity, int dataBits, int stopBits, DWORD baudRate)
{
    m_cParity = parity;
    m_nDataBits = dataBits;
    m_nStopBits = stopBits;
    m_dwBaudRate = baudRate;
    return m_bValid;
}
