// A stand-in IP Helper: the adapter list of a PC whose only network adapters are the ones that cards
// plug while their calls are up. It keeps its own list under a lock, since the card libraries plug from
// their threads while the library reads from its own, and lays each adapter out as the platform's
// record, chained in the caller's buffer as the system's own call chains them.
#include "stand_in/slim_lock.h"
#include "ip_rig.h"

#include <iphlpapi.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr DWORD kNotScripted = 0xFFFFFFFF;
constexpr char kNoAddress[] = "0.0.0.0";
constexpr char kMask[] = "255.255.255.0";
constexpr UINT kEthernet = 6; // MIB_IF_TYPE_ETHERNET

struct ADAPTER
{
    std::string strDescription;
    std::string strAddress;
    std::string strGateway;
    DWORD dwIndex = 0;
};

struct STATE
{
    rig::CSlimLock Lock;
    std::vector<ADAPTER> Adapters;
    bool bWithholdAddress = false;
    bool bWithholdGateway = false;
    DWORD dwResult = kNotScripted;
    DWORD dwCalls = 0;
    DWORD dwNextIndex = 1;
};

STATE& State()
{
    static STATE* s = new STATE; // never destroyed: a card's thread may plug while the process ends
    return *s;
}

std::string Granted(const char* text, bool withheld)
{
    return withheld || !text || !*text ? kNoAddress : text;
}

template <size_t N> void Copy(char (&target)[N], const std::string& text)
{
    std::strncpy(target, text.c_str(), N - 1);
    target[N - 1] = '\0';
}

void Fill(IP_ADAPTER_INFO& record, const ADAPTER& adapter, DWORD index)
{
    std::memset(&record, 0, sizeof(record));
    // The name is the adapter's setup key, a GUID on a real PC; unique is all that its readers need.
    std::string name = "{5A1E0000-0000-0000-0000-00000000000" + std::to_string(adapter.dwIndex % 10) + "}";
    Copy(record.AdapterName, name);
    Copy(record.Description, adapter.strDescription);
    record.AddressLength = 6;
    const BYTE mac[6] = {0x00, 0xA0, 0xD5, 0x00, 0x00, static_cast<BYTE>(adapter.dwIndex)};
    std::memcpy(record.Address, mac, sizeof(mac));
    record.Index = index;
    record.Type = kEthernet;
    record.DhcpEnabled = TRUE;
    Copy(record.IpAddressList.IpAddress.String, adapter.strAddress);
    Copy(record.IpAddressList.IpMask.String, adapter.strAddress == kNoAddress ? kNoAddress : kMask);
    Copy(record.GatewayList.IpAddress.String, adapter.strGateway);
    Copy(record.GatewayList.IpMask.String, kNoAddress);
    Copy(record.DhcpServer.IpAddress.String, adapter.strGateway);
    Copy(record.PrimaryWinsServer.IpAddress.String, kNoAddress);
    Copy(record.SecondaryWinsServer.IpAddress.String, kNoAddress);
}

} // namespace

extern "C"
{
    // Too small a buffer (or none) gets ERROR_BUFFER_OVERFLOW with the size needed; an empty list
    // ERROR_NO_DATA, as the system answers on a PC without adapters.
    DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO adapters, PULONG size)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        ++s.dwCalls;
        if (!size)
            return ERROR_INVALID_PARAMETER;
        if (s.Adapters.empty())
            return ERROR_NO_DATA;
        const ULONG needed = static_cast<ULONG>(s.Adapters.size() * sizeof(IP_ADAPTER_INFO));
        if (!adapters || *size < needed)
        {
            *size = needed;
            return ERROR_BUFFER_OVERFLOW;
        }
        if (s.dwResult != kNotScripted)
            return s.dwResult;
        for (size_t i = 0; i < s.Adapters.size(); ++i)
        {
            Fill(adapters[i], s.Adapters[i], static_cast<DWORD>(i + 1));
            adapters[i].Next = i + 1 < s.Adapters.size() ? &adapters[i + 1] : nullptr;
        }
        return NO_ERROR;
    }

    void __cdecl IpRigReset()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Adapters.clear();
        s.bWithholdAddress = false;
        s.bWithholdGateway = false;
        s.dwResult = kNotScripted;
        s.dwCalls = 0;
    }

    void __cdecl IpRigPlugAdapter(const char* description, const char* address, const char* gateway)
    {
        if (!description)
            return;
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        ADAPTER adapter{description, Granted(address, s.bWithholdAddress),
                        Granted(gateway, s.bWithholdGateway), s.dwNextIndex++};
        for (ADAPTER& listed : s.Adapters)
        {
            if (listed.strDescription == adapter.strDescription)
            {
                listed = adapter;
                return;
            }
        }
        s.Adapters.push_back(adapter);
    }

    void __cdecl IpRigUnplugAdapter(const char* description)
    {
        if (!description)
            return;
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        std::erase_if(s.Adapters,
                      [&](const ADAPTER& listed) { return listed.strDescription == description; });
    }

    void __cdecl IpRigWithhold(BOOL address, BOOL gateway)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.bWithholdAddress = address != FALSE;
        s.bWithholdGateway = gateway != FALSE;
    }

    void __cdecl IpRigSetResult(DWORD code)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.dwResult = code;
    }

    DWORD __cdecl IpRigCallCount()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.dwCalls;
    }

    BOOL __cdecl IpRigIsListed(const char* descriptionPart)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        for (const ADAPTER& listed : s.Adapters)
            if (descriptionPart && listed.strDescription.find(descriptionPart) != std::string::npos)
                return TRUE;
        return FALSE;
    }
}
