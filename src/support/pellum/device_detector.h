// Scanners of one Windows setup class (SetupAPI): the present devices of the class, as rows that a
// device-selection dialog lists and a driver searches, e.g. for its control port among the "Ports".
//
// Use: SetDeviceClass, ScanDevices, then for each row SelectScannedDevice and the getters. A text getter
// copies its text with the terminator only when it fits the buffer, and otherwise leaves the buffer as it
// was and answers false.
//
// The virtual operations keep this order, which derived classes outside the library rely on (the
// exported device selector derives from CModemDetector).
//
// One thread uses an object; an asynchronous scan (ScanDevices(true)) runs on a thread of its own and
// swaps its rows in under the object's lock when it is done.
#pragma once

#include <support/pellum/critical_section_lock.h>

#include <platform/handles.h>

#include <wan/wan_export.h>
#include <wan/wan_string.h>

#include <windows.h>

#include <string>
#include <vector>

class CDeviceDetector
{
public:
    CDeviceDetector();
    explicit CDeviceDetector(const char* deviceClass);
    CDeviceDetector(const CDeviceDetector&) = delete;
    CDeviceDetector& operator=(const CDeviceDetector&) = delete;

    // Selects the row whose friendly name or description equals name exactly.
    virtual bool SelectDevice(const char* name);
    virtual bool SelectScannedDevice(int index);
    // The selected row's friendly name, or its description when it has none.
    virtual bool GetDeviceName(char* buffer, DWORD size);
    virtual bool GetDeviceDescription(char* buffer, DWORD size);
    // Whether the selected device is still present. bRescan scans the class again first, and the
    // selection follows the device to its new row.
    virtual bool ProbeDevice(bool bRescan);
    // Two columns: 0 the name, 1 the description.
    virtual void GetColumnCaption(int column, char* buffer, DWORD size);
    virtual void GetColumnValue(int column, char* buffer, DWORD size);
    // Lists the present devices of the class; bAsync scans on a thread of its own (GetScanComplete).
    virtual void ScanDevices(bool bAsync);
    virtual bool GetScanComplete();
    virtual unsigned GetScanCount();

protected:
    // Looks up the class id of the class name; false when the system knows no such class.
    virtual bool CreateGuidFromClass();

public:
    virtual ~CDeviceDetector();

    bool SetDeviceClass(const char* className);
    // A value of the selected device's registry key: its hardware key (bDeviceKey, where "PortName"
    // lies) or its driver key.
    bool GetRegistryProperty(const char* valueName, char* buffer, DWORD size, bool bDeviceKey);

protected:
    struct DEVICE_ROW
    {
        std::string description;
        std::string friendlyName;
        std::string instanceId;
    };

    // A copy of the selected row; false when nothing is selected.
    bool GetSelectedRow(DEVICE_ROW& row);
    static bool CopyText(const std::string& text, char* buffer, DWORD size);

    CString m_strClass;
    GUID m_guidClass{};
    bool m_bHaveGuid = false;

private:
    std::vector<DEVICE_ROW> ScanNow() const;
    void WaitForScan();
    static DWORD WINAPI ScanThread(void* context);

    CCriticalSectionLock m_Lock; // guards the rows, the selection and the completion flag
    std::vector<DEVICE_ROW> m_Rows;
    int m_nSelected = -1;
    bool m_bScanComplete = false;
    CHandle m_hScanThread;
};

// The scanner of the "Modem" class. Its rows also know the COM port a modem is attached to.
class CModemDetector : public CDeviceDetector
{
public:
    CModemDetector();

    // Two columns: 0 the name, 1 the COM port.
    void GetColumnCaption(int column, char* buffer, DWORD size) override;
    void GetColumnValue(int column, char* buffer, DWORD size) override;
    ~CModemDetector() override;
    // The port of the selected device: a modem's "AttachedTo", else a port's "PortName".
    virtual bool GetComPort(char* buffer, DWORD size);
};
