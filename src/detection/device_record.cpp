#include "detection/device_record.h"

#include <support/pellum/multi_string.h>

#include <platform/string_convert.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

void CDeviceRecordDeleter::operator()(WAN_DEVICE_INFO_STRUCT* record) const noexcept
{
    if (!record)
        return;
    FreeDevicePool(*record);
    SecureZeroMemory(record, sizeof(*record));
    delete record;
}

CDeviceRecordPtr NewDeviceRecord()
{
    CDeviceRecordPtr record(new (std::nothrow) WAN_DEVICE_INFO_STRUCT{});
    if (record)
    {
        record->Version = WAN_DEVICE_INFO_VERSION;
        record->Size = WAN_DEVICE_INFO_SIZE_V3;
    }
    return record;
}

void FreeDevicePool(WAN_DEVICE_INFO_STRUCT& record) noexcept
{
    if (record.Pool)
    {
        SecureZeroMemory(record.Pool, record.PoolSize);
        delete[] record.Pool;
    }
    record.Pool = nullptr;
    record.PoolSize = 0;
    for (wchar_t*& text : record.Strings)
        text = nullptr;
}

DWORD MultiStringChars(const wchar_t* list)
{
    return static_cast<DWORD>(CMultiStringHelper::MultiLen(list));
}

DWORD DeviceStringBytes(int index, const wchar_t* text)
{
    if (!text)
        return 0;
    const size_t chars = index == WAN_DEV_STR_HARDWARE_IDS ? MultiStringChars(text) : std::wcslen(text) + 1;
    return static_cast<DWORD>(chars * sizeof(wchar_t));
}

DWORD DeviceStringsBytes(const wchar_t* const* strings)
{
    DWORD bytes = 0;
    for (int index = 0; index < WAN_DEV_STR_COUNT; ++index)
        bytes += DeviceStringBytes(index, strings[index]);
    return bytes;
}

bool IsAbortSet(HANDLE abortEvent)
{
    return abortEvent && ::WaitForSingleObject(abortEvent, 0) == WAIT_OBJECT_0;
}

DEVICE_COPY_RESULT LayDeviceStrings(const wchar_t* const* source, BYTE* pool, DWORD capacity,
                                    DEVICE_STRING_ORDER order, HANDLE abortEvent, wchar_t** target,
                                    DWORD& used)
{
    used = 0;
    // The source may alias the target (a record re-laid into a new pool), so read each entry first.
    for (int step = 0; step < WAN_DEV_STR_COUNT; ++step)
    {
        const int index = order == DEVICE_STRING_ORDER::Ascending ? step : WAN_DEV_STR_COUNT - 1 - step;
        const wchar_t* text = source[index];
        target[index] = nullptr;
        if (!text)
            continue;
        if (IsAbortSet(abortEvent))
            return DEVICE_COPY_RESULT::Aborted;
        const DWORD bytes = DeviceStringBytes(index, text);
        if (bytes > capacity - used)
            return DEVICE_COPY_RESULT::NoRoom;
        std::memcpy(pool + used, text, bytes);
        target[index] = reinterpret_cast<wchar_t*>(pool + used);
        used += bytes;
    }
    return DEVICE_COPY_RESULT::Done;
}

DEVICE_COPY_RESULT AssignDeviceStrings(WAN_DEVICE_INFO_STRUCT& record, const wchar_t* const* values,
                                       HANDLE abortEvent)
{
    const wchar_t* wanted[WAN_DEV_STR_COUNT];
    std::memcpy(wanted, values, sizeof(wanted));
    const DWORD bytes = DeviceStringsBytes(wanted);
    BYTE* pool = nullptr;
    if (bytes)
    {
        pool = new (std::nothrow) BYTE[bytes];
        if (!pool)
            return DEVICE_COPY_RESULT::NoRoom;
    }
    wchar_t* laid[WAN_DEV_STR_COUNT] = {};
    DWORD used = 0;
    const DEVICE_COPY_RESULT copied =
        LayDeviceStrings(wanted, pool, bytes, DEVICE_STRING_ORDER::Ascending, abortEvent, laid, used);
    if (copied != DEVICE_COPY_RESULT::Done)
    {
        if (pool)
            SecureZeroMemory(pool, bytes);
        delete[] pool;
        return copied;
    }
    FreeDevicePool(record);
    record.Pool = pool;
    record.PoolSize = bytes;
    std::memcpy(record.Strings, laid, sizeof(laid));
    return DEVICE_COPY_RESULT::Done;
}

