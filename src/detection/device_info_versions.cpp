#include "detection/device_info_versions.h"

#include "detection/device_record.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// What each version's record holds.
template <typename RECORD> struct VERSION_LAYOUT;
template <> struct VERSION_LAYOUT<WAN_DEVICE_INFO_STRUCT_V1>
{
    static constexpr DWORD Version = WAN_DEVICE_INFO_VERSION_1;
    static constexpr DWORD Size = WAN_DEVICE_INFO_SIZE_V1;
};
template <> struct VERSION_LAYOUT<WAN_DEVICE_INFO_STRUCT_V2>
{
    static constexpr DWORD Version = WAN_DEVICE_INFO_VERSION_2;
    static constexpr DWORD Size = WAN_DEVICE_INFO_SIZE_V2;
};
template <> struct VERSION_LAYOUT<WAN_DEVICE_INFO_STRUCT>
{
    static constexpr DWORD Version = WAN_DEVICE_INFO_VERSION;
    static constexpr DWORD Size = WAN_DEVICE_INFO_SIZE_V3;
};

template <typename RECORD> constexpr int StringCount()
{
    return static_cast<int>(sizeof(RECORD::Strings) / sizeof(RECORD::Strings[0]));
}
template <typename RECORD> constexpr int FeatureCount()
{
    return static_cast<int>(sizeof(RECORD::Features) / sizeof(RECORD::Features[0]));
}

template <typename RECORD> bool HasHeader(const RECORD& record)
{
    return record.Version == VERSION_LAYOUT<RECORD>::Version && record.Size == VERSION_LAYOUT<RECORD>::Size;
}

template <typename RECORD> void Stamp(RECORD& record)
{
    record.Version = VERSION_LAYOUT<RECORD>::Version;
    record.Size = VERSION_LAYOUT<RECORD>::Size;
}

// The fields that every version has, strings and links aside.
template <typename TARGET, typename SOURCE> void CopyFields(TARGET& target, const SOURCE& source)
{
    target.Interface = source.Interface;
    target.Origin = source.Origin;
    target.RequiresProbe = source.RequiresProbe;
    target.Probed = source.Probed;
    target.Supported = source.Supported;
    target.NotPresent = source.NotPresent;
    target.DeviceClass = source.DeviceClass;
    constexpr int features = std::min(FeatureCount<TARGET>(), FeatureCount<SOURCE>());
    std::copy_n(source.Features, features, target.Features);
}

// The same link in the target array: by position, and null for a link outside the source array.
template <typename TARGET, typename SOURCE>
TARGET* MapLink(const SOURCE* link, const SOURCE* sources, DWORD count, TARGET* targets)
{
    if (!link || link < sources || link >= sources + count)
        return nullptr;
    return targets + (link - sources);
}

template <typename TARGET, typename SOURCE> void MapLinks(const SOURCE* sources, DWORD count, TARGET* targets)
{
    for (DWORD index = 0; index < count; ++index)
    {
        targets[index].MainDevice = MapLink(sources[index].MainDevice, sources, count, targets);
        targets[index].SecondaryPortDevice =
            MapLink(sources[index].SecondaryPortDevice, sources, count, targets);
    }
}

// The strings of a record as a full version-3 set, those the version lacks being null.
template <typename RECORD> void AllStrings(const RECORD& record, const wchar_t* (&strings)[WAN_DEV_STR_COUNT])
{
    std::fill(std::begin(strings), std::end(strings), nullptr);
    std::copy_n(record.Strings, StringCount<RECORD>(), strings);
}

// Up: the target records followed by all their strings in one block.
template <typename SOURCE>
DWORD ConvertUpFrom(const SOURCE* sources, DWORD count, std::unique_ptr<BYTE[]>& block,
                    WAN_DEVICE_INFO_STRUCT*& targets)
{
    DWORD poolBytes = 0;
    for (DWORD index = 0; index < count; ++index)
    {
        // Every record is read by its version's layout, so every record must carry it.
        if (!HasHeader(sources[index]))
            return WAN_RESULT_INVALID_VERSION;
        const wchar_t* strings[WAN_DEV_STR_COUNT];
        AllStrings(sources[index], strings);
        poolBytes += DeviceStringsBytes(strings);
    }
    const size_t recordBytes = size_t(count) * sizeof(WAN_DEVICE_INFO_STRUCT);
    block.reset(new (std::nothrow) BYTE[recordBytes + poolBytes]());
    if (!block)
        return WAN_RESULT_FAILED;
    targets = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(block.get());
    BYTE* pool = block.get() + recordBytes;
    for (DWORD index = 0; index < count; ++index)
    {
        WAN_DEVICE_INFO_STRUCT& target = targets[index];
        Stamp(target);
        CopyFields(target, sources[index]);
        const wchar_t* strings[WAN_DEV_STR_COUNT];
        AllStrings(sources[index], strings);
        DWORD used = 0;
        LayDeviceStrings(strings, pool, poolBytes, DEVICE_STRING_ORDER::Descending, nullptr, target.Strings,
                         used);
        target.Pool = used ? pool : nullptr;
        target.PoolSize = used;
        pool += used;
        poolBytes -= used;
    }
    MapLinks(sources, count, targets);
    return WAN_RESULT_OK;
}

