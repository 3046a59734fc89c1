// CIPManager: the addresses of one network adapter, from the IP Helper's adapter list. Drivers whose data
// path is a network adapter find their adapter themselves and ask here for its IP address and gateway.
//
// Thread-safe: it keeps no state between calls.
#pragma once

#include <wan/wan_export.h>

#include <windows.h>

// Dotted-decimal texts ("10.0.0.1"); an empty text when the adapter has no such address.
struct IP_PARAMS_STRUCT
{
    char IpAddress[16];
    char SubnetMask[16];
    char Gateway[16];
};

class CIPManager
{
public:
    // The parameters of the adapter whose name (its GUID text) equals name, or, when no adapter has that
    // name, whose description equals description; letters compared without case. Null when there is no
    // such adapter; a record that is handed out must go back through DestroyIpParams.
    IP_PARAMS_STRUCT* GetIPParams(const char* name, const char* description);
    void DestroyIpParams(IP_PARAMS_STRUCT* params);
};

CIPManager* GetIpManager();
