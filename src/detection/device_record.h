// The detected-device record (WAN_DEVICE_INFO_STRUCT, version 3) as the detection code keeps and
// copies it: the owner of a record with its string pool, the byte sizes of its strings, the copying of
// strings into a pool, and record identity. The connection manager keeps its own copy of the record
// in use and compares records with the same rules, so these helpers serve it too.
#pragma once

#include <wan/wan_detection.h>

#include <memory>

// A record of the device manager's list: the record and its pool are each allocated alone, and both
// are cleared to zero before they are released, since the pool holds identities (IMEI, own number).
struct CDeviceRecordDeleter
{
    void operator()(WAN_DEVICE_INFO_STRUCT* record) const noexcept;
};
using CDeviceRecordPtr = std::unique_ptr<WAN_DEVICE_INFO_STRUCT, CDeviceRecordDeleter>;

// A zeroed record stamped {3, 152}; null when the allocation fails.
CDeviceRecordPtr NewDeviceRecord();

// Clears and releases the record's pool; its strings become null and its PoolSize 0.
void FreeDevicePool(WAN_DEVICE_INFO_STRUCT& record) noexcept;

// The characters of a list of strings ended by an empty string, counting every terminator with the
// final one (an empty list counts 1, null 0).
DWORD MultiStringChars(const wchar_t* list);

// Bytes that string `index` takes in a pool: (characters + 1) x 2, or the whole list for the hardware
// IDs; 0 for null.
DWORD DeviceStringBytes(int index, const wchar_t* text);

// Bytes that all non-null strings of `strings` take.
DWORD DeviceStringsBytes(const wchar_t* const* strings);

// True when the event is given and set: the abort test of every detection loop.
bool IsAbortSet(HANDLE abortEvent);

enum class DEVICE_COPY_RESULT
{
    Done,
    NoRoom,  // a string did not fit; those before it were copied
    Aborted, // the abort event was found set before a string
};

// Order in which the strings of a record are laid into a pool.
enum class DEVICE_STRING_ORDER
{
    Ascending,  // index 0 first: records that the enumeration builds
    Descending, // index 11 first: copies into a caller's buffer and deep copies
};

// Lays the non-null strings of `source` one after another into `pool` (capacity bytes) and points the
// matching entries of `target` at the copies; entries of null strings become null. `used` receives the
// bytes taken. The abort event is tested before each string.
DEVICE_COPY_RESULT LayDeviceStrings(const wchar_t* const* source, BYTE* pool, DWORD capacity,
                                    DEVICE_STRING_ORDER order, HANDLE abortEvent, wchar_t** target,
                                    DWORD& used);

// Gives the record a new pool holding exactly the non-null strings of `values` (which may point into
// the record's current pool), in index order; PoolSize becomes their size. The old pool is freed.
DEVICE_COPY_RESULT AssignDeviceStrings(WAN_DEVICE_INFO_STRUCT& record, const wchar_t* const* values,
                                       HANDLE abortEvent);

// A deep copy: the 152 bytes and a pool of its own holding the strings (index 11 first). Null on an
// allocation failure or an abort (`result` says which: 1 or 18).
CDeviceRecordPtr DuplicateDeviceRecord(const WAN_DEVICE_INFO_STRUCT& source, HANDLE abortEvent,
                                       DWORD& result);

// Record identity: strings 0 to 4 agree pairwise (both null, or both equal; of the hardware IDs only
// the first takes part). Null records are never the same.
bool IsSameDevice(const WAN_DEVICE_INFO_STRUCT* first, const WAN_DEVICE_INFO_STRUCT* second);

// Points the MainDevice and SecondaryPortDevice links of `count` records, which point at records of
// another array, at the first of these records with the same identity. A link without such a record
// becomes null and the result 1; an abort (tested before each search) gives 18.
DWORD RepointDeviceLinks(WAN_DEVICE_INFO_STRUCT* records, DWORD count, HANDLE abortEvent);

// Port names are the same when they are equal as whole names: COM1 is not COM10.
bool IsSamePortName(const wchar_t* first, const wchar_t* second);
bool IsSamePortName(const wchar_t* recordPort, const char* broadcastPort);

// Copies a port name into a fixed field, cut where it must be so that the field stays terminated.
void CopyPortName(char* field, size_t fieldSize, const char* portName);
