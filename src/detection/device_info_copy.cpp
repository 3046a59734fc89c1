// Copying the device manager's list into a caller's buffer: the records back to back, last of the list
// first, then each record's strings.
#include "detection/detection_log.h"
#include "detection/device_manager.h"

#include <cstring>

DWORD CDeviceManager::GetDeviceInfo(DWORD* bufferBytes, DWORD* count, WAN_DEVICE_INFO_STRUCT* buffer)
{
    CDetectionAccess access(*this);
    if (access.Result() != WAN_RESULT_OK)
        return access.Result();
    return CopyDeviceInfo(bufferBytes, count, buffer);
}

DWORD CDeviceManager::CopyDeviceInfo(DWORD* bufferBytes, DWORD* count, WAN_DEVICE_INFO_STRUCT* buffer)
{
    if (!bufferBytes || !count)
        return WAN_RESULT_INVALID_PARAMETER;
    const DWORD records = static_cast<DWORD>(m_DeviceList.size());
    DWORD result = records > *count ? WAN_RESULT_BUFFER_TOO_SMALL : WAN_RESULT_OK;
    *count = records;

    DWORD needed = records * WAN_DEVICE_INFO_SIZE_V3;
    for (const CDeviceRecordPtr& record : m_DeviceList)
        needed += record->PoolSize;

    const bool copy = buffer && *bufferBytes != 0;
    if (result == WAN_RESULT_OK && copy && needed > *bufferBytes)
        result = WAN_RESULT_BUFFER_TOO_SMALL;
    if (result == WAN_RESULT_OK && copy)
    {
        BYTE* area = reinterpret_cast<BYTE*>(buffer + records);
        DWORD areaBytes = *bufferBytes - records * WAN_DEVICE_INFO_SIZE_V3;
        for (DWORD index = 0; index < records && result == WAN_RESULT_OK; ++index)
        {
            if (IsAborted())
            {
                result = WAN_RESULT_ABORTED;
                break;
            }
            const WAN_DEVICE_INFO_STRUCT& source = *m_DeviceList[records - 1 - index];
            WAN_DEVICE_INFO_STRUCT& target = buffer[index];
            std::memcpy(&target, &source, sizeof(target));
            DWORD used = 0;
            const DEVICE_COPY_RESULT copied =
                source.Pool
                    ? LayDeviceStrings(source.Strings, area, areaBytes, DEVICE_STRING_ORDER::Descending,
                                       GetAbortEvent(), target.Strings, used)
                    : (std::memset(target.Strings, 0, sizeof(target.Strings)), DEVICE_COPY_RESULT::Done);
            target.Pool = source.Pool ? area : nullptr;
            area += used;
            areaBytes -= used;
            if (copied == DEVICE_COPY_RESULT::NoRoom)
                result = WAN_RESULT_BUFFER_TOO_SMALL;
            else if (copied == DEVICE_COPY_RESULT::Aborted)
                result = WAN_RESULT_ABORTED;
        }
        if (result == WAN_RESULT_OK)
        {
            result = RepointDeviceLinks(buffer, records, GetAbortEvent());
        }
        else
        {
            // The links still point into the list, which the caller must never see.
            for (DWORD index = 0; index < records; ++index)
                buffer[index].MainDevice = buffer[index].SecondaryPortDevice = nullptr;
        }
    }
    *bufferBytes = needed;
    return result;
}