template <typename TARGET>
DWORD ConvertDownTo(const WAN_DEVICE_INFO_STRUCT* sources, DWORD count, TARGET* targets, DWORD bufferBytes)
{
    if (!HasHeader(targets[0]))
        return WAN_RESULT_INVALID_VERSION;
    std::memset(targets, 0, bufferBytes);
    const size_t recordBytes = size_t(count) * sizeof(TARGET);
    if (recordBytes > bufferBytes)
        return WAN_RESULT_FAILED;
    BYTE* pool = reinterpret_cast<BYTE*>(targets) + recordBytes;
    DWORD poolBytes = static_cast<DWORD>(bufferBytes - recordBytes);
    DWORD result = WAN_RESULT_OK;
    for (DWORD index = 0; index < count; ++index)
    {
        TARGET& target = targets[index];
        Stamp(target);
        CopyFields(target, sources[index]);
        const wchar_t* strings[WAN_DEV_STR_COUNT] = {};
        std::copy_n(sources[index].Strings, StringCount<TARGET>(), strings);
        wchar_t* laid[WAN_DEV_STR_COUNT] = {};
        DWORD used = 0;
        if (LayDeviceStrings(strings, pool, poolBytes, DEVICE_STRING_ORDER::Descending, nullptr, laid,
                             used) != DEVICE_COPY_RESULT::Done)
        {
            result = WAN_RESULT_BUFFER_TOO_SMALL;
            continue;
        }
        std::copy_n(laid, StringCount<TARGET>(), target.Strings);
        target.Pool = used ? pool : nullptr;
        target.PoolSize = used;
        pool += used;
        poolBytes -= used;
    }
    MapLinks(sources, count, targets);
    return result;
}

template <typename TARGET>
DWORD WriteFields(const WAN_DEVICE_INFO_STRUCT* sources, DWORD count, TARGET* targets)
{
    if (!HasHeader(targets[0]))
        return WAN_RESULT_INVALID_VERSION;
    for (DWORD index = 0; index < count; ++index)
        CopyFields(targets[index], sources[index]);
    return WAN_RESULT_OK;
}

} // namespace

bool IsKnownDeviceInfoHeader(const WAN_DEVICE_INFO_STRUCT* record)
{
    if (!record)
        return false;
    switch (record->Version)
    {
    case WAN_DEVICE_INFO_VERSION_1:
        return record->Size == WAN_DEVICE_INFO_SIZE_V1;
    case WAN_DEVICE_INFO_VERSION_2:
        return record->Size == WAN_DEVICE_INFO_SIZE_V2;
    case WAN_DEVICE_INFO_VERSION:
        return record->Size == WAN_DEVICE_INFO_SIZE_V3;
    default:
        return false;
    }
}

DWORD CDeviceInfoArrayV3::ConvertUp(WAN_DEVICE_INFO_STRUCT* callerArray, DWORD count)
{
    if (!callerArray)
        return WAN_RESULT_INVALID_PARAMETER;
    m_pCallerArray = callerArray;
    m_dwCount = count;
    m_dwCallerVersion = callerArray->Version;
    switch (m_dwCallerVersion)
    {
    case WAN_DEVICE_INFO_VERSION_1:
        return ConvertUpFrom(reinterpret_cast<const WAN_DEVICE_INFO_STRUCT_V1*>(callerArray), count, m_pBlock,
                             m_pRecords);
    case WAN_DEVICE_INFO_VERSION_2:
        return ConvertUpFrom(reinterpret_cast<const WAN_DEVICE_INFO_STRUCT_V2*>(callerArray), count, m_pBlock,
                             m_pRecords);
    case WAN_DEVICE_INFO_VERSION:
        if (!HasHeader(*callerArray))
            return WAN_RESULT_INVALID_VERSION;
        m_pRecords = callerArray;
        return WAN_RESULT_OK;
    default:
        return WAN_RESULT_INVALID_VERSION;
    }
}

DWORD CDeviceInfoArrayV3::WriteFieldsBack() const
{
    switch (m_dwCallerVersion)
    {
    case WAN_DEVICE_INFO_VERSION_1:
        return WriteFields(m_pRecords, m_dwCount,
                           reinterpret_cast<WAN_DEVICE_INFO_STRUCT_V1*>(m_pCallerArray));
    case WAN_DEVICE_INFO_VERSION_2:
        return WriteFields(m_pRecords, m_dwCount,
                           reinterpret_cast<WAN_DEVICE_INFO_STRUCT_V2*>(m_pCallerArray));
    default:
        return WAN_RESULT_OK; // the caller's own array was worked on
    }
}

DWORD ConvertDownIntoBuffer(const WAN_DEVICE_INFO_STRUCT* records, DWORD count,
                            WAN_DEVICE_INFO_STRUCT* buffer, DWORD bufferBytes)
{
    if (!records || !buffer)
        return WAN_RESULT_INVALID_PARAMETER;
    switch (buffer->Version)
    {
    case WAN_DEVICE_INFO_VERSION_1:
        return ConvertDownTo(records, count, reinterpret_cast<WAN_DEVICE_INFO_STRUCT_V1*>(buffer),
                             bufferBytes);
    case WAN_DEVICE_INFO_VERSION_2:
        return ConvertDownTo(records, count, reinterpret_cast<WAN_DEVICE_INFO_STRUCT_V2*>(buffer),
                             bufferBytes);
    default:
        return WAN_RESULT_INVALID_VERSION;
    }
}
