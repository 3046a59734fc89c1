#include <support/pellum/ip_manager.h>

#include <iphlpapi.h>

#include <cstring>
#include <vector>

namespace
{

void CopyAddress(char (&target)[16], const IP_ADDR_STRING& address)
{
    lstrcpynA(target, address.IpAddress.String, sizeof(target));
    if (std::strcmp(target, "0.0.0.0") == 0)
        target[0] = '\0';
}

bool SameText(const char* left, const char* right)
{
    return left && right && *left && lstrcmpiA(left, right) == 0;
}

} // namespace

IP_PARAMS_STRUCT* CIPManager::GetIPParams(const char* name, const char* description)
{
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return nullptr;
    std::vector<BYTE> buffer(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(adapters, &size) != ERROR_SUCCESS)
        return nullptr;
    const IP_ADAPTER_INFO* found = nullptr;
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter && !found; adapter = adapter->Next)
        if (SameText(adapter->AdapterName, name))
            found = adapter;
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter && !found; adapter = adapter->Next)
        if (SameText(adapter->Description, description))
            found = adapter;
    if (!found)
        return nullptr;
    auto* params = new IP_PARAMS_STRUCT{};
    CopyAddress(params->IpAddress, found->IpAddressList);
    lstrcpynA(params->SubnetMask, found->IpAddressList.IpMask.String, sizeof(params->SubnetMask));
    CopyAddress(params->Gateway, found->GatewayList);
    return params;
}

void CIPManager::DestroyIpParams(IP_PARAMS_STRUCT* params)
{
    delete params;
}

CIPManager* GetIpManager()
{
    static CIPManager manager;
    return &manager;
}
