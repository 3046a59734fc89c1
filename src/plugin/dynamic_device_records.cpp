// The operations that exchange records with the plug-in: operator scans, connection profiles, the
// triplet and the snapshot records. Texts come back in a block the device allocated; each is read
// only where it lies wholly inside that block, and every block and record is freed after the call.
#include "plugin/dynamic_device_calls.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace dynamic_device;

namespace
{

// First block sizes of the records that carry texts.
constexpr DWORD kProfileBlockBytes = 600;
constexpr DWORD kHardwareBlockBytes = 400;
constexpr DWORD kAccessBlockBytes = 400;
constexpr DWORD kCarrierBlockBytes = 100;
constexpr DWORD kConnStatusBlockBytes = 100;
constexpr DWORD kOperatorBlockBytes = 1000;
// Room after the triplet's input for the two answers and their terminators (Kc 16, SRES 8 digits).
constexpr DWORD kTripletOutputBytes = 27;

template <typename RECORD> RECORD NewRecord()
{
    RECORD record{};
    record.Header = {DD_RECORD_VERSION, sizeof(RECORD)};
    return record;
}

// The twenty texts of a profile, in the order in which they lie in the block.
struct PROFILE_TEXT
{
    char* DD_CONN_PROFILE_STRUCT::*pRecord;
    CString CUsrConnProfile::*pProfile;
};

constexpr PROFILE_TEXT kProfileTexts[] = {
    {&DD_CONN_PROFILE_STRUCT::pszDialNumber, &CUsrConnProfile::m_strDialNumber},
    {&DD_CONN_PROFILE_STRUCT::pszPhonebook, &CUsrConnProfile::m_strPhonebook},
    {&DD_CONN_PROFILE_STRUCT::pszUserName, &CUsrConnProfile::m_strUserName},
    {&DD_CONN_PROFILE_STRUCT::pszPassword, &CUsrConnProfile::m_strPassword},
    {&DD_CONN_PROFILE_STRUCT::pszIpAddress, &CUsrConnProfile::m_strIpAddress},
    {&DD_CONN_PROFILE_STRUCT::pszDns1, &CUsrConnProfile::m_strDns1},
    {&DD_CONN_PROFILE_STRUCT::pszDns2, &CUsrConnProfile::m_strDns2},
    {&DD_CONN_PROFILE_STRUCT::pszWins1, &CUsrConnProfile::m_strWins1},
    {&DD_CONN_PROFILE_STRUCT::pszWins2, &CUsrConnProfile::m_strWins2},
    {&DD_CONN_PROFILE_STRUCT::pszApn, &CUsrConnProfile::m_strApn},
    {&DD_CONN_PROFILE_STRUCT::pszMipNai, &CUsrConnProfile::m_strMipNai},
    {&DD_CONN_PROFILE_STRUCT::pszMipHomeAddr, &CUsrConnProfile::m_strMipHomeAddr},
    {&DD_CONN_PROFILE_STRUCT::pszMipPrimaryHa, &CUsrConnProfile::m_strMipPrimaryHa},
    {&DD_CONN_PROFILE_STRUCT::pszMipSecondaryHa, &CUsrConnProfile::m_strMipSecondaryHa},
    {&DD_CONN_PROFILE_STRUCT::pszMipMnAaaSpi, &CUsrConnProfile::m_strMipMnAaaSpi},
    {&DD_CONN_PROFILE_STRUCT::pszMipMnHaSpi, &CUsrConnProfile::m_strMipMnHaSpi},
    {&DD_CONN_PROFILE_STRUCT::pszMipMnAaaSecret, &CUsrConnProfile::m_strMipMnAaaSecret},
    {&DD_CONN_PROFILE_STRUCT::pszMipMnHaSecret, &CUsrConnProfile::m_strMipMnHaSecret},
    {&DD_CONN_PROFILE_STRUCT::pszQos, &CUsrConnProfile::m_strQos},
    {&DD_CONN_PROFILE_STRUCT::pszGprsAuth, &CUsrConnProfile::m_strGprsAuth},
};
static_assert(std::size(kProfileTexts) == 20, "a profile carries twenty texts");

// Lays texts one after another into a block, each with its terminator, and points at each.
class CBlockWriter
{
public:
    explicit CBlockWriter(DD_BLOCK& block) : m_block(block) {}
    char* Put(const CString& text)
    {
        char* start = m_block.pData.get() + m_nUsed;
        std::memcpy(start, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
        m_nUsed += static_cast<DWORD>(text.GetLength()) + 1;
        return start;
    }

private:
    DD_BLOCK& m_block;
    DWORD m_nUsed = 0;
};

// Reads several texts; false as soon as one lies outside the block.
class CBlockReader
{
public:
    CBlockReader(const DD_BLOCK& block, const char* name) : m_block(block), m_pszName(name) {}
    CBlockReader& operator()(const char* text, CString& out)
    {
        if (m_bValid && !ReadBlockText(m_block, text, out))
        {
            DynamicDeviceLogf("%s returned a text outside its block", m_pszName);
            m_bValid = false;
        }
        return *this;
    }
    bool IsValid() const { return m_bValid; }

private:
    const DD_BLOCK& m_block;
    const char* m_pszName;
    bool m_bValid = true;
};

} // namespace

bool dynamic_device::ReadBlockText(const DD_BLOCK& block, const char* text, CString& out)
{
    if (!text)
    {
        out.Empty();
        return true;
    }
    const char* begin = block.pData.get();
    if (!begin || text < begin || text >= begin + block.dwBytes)
        return false;
    const std::size_t room = static_cast<std::size_t>(begin + block.dwBytes - text);
    const void* end = std::memchr(text, 0, room);
    if (!end)
        return false;
    out = CString(text, static_cast<int>(static_cast<const char*>(end) - text));
    return true;
}

// --- operators
// ----------------------------------------------------------------------------------------------

bool CDynamicDevice::QueryAvailableOperators(COperatorInfoArray& operators)
{
    operators.RemoveAll();
    const std::optional<DWORD> scan = WAN_DD_CALL(CallEntry, QueryAvailableOperators);
    if (!scan)
        return false;
    if (*scan != WAN_RESULT_OK)
    {
        DynamicDeviceLogf("QueryAvailableOperators failed: %d", *scan);
        return false;
    }
    auto list = NewRecord<DD_OPERATOR_LIST_STRUCT>();
    DD_BLOCK block;
    std::optional<DWORD> last;
    const bool ok = CallWithBlock("GetAvailableOperators", list, block, kOperatorBlockBytes,
                                  [&](DD_OPERATOR_LIST_STRUCT* record)
                                  {
                                      last = WAN_DD_CALL(CallEntry, GetAvailableOperators, record);
                                      return last;
                                  });
    if (!ok)
    {
        if (last)
            DynamicDeviceLogf("QueryAvailableOperators failed: %d", *last);
        return false;
    }
    // The count is the plug-in's word; the entries must fit the block they are said to be in.
    if (list.dwCount > block.dwBytes / sizeof(DD_OPERATOR_ENTRY))
    {
        DynamicDeviceLogf("GetAvailableOperators returned %d operators in a block of %d bytes", list.dwCount,
                          block.dwBytes);
        return false;
    }
    const auto* entries = reinterpret_cast<const DD_OPERATOR_ENTRY*>(block.pData.get());
    COperatorInfoArray found;
    CBlockReader read(block, "GetAvailableOperators");
    for (DWORD i = list.dwCount; i-- > 0;)
    {
        const DD_OPERATOR_ENTRY& entry = entries[i];
        OPERATOR_INFO_STRUCT info{};
        CString status;
        read(entry.pszLongName, info.strLongName)(entry.pszShortName, info.strShortName)(entry.pszStatus,
                                                                                         status);
        if (!read.IsValid())
            return false;
        info.nStatus = static_cast<DWORD>(std::strtoul(status.GetString(), nullptr, 10));
        info.dwOperatorId = entry.dwOperatorId;
        info.AcT = static_cast<OP_INFO_ACT_ENUM>(entry.dwAct);
        found.Add(info);
    }
    for (INT_PTR i = 0; i < found.GetSize(); ++i)
        operators.Add(found[i]);
    return true;
}

// --- connection profiles
// --------------------------------------------------------------------------------------

bool CDynamicDevice::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (!profile)
        return false;
    auto record = NewRecord<DD_CONN_PROFILE_STRUCT>();
    DWORD blockBytes = 0;
    for (const PROFILE_TEXT& text : kProfileTexts)
        blockBytes += static_cast<DWORD>((profile->*text.pProfile).GetLength()) + 1;
    DD_BLOCK block;
    if (!block.Allocate(blockBytes))
        return false;
    record.dwBlockBytes = blockBytes;
    record.pBlock = block.pData.get();
    CBlockWriter writer(block);
    for (const PROFILE_TEXT& text : kProfileTexts)
        record.*text.pRecord = writer.Put(profile->*text.pProfile);
    record.bValid = profile->m_bValid;
    record.dwServiceType = profile->m_dwServiceType;
    record.dwProfile = static_cast<DWORD>(profile->m_nProfile);
    record.bMipReverseTunneling = profile->m_bMipReverseTunneling;
    record.bMipNaiFlags = LOBYTE(profile->m_dwMipNaiFlags);
    record.bMipMnAaaSpiFlags = LOBYTE(profile->m_dwMipMnAaaSpiFlags);
    record.bMipMnHaSpiFlags = LOBYTE(profile->m_dwMipMnHaSpiFlags);
    record.bMipMnAaaSecretFlags = LOBYTE(profile->m_dwMipMnAaaSecretFlags);
    record.bMipMnHaSecretFlags = LOBYTE(profile->m_dwMipMnHaSecretFlags);
    record.dwBearerServiceType =
        static_cast<DWORD>(std::strtoul(profile->m_strBearerServiceType.GetString(), nullptr, 10));
    return WAN_DD_CALL(CallBool, SetConnProfile, &record);
}

