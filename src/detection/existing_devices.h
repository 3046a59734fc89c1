// CExistingDevices: an exported device selector for the caller's device-selection dialog. It shows
// devices that detection has already found, given as records, through the modem detector's interface
// (two columns: friendly name and port), so that the dialog lists them and the user picks one without a
// scan of its own. The class does not own the records. Nothing inside the library uses it.
//
// One thread uses an object.
#pragma once

#include <support/pellum/device_detector.h>

#include <platform/containers.h>

#include <wan/wan_detection.h>

class WAN_API CExistingDevices : public CModemDetector
{
public:
    explicit CExistingDevices(DWORD count);
    ~CExistingDevices() override;

    // Selects the last of the first GetScanCount() records whose friendly name, in the ANSI code page,
    // equals name.
    bool SelectDevice(const char* name) override;
    // Chooses the row that GetColumnValue reads; false for a row past the list.
    bool SelectScannedDevice(int index) override;
    // Column 0 the friendly name, 1 the port; copied only when it fits with its terminator.
    void GetColumnValue(int column, char* buffer, DWORD size) override;
    // The list is given, never scanned.
    void ScanDevices(bool bAsync) override;
    bool GetScanComplete() override;
    unsigned GetScanCount() override;

    // Inserts info at index, moving later entries up; an index past the end grows the list to it.
    virtual void AddDevice(DWORD index, WAN_DEVICE_INFO_STRUCT* info);

    WAN_DEVICE_INFO_STRUCT* GetSelectedDevice();

private:
    DWORD m_nCount;
    int m_nScanIndex = 0;
    int m_nSelected = 0;
    CArray<WAN_DEVICE_INFO_STRUCT*, WAN_DEVICE_INFO_STRUCT*> m_Devices;
};
