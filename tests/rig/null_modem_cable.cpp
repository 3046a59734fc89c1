#include "null_modem_cable.h"

#include "host_command.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace rig
{

namespace
{

std::string DosDevicesFolder()
{
    // The rig folder sits in the prefix, beside dosdevices.
    std::string folder = RigFolder();
    return folder.substr(0, folder.rfind('/')) + "/dosdevices";
}

} // namespace

std::wstring PortPath(UINT port)
{
    return L"\\\\.\\COM" + std::to_wstring(port);
}

CHandle OpenPort(UINT port, DWORD flags)
{
    return OwnFileHandle(CreateFileW(PortPath(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, flags, nullptr));
}

CNullModemCable::CNullModemCable(UINT nearPort)
    : m_nearPort(nearPort), m_pidFile(RigFolder() + "/cable-" + std::to_string(nearPort) + ".pid")
{
    try
    {
        Plug();
    }
    catch (const std::exception&)
    {
        // No destructor runs for a constructor that throws: a half-made cable is pulled here.
        UnplugQuietly();
        throw;
    }
}

CNullModemCable::~CNullModemCable()
{
    UnplugQuietly();
}

void CNullModemCable::UnplugQuietly() noexcept
{
    try
    {
        Unplug();
    }
    catch (const std::exception&)
    {
        // The runner ends the cable's socat with the program in any case.
    }
}

std::string CNullModemCable::DosDevice(UINT port) const
{
    return DosDevicesFolder() + "/com" + std::to_string(port);
}

void CNullModemCable::Plug()
{
    if (m_bPlugged)
        return;
    const int status = RunHostCommand({"cable", DosDevicesFolder(), std::to_string(NearPort()),
                                       std::to_string(FarPort()), m_pidFile, RigFolder() + "/socat.log"});
    // Set before the check: a cable whose links were late still has a socat to end.
    m_bPlugged = true;
    if (status != 0)
        throw std::runtime_error("cable COM" + std::to_string(NearPort()) + " was not plugged in");
}

void CNullModemCable::Unplug()
{
    if (!m_bPlugged)
        return;
    m_bPlugged = false;
    if (RunHostCommand({"unplug", m_pidFile, DosDevice(NearPort()), DosDevice(FarPort())}) != 0)
        throw std::runtime_error("cable COM" + std::to_string(NearPort()) + " was not unplugged");
}

namespace
{

void UnlinkQuietly(const std::string& link) noexcept
{
    try
    {
        RunHostCommand({"unlink", link});
    }
    catch (const std::exception&)
    {
        // A name left behind dies with the test's prefix.
    }
}

} // namespace

CHostPort::CHostPort(UINT port, const std::string& device)
    : m_link(DosDevicesFolder() + "/com" + std::to_string(port))
{
    if (RunHostCommand({"link", m_link, device}) != 0)
        throw std::runtime_error("COM" + std::to_string(port) + " could not be linked to " + device);
}

CHostPort::~CHostPort()
{
    UnlinkQuietly(m_link);
}

CPortAlias::CPortAlias(const std::string& name, UINT port)
{
    std::string lower = name;
    // Wine looks device names up in lower case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    m_link = DosDevicesFolder() + "/" + lower;
    const std::string target = DosDevicesFolder() + "/com" + std::to_string(port);
    if (RunHostCommand({"link", m_link, target}) != 0)
        throw std::runtime_error(name + " could not be linked to COM" + std::to_string(port));
}

CPortAlias::~CPortAlias()
{
    UnlinkQuietly(m_link);
}

CBusyPort::CBusyPort(UINT port) : m_link(DosDevicesFolder() + "/com" + std::to_string(port))
{
    const std::string file = RigFolder() + "/busy-com" + std::to_string(port);
    if (RunHostCommand({"busy", m_link, file}) != 0)
        throw std::runtime_error("COM" + std::to_string(port) + " could not be made busy");
    m_holder = OwnFileHandle(CreateFileW(DosPathOf(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    if (!m_holder)
        throw std::runtime_error("the file behind busy COM" + std::to_string(port) + " cannot be held");
}

CBusyPort::~CBusyPort()
{
    m_holder.reset();
    UnlinkQuietly(m_link);
}

} // namespace rig