bool CDynamicDevice::GetUSrConnProfile(int index, CUsrConnProfile& profile)
{
    auto record = NewRecord<DD_CONN_PROFILE_STRUCT>();
    DD_BLOCK block;
    if (!CallWithBlock("GetConnProfile", record, block, kProfileBlockBytes,
                       [&](DD_CONN_PROFILE_STRUCT* r)
                       { return WAN_DD_CALL(CallEntry, GetConnProfile, index, r); }))
        return false;
    // All texts are read before any reaches the profile, so a malformed record leaves it untouched.
    CString texts[std::size(kProfileTexts)];
    CBlockReader read(block, "GetConnProfile");
    for (std::size_t i = 0; i < std::size(kProfileTexts); ++i)
        read(record.*kProfileTexts[i].pRecord, texts[i]);
    if (!read.IsValid())
        return false;
    for (std::size_t i = 0; i < std::size(kProfileTexts); ++i)
        profile.*kProfileTexts[i].pProfile = texts[i];
    profile.m_bValid = record.bValid != 0;
    profile.m_dwServiceType = record.dwServiceType;
    profile.m_nProfile = static_cast<int>(record.dwProfile);
    profile.m_bMipReverseTunneling = record.bMipReverseTunneling != 0;
    profile.m_dwMipNaiFlags = record.bMipNaiFlags;
    profile.m_dwMipMnAaaSpiFlags = record.bMipMnAaaSpiFlags;
    profile.m_dwMipMnHaSpiFlags = record.bMipMnHaSpiFlags;
    profile.m_dwMipMnAaaSecretFlags = record.bMipMnAaaSecretFlags;
    profile.m_dwMipMnHaSecretFlags = record.bMipMnHaSecretFlags;
    return true;
}

