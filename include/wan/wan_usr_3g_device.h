// CUsr3GDevice: tells the technology, device type, card type and services of a device that Windows
// has enumerated, given by its device id (a Plug and Play hardware or instance id, which begins with
// the enumerator's name) and its friendly name. Two sources: the user device file 3GDevice.xml beside
// the executable, and the history of devices used before, kept in the registry under "Wan\DeviceList",
// to which the caller adds a device once it has identified it.
//
// An object is used by one thread at a time; neither it nor the history key takes a lock.
#pragma once

#include <wan/wan_base_xml.h>

class WAN_API CUsr3GDevice : public CBaseXML
{
public:
    static constexpr char FILE_NAME[] = "3GDevice.xml";
    static constexpr char HISTORY_KEY[] = "Wan\\DeviceList";
    static constexpr int RANK_UNKNOWN = -1;      // no reader has run, or an unknown connection type
    static constexpr int RANK_GENERIC_READ = -2; // GetGenericDevice has read the file

    CUsr3GDevice();
    // path null or empty: the file beside the executable.
    explicit CUsr3GDevice(const char* path);
    CUsr3GDevice(const CUsr3GDevice& other);
    CUsr3GDevice& operator=(const CUsr3GDevice& other);
    ~CUsr3GDevice() override;

    // Identifies the device from 3GDevice.xml; true when it found a device type.
    bool GetUsr3GDevice(CString deviceId, CString friendlyName, CString deviceClass);
    // Applies the generic entries of 3GDevice.xml to a pair of texts; true when the file has no generic
    // entry or one of them matched.
    bool GetGenericDevice(const char* first, const char* second);
    // Identifies the device from the history; devInstance is not used.
    bool CheckHistory(const char* deviceId, const char* friendlyName, const char* devInstance);
    // Records the device, or rewrites its item when the history knows it already.
    bool AddToHistory(const char* deviceId, const char* friendlyName, const char* devInstance,
                      const char* match, const char* technology, DWORD interfaceType, DWORD cardType,
                      DWORD services);
    // Rewrites the device's item in place; false when the history does not know it.
    bool UpdateExistingHistoryItem(const char* deviceId, const char* friendlyName, const char* devInstance,
                                   const char* match, const char* technology, DWORD interfaceType,
                                   DWORD cardType, DWORD services);

    int m_nConnectionRank = RANK_UNKNOWN;
    int m_nInterface = 0; // WAN_DEV_INTERFACE_ENUM; 0: no device identified
    int m_nCardType = 0;
    CString m_strTechnologyName;
    CString m_strConnectionType;
    DWORD m_dwServices = 0;

private:
    bool DeviceMatchingAlgorithm(CString pattern, const char* first, const char* second);
    void ParseDeviceNode(IXMLDOMElement* element);
    const char* GetConnectionType(const char* deviceId);
};