CDeviceRecordPtr DuplicateDeviceRecord(const WAN_DEVICE_INFO_STRUCT& source, HANDLE abortEvent, DWORD& result)
{
    result = WAN_RESULT_FAILED;
    CDeviceRecordPtr copy(new (std::nothrow) WAN_DEVICE_INFO_STRUCT(source));
    if (!copy)
        return nullptr;
    // The copy must never free the source's pool.
    copy->Pool = nullptr;
    copy->PoolSize = 0;
    for (wchar_t*& text : copy->Strings)
        text = nullptr;
    const DWORD bytes = DeviceStringsBytes(source.Strings);
    if (bytes)
    {
        copy->Pool = new (std::nothrow) BYTE[bytes];
        if (!copy->Pool)
            return nullptr;
        copy->PoolSize = bytes;
    }
    DWORD used = 0;
    switch (LayDeviceStrings(source.Strings, copy->Pool, bytes, DEVICE_STRING_ORDER::Descending, abortEvent,
                             copy->Strings, used))
    {
    case DEVICE_COPY_RESULT::Done:
        result = WAN_RESULT_OK;
        return copy;
    case DEVICE_COPY_RESULT::Aborted:
        result = WAN_RESULT_ABORTED;
        return nullptr;
    case DEVICE_COPY_RESULT::NoRoom:
        break;
    }
    return nullptr;
}

namespace
{

bool SameText(const wchar_t* first, const wchar_t* second)
{
    if (!first || !second)
        return first == second;
    return std::wcscmp(first, second) == 0;
}

} // namespace

bool IsSameDevice(const WAN_DEVICE_INFO_STRUCT* first, const WAN_DEVICE_INFO_STRUCT* second)
{
    if (!first || !second)
        return false;
    // The hardware-ID list compares as a plain string, which stops at its first terminator.
    for (int index = WAN_DEV_STR_FRIENDLY_NAME; index <= WAN_DEV_STR_INSTANCE_ID; ++index)
    {
        if (!SameText(first->Strings[index], second->Strings[index]))
            return false;
    }
    return true;
}

DWORD RepointDeviceLinks(WAN_DEVICE_INFO_STRUCT* records, DWORD count, HANDLE abortEvent)
{
    DWORD result = WAN_RESULT_OK;
    auto repoint = [&](WAN_DEVICE_INFO_STRUCT*& link)
    {
        if (!link || result == WAN_RESULT_ABORTED)
            return;
        if (IsAbortSet(abortEvent))
        {
            result = WAN_RESULT_ABORTED;
            link = nullptr;
            return;
        }
        const WAN_DEVICE_INFO_STRUCT* target = link;
        link = nullptr;
        for (DWORD index = 0; index < count; ++index)
        {
            if (IsSameDevice(&records[index], target))
            {
                link = &records[index];
                return;
            }
        }
        result = WAN_RESULT_FAILED;
    };
    for (DWORD index = 0; index < count; ++index)
    {
        repoint(records[index].MainDevice);
        repoint(records[index].SecondaryPortDevice);
    }
    return result;
}

bool IsSamePortName(const wchar_t* first, const wchar_t* second)
{
    return first && second && std::wcscmp(first, second) == 0;
}

bool IsSamePortName(const wchar_t* recordPort, const char* broadcastPort)
{
    if (!recordPort || !broadcastPort)
        return false;
    return IsSamePortName(recordPort, MultiByteToWide(broadcastPort).c_str());
}

void CopyPortName(char* field, size_t fieldSize, const char* portName)
{
    if (!field || fieldSize == 0)
        return;
    const size_t length = portName ? std::min(std::strlen(portName), fieldSize - 1) : 0;
    if (length)
        std::memcpy(field, portName, length);
    field[length] = '\0';
}
