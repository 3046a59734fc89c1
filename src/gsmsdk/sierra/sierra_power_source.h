// The Sierra Wireless power API as detection and the connection manager use it: one use of the
// binding for each question, released at once.
#pragma once

#include <windows.h>

// The module's power state through the power API (path: the API's folder, or null for its bare name);
// false when the binding or its power API is not there, or the question failed.
bool QuerySierraPowerState(const wchar_t* path, DWORD& powerState);

// One held use of the binding with the power API requested; empty when there is none.
class CSierraPowerApiUse
{
public:
    explicit CSierraPowerApiUse(const wchar_t* path);
    ~CSierraPowerApiUse();
    CSierraPowerApiUse(const CSierraPowerApiUse&) = delete;
    CSierraPowerApiUse& operator=(const CSierraPowerApiUse&) = delete;

    bool IsPowerApiLoaded() const;
    int GetPower(int* state);
    int SetPower(int state);

private:
    class CSierraGsmApi* m_pApi;
};
