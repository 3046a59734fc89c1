#include "gsmsdk/sierra/sierra_power_source.h"

#include "gsmsdk/sierra/sierra_gsm_api.h"

CSierraPowerApiUse::CSierraPowerApiUse(const wchar_t* path) : m_pApi(CSierraGsmApi::GetInstance(true, path))
{
}

CSierraPowerApiUse::~CSierraPowerApiUse()
{
    if (m_pApi)
        m_pApi->Release();
}

bool CSierraPowerApiUse::IsPowerApiLoaded() const
{
    return m_pApi && m_pApi->m_bPowerApiReady;
}

int CSierraPowerApiUse::GetPower(int* state)
{
    return m_pApi ? m_pApi->SwiHWGetPower(state) : 1;
}

int CSierraPowerApiUse::SetPower(int state)
{
    return m_pApi ? m_pApi->SwiHWSetPower(state) : 1;
}

bool QuerySierraPowerState(const wchar_t* path, DWORD& powerState)
{
    CSierraPowerApiUse use(path);
    int state = SWIHW_TYPE_PowerUnknown;
    if (!use.IsPowerApiLoaded() || use.GetPower(&state) != 0)
        return false;
    powerState = static_cast<DWORD>(state);
    return true;
}
