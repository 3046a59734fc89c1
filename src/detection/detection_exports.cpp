// The exported detection functions: argument checks, the conversion of older callers' records, and
// the device manager's workers.
#include "detection/detection_log.h"
#include "detection/device_info_versions.h"
#include "detection/device_manager.h"

#include <support/pellum/app_settings.h>

#include <platform/string_convert.h>

#include <wan/wan_detection.h>

#include <memory>
#include <new>

namespace
{

// The record header at the start of a caller's buffer, when the buffer is large enough to hold one.
constexpr DWORD kRecordHeaderBytes = 2 * sizeof(DWORD);

// A name as Pellum takes it: in the ANSI code page.
std::string ToAnsi(const wchar_t* text)
{
    return WideToMultiByte(text);
}

// The worker of GetDeviceInfo and FindSupportedDevices for a caller of any version: a version-3 caller
// is served in its own buffer; an older caller through a version-3 buffer of the same size, converted
// down afterwards.
template <typename WORKER>
DWORD CopyForCaller(DWORD* bufferBytes, WAN_DEVICE_INFO_STRUCT* buffer, DWORD* recordCount, WORKER worker)
{
    const bool sizesOnly = *bufferBytes == 0;
    if (sizesOnly || buffer->Version == WAN_DEVICE_INFO_VERSION)
        return worker(buffer);
    const DWORD bytes = *bufferBytes;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[std::max<DWORD>(bytes, WAN_DEVICE_INFO_SIZE_V3)]());
    if (!block)
        return WAN_RESULT_FAILED;
    auto* records = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(block.get());
    records->Version = WAN_DEVICE_INFO_VERSION;
    records->Size = WAN_DEVICE_INFO_SIZE_V3;
    DWORD result = worker(records);
    // Records with a link that found no target are complete all the same; any other failure leaves
    // nothing that the caller may use.
    if (result == WAN_RESULT_OK || result == WAN_RESULT_FAILED)
    {
        const DWORD converted = ConvertDownIntoBuffer(records, *recordCount, buffer, bytes);
        if (result == WAN_RESULT_OK)
            result = converted;
    }
    return result;
}

} // namespace

WAN_C_API DWORD InitDeviceDetection(const WAN_DEV_DETECT_INIT_STRUCT* init)
{
    if (!init)
        return WAN_RESULT_INVALID_PARAMETER;
    if ((init->Version != 2 && init->Version != 3) || init->Size != WAN_DEV_DETECT_INIT_SIZE)
        return WAN_RESULT_INVALID_VERSION;
    if (init->CurrentUser != WAN_DEV_DETECT_CURRENT_USER && init->CurrentUser != WAN_DEV_DETECT_LOCAL_MACHINE)
        return WAN_RESULT_INVALID_VALUE;
    CDeviceManager* manager = CDeviceManager::GetInstance();
    if (!manager)
        return WAN_RESULT_FAILED;
    // A detection call running on another thread stops before the settings change under it.
    manager->Abort(true);
    if (init->Vendor && init->Application)
        CAppSettings::SetVendorAppName(ToAnsi(init->Vendor).c_str(), ToAnsi(init->Application).c_str());
    CAppSettings::SetRegistryRoot(init->CurrentUser == WAN_DEV_DETECT_CURRENT_USER ? HKEY_CURRENT_USER
                                                                                   : HKEY_LOCAL_MACHINE);
    manager->Abort(false);
    return WAN_RESULT_OK;
}

WAN_C_API DWORD DetectDevices(DWORD* newCount, DWORD* removedCount, DWORD* count,
                              WAN_DEVICE_INFO_STRUCT* previous)
{
    const bool compare = count && *count != 0;
    if (compare && !previous)
        return WAN_RESULT_INVALID_PARAMETER;
    CDeviceManager* manager = CDeviceManager::GetInstance();
    if (!manager)
        return WAN_RESULT_FAILED;
    if (!compare)
        return manager->DetectDevices(newCount, removedCount, count, nullptr);

    CDeviceInfoArrayV3 records;
    DWORD result = records.ConvertUp(previous, *count);
    if (result != WAN_RESULT_OK)
        return result;
    result = manager->DetectDevices(newCount, removedCount, count, records.Records());
    // The caller learns which of its records are gone, in its own version.
    const DWORD written = records.WriteFieldsBack();
    return result == WAN_RESULT_OK ? written : result;
}

