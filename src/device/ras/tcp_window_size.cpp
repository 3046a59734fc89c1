#include "device/ras/tcp_window_size.h"

#include "platform/handles.h"
#include "platform/library.h"
#include "platform/string_convert.h"
#include "support/pellum/os_version.h"

#include <cstring>
#include <iterator>
#include <string>

namespace
{

// From this system version on, Windows tunes the receive window itself and ignores the value.
constexpr int kFirstSelfTuningOsVersion = 9;

constexpr char kInterfacesKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
constexpr char kTcpWindowSizeValue[] = "TcpWindowSize";

constexpr wchar_t kNdisDevice[] = L"\\\\.\\NDIS";
constexpr DWORD IOCTL_NDIS_DO_PNP_OPERATION = 0x170008;
constexpr DWORD kNdisLayer = 1;      // the operation is for NDIS itself
constexpr DWORD kPnpReconfigure = 3; // reconfigure a binding
constexpr wchar_t kDevicePrefix[] = L"\\Device\\";
constexpr wchar_t kTcpipComponent[] = L"Tcpip";
// The reconfiguration block that NDIS passes on to TCP/IP for an adapter.
constexpr DWORD kTcpipReconfiguration[] = {2, 0, 16384};

// The head of the block: the operation, where its reconfiguration buffer is, and where each of the three
// component names is; the names and the buffer follow it.
struct NDIS_PNP_STRING
{
    USHORT nLength;        // in bytes, without the terminator
    USHORT nMaximumLength; // nLength and the terminator
    DWORD nOffset;         // from the start of the block
};

struct NDIS_PNP_HEADER
{
    DWORD dwLayer;
    DWORD dwOperation;
    DWORD dwReconfigOffset;
    DWORD dwReconfigSize;
    NDIS_PNP_STRING lowerComponent;
    NDIS_PNP_STRING upperComponent;
    NDIS_PNP_STRING bindList;
};
static_assert(sizeof(NDIS_PNP_HEADER) == 40, "the names start at offset 40");

using RTL_INIT_UNICODE_STRING = VOID(WINAPI*)(PUNICODE_STRING target, PCWSTR source);
using RTL_FREE_UNICODE_STRING = VOID(WINAPI*)(PUNICODE_STRING target);

// ntdll's string helpers; only the initialiser is called, since our strings own no heap memory, but a
// system without both is not one this reconfiguration was made for.
struct CRtlStrings
{
    RTL_INIT_UNICODE_STRING m_RtlInitUnicodeString = nullptr;
    RTL_FREE_UNICODE_STRING m_RtlFreeUnicodeString = nullptr;
};

constexpr LIBRARY_ENTRY<CRtlStrings> kRtlEntries[] = {
    WAN_LIBRARY_ENTRY(CRtlStrings, RtlInitUnicodeString),
    WAN_LIBRARY_ENTRY(CRtlStrings, RtlFreeUnicodeString),
};

bool SystemTunesWindow()
{
    return OpSysVersion >= kFirstSelfTuningOsVersion;
}

void PlaceString(std::vector<BYTE>& block, size_t& offset, const UNICODE_STRING& text,
                 NDIS_PNP_STRING& descriptor)
{
    descriptor.nLength = text.Length;
    descriptor.nMaximumLength = static_cast<USHORT>(text.Length + sizeof(WCHAR));
    descriptor.nOffset = static_cast<DWORD>(offset);
    if (text.Length && text.Buffer)
        std::memcpy(block.data() + offset, text.Buffer, text.Length);
    offset += descriptor.nMaximumLength; // the terminator is the block's zero
}

} // namespace

std::vector<BYTE> CTcpWindowSize::BuildPnpBlock(DWORD layer, DWORD operation, const UNICODE_STRING& lower,
                                                const UNICODE_STRING& upper, const UNICODE_STRING& bindList,
                                                const BYTE* reconfigBuffer, DWORD reconfigSize)
{
    const size_t total = sizeof(NDIS_PNP_HEADER) + lower.Length + upper.Length + bindList.Length +
                         3 * sizeof(WCHAR) + reconfigSize;
    std::vector<BYTE> block(total, 0);
    NDIS_PNP_HEADER header = {};
    header.dwLayer = layer;
    header.dwOperation = operation;
    size_t offset = sizeof(NDIS_PNP_HEADER);
    PlaceString(block, offset, lower, header.lowerComponent);
    PlaceString(block, offset, upper, header.upperComponent);
    PlaceString(block, offset, bindList, header.bindList);
    header.dwReconfigOffset = static_cast<DWORD>(offset);
    header.dwReconfigSize = reconfigSize;
    if (reconfigSize)
        std::memcpy(block.data() + offset, reconfigBuffer, reconfigSize);
    std::memcpy(block.data(), &header, sizeof(header));
    return block;
}

int CTcpWindowSize::NdisPnpOperation(DWORD layer, DWORD operation, UNICODE_STRING* lower,
                                     UNICODE_STRING* upper, UNICODE_STRING* bindList, BYTE* reconfigBuffer,
                                     DWORD reconfigSize)
{
    if (SystemTunesWindow())
        return 1;
    if (!lower || !upper || !bindList || !reconfigBuffer)
        return 0;
    std::vector<BYTE> block =
        BuildPnpBlock(layer, operation, *lower, *upper, *bindList, reconfigBuffer, reconfigSize);
    const CHandle device(::CreateFileW(kNdisDevice, GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    if (!device.IsValid())
        return 0;
    DWORD returned = 0;
    return ::DeviceIoControl(device, IOCTL_NDIS_DO_PNP_OPERATION, block.data(),
                             static_cast<DWORD>(block.size()), nullptr, 0, &returned, nullptr);
}

int CTcpWindowSize::ReconfigureTcpip(CString adapterGuid)
{
    if (SystemTunesWindow())
        return 1;
    if (adapterGuid.IsEmpty())
        return 0;
    CLibrary ntdll;
    CRtlStrings rtl;
    if (!ntdll.Load("ntdll.dll") || !ntdll.ResolveEntries(rtl, kRtlEntries).AllRequiredFound())
        return 0;

    const std::wstring lowerName = kDevicePrefix + MultiByteToWide(adapterGuid.GetString());
    UNICODE_STRING lower = {};
    UNICODE_STRING upper = {};
    UNICODE_STRING bindList = {};
    rtl.m_RtlInitUnicodeString(&lower, lowerName.c_str());
    rtl.m_RtlInitUnicodeString(&upper, kTcpipComponent);
    rtl.m_RtlInitUnicodeString(&bindList, L"");
    DWORD reconfiguration[std::size(kTcpipReconfiguration)];
    std::memcpy(reconfiguration, kTcpipReconfiguration, sizeof(reconfiguration));
    return NdisPnpOperation(kNdisLayer, kPnpReconfigure, &lower, &upper, &bindList,
                            reinterpret_cast<BYTE*>(reconfiguration), sizeof(reconfiguration));
}

int CTcpWindowSize::SetTcpWindowSize(CString adapterGuid, DWORD size)
{
    if (SystemTunesWindow())
        return 1;
    if (adapterGuid.IsEmpty())
        return 0;
    const std::string path = std::string(kInterfacesKey) + adapterGuid.GetString();
    CRegKeyHandle key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WRITE, key.Receive()) !=
        ERROR_SUCCESS)
        return 0;
    if (size == 0)
        ::RegDeleteValueA(key, kTcpWindowSizeValue);
    else
        ::RegSetValueExA(key, kTcpWindowSizeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size),
                         sizeof(size));
    return ReconfigureTcpip(adapterGuid);
}
