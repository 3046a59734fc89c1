// Conversions between the record versions that callers pass (1: 112 bytes, 2: 144, 3: 152). The
// detection code works on version 3 only; an older caller's array is converted up on the way in and
// down on the way out. Only the fields that both versions have are carried; a link to the k-th record
// of the source becomes a link to the k-th record of the target.
#pragma once

#include <wan/wan_detection.h>

#include <memory>

// The version-3 form of a caller's array for the time of one call.
class CDeviceInfoArrayV3
{
public:
    // Reads the caller's array of `count` records (its version is the first record's). A version-3
    // array is used as it stands; an older one is copied up into a block of this object with strings
    // of its own. 0, or 5 for a wrong header, 4 for a null array, 1 when memory is short.
    DWORD ConvertUp(WAN_DEVICE_INFO_STRUCT* callerArray, DWORD count);
    WAN_DEVICE_INFO_STRUCT* Records() const { return m_pRecords; }
    // Writes the fields back into the caller's older array, leaving its pools, strings and links.
    DWORD WriteFieldsBack() const;

private:
    WAN_DEVICE_INFO_STRUCT* m_pCallerArray = nullptr;
    DWORD m_dwCount = 0;
    DWORD m_dwCallerVersion = WAN_DEVICE_INFO_VERSION;
    WAN_DEVICE_INFO_STRUCT* m_pRecords = nullptr;
    std::unique_ptr<BYTE[]> m_pBlock;
};

// True for the headers {1, 112}, {2, 144} and {3, 152}.
bool IsKnownDeviceInfoHeader(const WAN_DEVICE_INFO_STRUCT* record);

// Converts `count` version-3 records into a caller's buffer of an older version (its first record's
// header says which) of `bufferBytes` bytes: the records, then their strings. The buffer is cleared
// first. 0; 5 for a wrong header; 1 when the records do not fit; 6 when a record's strings do not
// fit, which leaves that record's strings null.
DWORD ConvertDownIntoBuffer(const WAN_DEVICE_INFO_STRUCT* records, DWORD count,
                            WAN_DEVICE_INFO_STRUCT* buffer, DWORD bufferBytes);
