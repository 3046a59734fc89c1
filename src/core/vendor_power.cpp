// The vendor power API that the connection manager and detection use: the Sierra Wireless binding's.
#include "core/power_api.h"

#include "detection/device_manager.h"
#include "gsmsdk/sierra/sierra_power_source.h"

namespace VelnorFsmGprs
{

namespace
{

class CSierraPowerApiBinding : public CPowerApiBinding
{
public:
    explicit CSierraPowerApiBinding(const wchar_t* path) : m_use(path) {}
    bool IsPowerApiLoaded() const override { return m_use.IsPowerApiLoaded(); }
    int SwiHWGetPower(int* state) override { return m_use.GetPower(state); }
    int SwiHWSetPower(int state) override { return m_use.SetPower(state); }

private:
    CSierraPowerApiUse m_use;
};

std::unique_ptr<CPowerApiBinding> MakeSierraPowerApi(const wchar_t* path)
{
    return std::make_unique<CSierraPowerApiBinding>(path);
}

} // namespace

void RegisterVendorPowerApis()
{
    SetPowerApiFactory(&MakeSierraPowerApi);
    CDeviceManager::SetSierraPowerStateSource(&QuerySierraPowerState);
}

} // namespace VelnorFsmGprs