// --- the triplet
// -----------------------------------------------------------------------------------------------

bool CDynamicDevice::GetTriplet(GSM_TRIPLET* triplet)
{
    if (!triplet)
        return false;
    DD_TRIPLET_STRUCT record{};
    const CString input(triplet->pszRand);
    DD_BLOCK block;
    if (!block.Allocate(static_cast<DWORD>(input.GetLength()) + kTripletOutputBytes))
        return false;
    record.dwBlockBytes = block.dwBytes;
    record.pBlock = block.pData.get();
    record.dwCardKind = triplet->dwCardKind;
    record.dwStatus = triplet->dwStatus;
    record.pszRand = CBlockWriter(block).Put(input);
    if (!WAN_DD_CALL(CallBool, GetTriplet, &record))
        return false;
    CString kc, sres;
    CBlockReader read(block, "GetTriplet");
    if (!read(record.pszKc, kc)(record.pszSres, sres).IsValid())
        return false;
    triplet->dwCardKind = record.dwCardKind;
    triplet->dwStatus = record.dwStatus;
    // The caller owns and frees these.
    triplet->pszKc = ::_strdup(kc.GetString());
    triplet->pszSres = ::_strdup(sres.GetString());
    return true;
}

// --- snapshot records
// --------------------------------------------------------------------------------------------

