// CTcpWindowSize: sets the TCP receive window of a network adapter (the dial-up adapter of a card whose
// data path is one) in the adapter's TCP/IP parameters, and has TCP/IP read its parameters again
// through an NDIS reconfiguration.
//
// Holds no data; its user constructs it on the stack. Results are ints: 1 success (also when the
// system manages the window itself), 0 failure.
#pragma once

#include <wan/wan_string.h>

#include <windows.h>

#include <winternl.h>

#include <vector>

class CTcpWindowSize
{
public:
    // Writes "TcpWindowSize" (0 removes it) below the adapter's key, then ReconfigureTcpip.
    int SetTcpWindowSize(CString adapterGuid, DWORD size);
    // Asks NDIS to have TCP/IP reconfigure the adapter "\Device\<guid>".
    int ReconfigureTcpip(CString adapterGuid);
    static int NdisPnpOperation(DWORD layer, DWORD operation, UNICODE_STRING* lower, UNICODE_STRING* upper,
                                UNICODE_STRING* bindList, BYTE* reconfigBuffer, DWORD reconfigSize);

    // The block that NdisPnpOperation sends to the NDIS device.
    static std::vector<BYTE> BuildPnpBlock(DWORD layer, DWORD operation, const UNICODE_STRING& lower,
                                           const UNICODE_STRING& upper, const UNICODE_STRING& bindList,
                                           const BYTE* reconfigBuffer, DWORD reconfigSize);
};