WAN_C_API DWORD GetDeviceInfo(DWORD* bufferBytes, DWORD* count, WAN_DEVICE_INFO_STRUCT* buffer)
{
    if (!bufferBytes || !count)
        return WAN_RESULT_INVALID_PARAMETER;
    if (*bufferBytes != 0)
    {
        if (!buffer)
            return WAN_RESULT_INVALID_PARAMETER;
        if (*bufferBytes < kRecordHeaderBytes || !IsKnownDeviceInfoHeader(buffer))
            return WAN_RESULT_INVALID_VERSION;
    }
    CDeviceManager* manager = CDeviceManager::GetInstance();
    if (!manager)
        return WAN_RESULT_FAILED;
    return CopyForCaller(
        bufferBytes, buffer, count,
        [&](WAN_DEVICE_INFO_STRUCT* records)
        { return manager->GetDeviceInfo(bufferBytes, count, *bufferBytes ? records : nullptr); });
}

WAN_C_API DWORD FindSupportedDevices(DWORD* bufferBytes, DWORD count, DWORD* supportedCount,
                                     WAN_DEVICE_INFO_STRUCT* buffer)
{
    if (count == 0 || !buffer)
    {
        if (supportedCount)
            *supportedCount = 0;
        return WAN_RESULT_INVALID_VALUE;
    }
    if (!bufferBytes)
        return WAN_RESULT_INVALID_PARAMETER;
    if (*bufferBytes != 0 && (*bufferBytes < kRecordHeaderBytes || !IsKnownDeviceInfoHeader(buffer)))
        return WAN_RESULT_INVALID_VERSION;
    CDeviceManager* manager = CDeviceManager::GetInstance();
    if (!manager)
        return WAN_RESULT_FAILED;
    DWORD records = count;
    return CopyForCaller(
        bufferBytes, buffer, &records,
        [&](WAN_DEVICE_INFO_STRUCT* target)
        { return manager->FindSupportedDevices(bufferBytes, count, supportedCount, target, &records); });
}

WAN_C_API DWORD ProbeDevicesEx(DWORD count, DWORD* foundCount, WAN_DEVICE_INFO_STRUCT* records,
                               WAN_DEV_DETECT_CALLBACK callback, void* context)
{
    if (count == 0)
        return WAN_RESULT_INVALID_VALUE;
    if (!records)
        return WAN_RESULT_INVALID_PARAMETER;
    CDeviceManager* manager = CDeviceManager::GetInstance();
    if (!manager)
        return WAN_RESULT_FAILED;
    // The caller's array is only read: the verdicts go into the device manager's list.
    CDeviceInfoArrayV3 converted;
    const DWORD result = converted.ConvertUp(records, count);
    if (result != WAN_RESULT_OK)
        return result;
    return manager->ProbeDevices(count, foundCount, nullptr, converted.Records(), callback, context);
}

WAN_C_API DWORD ProbeDevices(DWORD count, DWORD* foundCount, WAN_DEVICE_INFO_STRUCT* records)
{
    return ProbeDevicesEx(count, foundCount, records, nullptr, nullptr);
}

WAN_C_API DWORD AbortDeviceDetection(BOOL abort)
{
    CDeviceManager* manager = CDeviceManager::GetInstance();
    if (!manager)
        return WAN_RESULT_FAILED;
    return manager->Abort(abort != FALSE);
}

WAN_C_API DWORD SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT answer)
{
    CDeviceManager* manager = CDeviceManager::GetInstance();
    const DWORD result = manager ? manager->SetSpecialPassword(answer) : WAN_RESULT_FAILED;
    SecureZeroMemory(answer.Password, sizeof(answer.Password));
    return result;
}
