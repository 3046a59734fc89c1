// The one path of a call into the plug-in, shared by the files of CDynamicDevice.
#pragma once

#include "plugin/dynamic_device.h"
#include "plugin/dynamic_device_log.h"

#include <cstring>

// Writes the call's name as the plug-in's entry, so that the log names what was called.
#define WAN_DD_CALL(kind, name, ...) kind(&DYNAMIC_DEVICE_API::m_##name, #name __VA_OPT__(, ) __VA_ARGS__)

template <typename FN, typename... ARGS>
std::optional<DWORD> CDynamicDevice::CallEntry(ENTRY<FN> entry, const char* name, ARGS... args)
{
    FN pfn = nullptr;
    {
        CSingleLock entries(&m_csEntries, TRUE);
        pfn = m_Api.*entry;
    }
    if (!pfn || !WaitForPlugin())
        return std::nullopt;
    std::optional<DWORD> result;
    // PreDelete clears the flag before it unloads anything, so a pointer read before the wait is
    // called only while its module is still there.
    if (m_bInitialized)
    {
        DynamicDeviceLog(name);
        result = pfn(args...);
        if (*result != WAN_RESULT_OK)
            DynamicDeviceLogf("%s failed: %d", name, *result);
    }
    LeavePlugin();
    return result;
}

namespace dynamic_device
{

// The largest block a plug-in may ask for; a larger request is refused, not allocated.
constexpr DWORD kMaxBlockBytes = 1024 * 1024;

template <typename RECORD> bool HasValidHeader(const RECORD& record)
{
    return record.Header.dwVersion == DD_RECORD_VERSION && record.Header.dwSize == sizeof(RECORD);
}

// A record came back usable when the entry was called, answered 0 and kept the header.
template <typename RECORD>
bool IsAnswerValid(const char* name, const RECORD& record, const std::optional<DWORD>& result)
{
    if (!result)
        return false;
    if (*result != WAN_RESULT_OK || !HasValidHeader(record))
    {
        DynamicDeviceLogf("%s returned invalid structure: %d, %d", name, record.Header.dwVersion,
                          record.Header.dwSize);
        return false;
    }
    return true;
}

// A block the device hands to the plug-in, zero-filled.
struct DD_BLOCK
{
    std::unique_ptr<char[]> pData;
    DWORD dwBytes = 0;

    bool Allocate(DWORD bytes)
    {
        pData.reset(new (std::nothrow) char[bytes ? bytes : 1]());
        dwBytes = pData ? bytes : 0;
        return pData != nullptr;
    }
};

// A text the plug-in left in the block: it must start inside the block and end there. A null pointer
// is an empty text; anything else makes the record malformed.
bool ReadBlockText(const DD_BLOCK& block, const char* text, CString& out);

// Calls a record entry (through `call`, which reads the entry anew each time) with a block of
// initialBytes, once more with a block of the size the plug-in wrote when it answers "buffer too
// small", and checks the header it gives back. The block stays with the caller for reading.
template <typename RECORD, typename CALL>
bool CallWithBlock(const char* name, RECORD& record, DD_BLOCK& block, DWORD initialBytes, CALL&& call)
{
    if (!block.Allocate(initialBytes))
        return false;
    record.dwBlockBytes = block.dwBytes;
    record.pBlock = block.pData.get();
    std::optional<DWORD> result = call(&record);
    if (result && *result == WAN_RESULT_BUFFER_TOO_SMALL && record.dwBlockBytes > 0 &&
        record.dwBlockBytes <= kMaxBlockBytes)
    {
        if (!block.Allocate(record.dwBlockBytes))
            return false;
        record.pBlock = block.pData.get();
        result = call(&record);
    }
    return IsAnswerValid(name, record, result);
}

// A record without a block: one call and the header check.
template <typename RECORD, typename CALL> bool CallRecord(const char* name, RECORD& record, CALL&& call)
{
    return IsAnswerValid(name, record, call(&record));
}

} // namespace dynamic_device
