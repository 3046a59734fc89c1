#include "device/sdk/adapter_profile.h"

#include "support/sondrel/diagnostic.h"

namespace
{
constexpr DWORD kAdapterProfileProps = 1;
constexpr DWORD kAdapterConnType = 1;
constexpr DWORD kAdapterPdpTypes = WAN_PROFILE_PDP_IP | WAN_PROFILE_PDP_IPV6 | WAN_PROFILE_PDP_PPP;
} // namespace

bool AcceptAdapterProfile(const CUsrConnProfile* profile, const char* driverName, const char* logCategory)
{
    if (!profile)
    {
        CDiagnostic::Logf(logCategory, "%s::SetUsrConnProfile NULL pointer.", driverName);
        return false;
    }
    if (!profile->m_bValid)
    {
        CDiagnostic::Logf(logCategory, "%s::SetUsrConnProfile profile is not valid.", driverName);
        return false;
    }
    if (profile->m_dwConnType != 0 && profile->m_dwConnType != 1)
    {
        CDiagnostic::Logf(logCategory, "%s::SetUsrConnProfile invalid properties.", driverName);
        return false;
    }
    if (profile->m_bRasEntryValid)
    {
        CDiagnostic::Log(logCategory, "RAS entry not supported.");
        return false;
    }
    if (!profile->m_strEntryName.IsEmpty())
    {
        CDiagnostic::Logf(logCategory, "%s::SetUsrConnProfile RAS entry name not supported.", driverName);
        return false;
    }
    return true;
}

void OfferAdapterProfileOptions(CUsrConnProfile& profile, DWORD supportedSecurity)
{
    profile.m_strEntryName.Empty();
    profile.m_dwProps = kAdapterProfileProps;
    profile.m_dwConnType = kAdapterConnType;
    profile.m_bRasEntryValid = false;
    profile.m_dwSupportedDataCompression = 1;
    profile.m_dwSupportedHeaderCompression = 1;
    profile.m_dwSupportedPdpTypes = kAdapterPdpTypes;
    profile.m_dwSupportedSecurity = supportedSecurity;
}