bool CDynamicDevice::SetDeviceRegInfo(DEV_REG_INFO_STRUCT* info)
{
    if (!info)
        return false;
    auto record = NewRecord<DD_REG_INFO_STRUCT>();
    DD_BLOCK block;
    if (!block.Allocate(static_cast<DWORD>(info->strDeviceInstanceId.GetLength() +
                                           info->strDriverKey.GetLength() + info->strDeviceName.GetLength()) +
                        3))
        return false;
    record.dwBlockBytes = block.dwBytes;
    record.pBlock = block.pData.get();
    CBlockWriter writer(block);
    record.pszDeviceInstanceId = writer.Put(info->strDeviceInstanceId);
    record.pszDriverKey = writer.Put(info->strDriverKey);
    record.pszDeviceName = writer.Put(info->strDeviceName);
    return WAN_DD_CALL(CallBool, SetDeviceRegInfo, &record);
}

bool CDynamicDevice::GetHardwareInfo(DEV_HW_INFO_STRUCT* info)
{
    if (!info)
        return true;
    auto record = NewRecord<DD_HW_INFO_STRUCT>();
    DD_BLOCK block;
    if (!CallWithBlock("GetHardwareInfo", record, block, kHardwareBlockBytes,
                       [&](DD_HW_INFO_STRUCT* r) { return WAN_DD_CALL(CallEntry, GetHardwareInfo, r); }))
        return false;
    DEV_HW_INFO_STRUCT out;
    CBlockReader read(block, "GetHardwareInfo");
    read(record.pszComPort, out.strComPort)(record.pszFwVersion, out.strFwVersion)(record.pszHwVersion,
                                                                                   out.strHwVersion);
    read(record.pszSerialNumber, out.strSerialNumber)(record.pszManufacturer, out.strManufacturer);
    read(record.pszModemIdentify, out.strModemIdentify)(record.pszRevisionNumberIdentity,
                                                        out.strRevisionNumberIdentity);
    read(record.pszRevisionBuildDate, out.strRevisionBuildDate)(record.pszImei, out.strImei);
    if (!read.IsValid())
        return false;
    out.dwBaudRate = record.dwBaudRate;
    out.cParity = static_cast<char>(record.cParity);
    out.byDataBits = record.byDataBits;
    out.dwStopBits = record.dwStopBits;
    *info = out;
    return true;
}

bool CDynamicDevice::GetNetAccessInfo(DEV_ACCESS_INFO_STRUCT* info)
{
    if (!info)
        return false;
    auto record = NewRecord<DD_ACCESS_INFO_STRUCT>();
    DD_BLOCK block;
    if (!CallWithBlock("GetNetAccessInfo", record, block, kAccessBlockBytes,
                       [&](DD_ACCESS_INFO_STRUCT* r) { return WAN_DD_CALL(CallEntry, GetNetAccessInfo, r); }))
        return false;
    DEV_ACCESS_INFO_STRUCT out;
    CBlockReader read(block, "GetNetAccessInfo");
    read(record.pszAccessText, out.strAccessText)(record.pszImsi, out.strImsi)(record.pszSubNumber,
                                                                               out.strSubNumber);
    read(record.pszMsid, out.strMsid)(record.pszIccId, out.strIccId)(record.pszSmsCenterAddr,
                                                                     out.strSmsCenterAddr);
    read(record.pszSmsEmailRelay, out.strSmsEmailRelay);
    if (!read.IsValid())
        return false;
    out.dwHomeNetwork = record.dwHomeNetwork;
    out.dwNumProfiles = record.dwNumProfiles;
    out.dwActiveProfile = record.dwActiveProfile;
    out.dwNumNams = record.dwNumNams;
    out.dwActiveNam = record.dwActiveNam;
    *info = out;
    return true;
}

