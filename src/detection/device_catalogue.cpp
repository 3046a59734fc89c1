// Applying DeviceManager.xml to the device manager's list: every record is matched, and records that
// belong together are linked (a device's second port, a port that is the same device as a modem).
#include "detection/detection_log.h"
#include "detection/device_file.h"
#include "detection/device_manager.h"

#include <wan/wan_base_xml.h>

#include <algorithm>
#include <cstring>

DWORD CDeviceManager::FindSupportedDevices(DWORD* bufferBytes, DWORD count, DWORD* supportedCount,
                                           WAN_DEVICE_INFO_STRUCT* buffer, DWORD* copiedCount)
{
    DetectionLog("CDeviceManager: FindSupportedDevices");
    if (count == 0 || !buffer)
    {
        if (supportedCount)
            *supportedCount = 0;
        return WAN_RESULT_INVALID_VALUE;
    }
    CDetectionAccess access(*this);
    if (access.Result() != WAN_RESULT_OK)
        return access.Result();

    DWORD result = WAN_RESULT_OK;
    {
        CDeviceFile catalogue;
        // A catalogue that cannot be read matches nothing; the call still succeeds.
        const CString path = CBaseXML::GetExeDir() + "\\" + CDeviceFile::FILE_NAME;
        catalogue.Load(path.GetString());

        DWORD supported = 0;
        std::vector<DEVICE_MATCH_STRUCT> matches(m_DeviceList.size());
        for (size_t index = 0; index < m_DeviceList.size(); ++index)
        {
            if (IsAborted())
            {
                DetectionLog("CDeviceManager: Current op ABORTED!");
                result = WAN_RESULT_ABORTED;
                break;
            }
            WAN_DEVICE_INFO_STRUCT* record = m_DeviceList[index].get();
            const BYTE requiresProbe = record->RequiresProbe;
            const BYTE wasSupported = record->Supported;
            const BYTE notPresent = record->NotPresent;
            DEVICE_MATCH_STRUCT& match = matches[index];
            match.DeviceInfo = record;
            if (catalogue.MatchDevice(&match) && match.Root.empty())
                ++supported;
            // A probe's verdict outlives a new match.
            if (record->Probed)
            {
                record->RequiresProbe = requiresProbe;
                record->Supported = wasSupported;
                record->NotPresent = notPresent;
            }
        }
        if (supportedCount)
            *supportedCount = supported;

        for (size_t index = 0; index < m_DeviceList.size() && result == WAN_RESULT_OK; ++index)
        {
            WAN_DEVICE_INFO_STRUCT* record = m_DeviceList[index].get();
            const DEVICE_MATCH_STRUCT& match = matches[index];
            if (!record->Supported)
                continue;
            if (IsAborted())
            {
                result = WAN_RESULT_ABORTED;
                break;
            }
            if (!match.Root.empty())
            {
                record->SubDevice = 1;
                record->Supported = 0;
                if (WAN_DEVICE_INFO_STRUCT* main =
                        FindByString(match.Root.c_str(), FIND_FRIENDLY_NAME_PREFIX, FIND_ANY_CLASS))
                    record->MainDevice = main;
            }
            if (IsAborted())
            {
                result = WAN_RESULT_ABORTED;
                break;
            }
            if (!match.SecondaryPort.empty())
            {
                if (WAN_DEVICE_INFO_STRUCT* second =
                        FindByString(match.SecondaryPort.c_str(), FIND_FRIENDLY_NAME_PREFIX, FIND_ANY_CLASS))
                    record->SecondaryPortDevice = second;
            }
            if (IsAborted())
            {
                result = WAN_RESULT_ABORTED;
                break;
            }
            if (match.MatchModem)
            {
                // The modem on the same port, named exactly: COM1 is never the modem of COM10.
                WAN_DEVICE_INFO_STRUCT* modem =
                    FindByString(record->Strings[WAN_DEV_STR_PORT_NAME], FIND_PORT_NAME, WAN_DEV_CLASS_MODEM);
                record->MainDevice = modem;
                if (modem && !modem->Probed && !modem->Supported)
                {
                    modem->Interface = record->Interface;
                    modem->RequiresProbe = record->RequiresProbe;
                    modem->Probed = record->Probed;
                    modem->Supported = record->Supported;
                    modem->NotPresent = record->NotPresent;
                    modem->ExtendedInfoRead = record->ExtendedInfoRead;
                    std::copy(std::begin(record->Features), std::end(record->Features), modem->Features);
                }
                record->SubDevice = 1;
                record->Supported = 0;
                record->RequiresProbe = 0;
            }
        }
    }
    if (result == WAN_RESULT_OK)
    {
        DWORD copied = count;
        result = CopyDeviceInfo(bufferBytes, &copied, buffer);
        if (copiedCount)
            *copiedCount = copied;
    }
    DetectionLog("CDeviceManager: FindSupportedDevices done");
    return result;
}