bool CDynamicDevice::GetNetworkInfo(DEV_NET_INFO_STRUCT* info)
{
    if (!info)
        return false;
    auto record = NewRecord<DD_NET_INFO_STRUCT>();
    if (!CallRecord("GetNetworkInfo", record,
                    [&](DD_NET_INFO_STRUCT* r) { return WAN_DD_CALL(CallEntry, GetNetworkInfo, r); }))
        return false;
    *info = {record.dwServiceType,     record.nRssiDbm,    record.dwSignalPercent, record.bPlmnModeFlag,
             record.bOprSelectionMode, record.dwRegStatus, record.dwGprsRegStatus};
    return true;
}

bool CDynamicDevice::GetCarrierInfo(DEV_CARRIER_INFO_STRUCT* info)
{
    if (!info)
        return false;
    auto record = NewRecord<DD_CARRIER_INFO_STRUCT>();
    DD_BLOCK block;
    if (!CallWithBlock("GetCarrierInfo", record, block, kCarrierBlockBytes,
                       [&](DD_CARRIER_INFO_STRUCT* r) { return WAN_DD_CALL(CallEntry, GetCarrierInfo, r); }))
        return false;
    CString carrier, operatorId;
    if (!CBlockReader(block, "GetCarrierInfo")(record.pszCarrier, carrier)(record.pszNwkOprId, operatorId)
             .IsValid())
        return false;
    info->strCarrier = carrier;
    info->strNwkOprId = operatorId;
    info->dwLac = record.dwLac;
    info->dwCellId = record.dwCellId;
    return true;
}

bool CDynamicDevice::GetConnectionStatus(DEV_CONN_STATUS_STRUCT* status)
{
    if (!status)
        return false;
    auto record = NewRecord<DD_CONN_STATUS_STRUCT>();
    DD_BLOCK block;
    if (!CallWithBlock("GetConnectionStatus", record, block, kConnStatusBlockBytes,
                       [&](DD_CONN_STATUS_STRUCT* r)
                       { return WAN_DD_CALL(CallEntry, GetConnectionStatus, r); }))
        return false;
    CString name, description;
    if (!CBlockReader(block, "GetConnectionStatus")(record.pszAdapterName, name)(record.pszAdapterDescription,
                                                                                 description)
             .IsValid())
        return false;
    status->strAdapterName = name;
    status->strAdapterDescription = description;
    status->dwIpAddress = record.dwIpAddress;
    status->dwGatewayAddress = record.dwGatewayAddress;
    status->dwBytesSent = record.dwBytesSent;
    status->dwBytesReceived = record.dwBytesReceived;
    status->dwBps = record.dwBps;
    status->nRasMsgId = record.dwRasMsgId;
    return true;
}

// The power-API flag is not carried: a plug-in switches power itself.
bool CDynamicDevice::GetDevStatus(DEV_STATUS_STRUCT* status)
{
    if (!status)
        return false;
    auto record = NewRecord<DD_DEV_STATUS_STRUCT>();
    if (!CallRecord("GetDevStatus", record,
                    [&](DD_DEV_STATUS_STRUCT* r) { return WAN_DD_CALL(CallEntry, GetDevStatus, r); }))
        return false;
    status->dwSupportedPowerLevel = record.dwSupportedPowerLevel;
    status->dwPowerLevel = record.dwPowerLevel;
    status->bPinState = record.bPinState;
    status->dwBatteryLevel = record.dwBatteryLevel;
    status->dwPortError = record.dwPortError;
    return true;
}
