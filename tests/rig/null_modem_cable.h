// Serial ports for simulated cards: a null-modem cable between two COM names, and a port that is
// busy.
//
// A cable is a socat process on the host joining two pseudo-terminals, linked into the prefix's
// dosdevices as comN (the near end, which the library opens) and com(N+100) (the far end, where the
// test's simulated card sits). Tests run inside Wine, so socat is started through the host helper
// (host_command.h); the links are made after the prefix's server has started, because the server
// rebuilds the COM names it knows of when it starts. The runner preloads a shim that gives the
// terminals CTS and DSR, without which Wine's WaitCommEvent would end at once with an empty mask.
//
// A host port is a COM name linked to a terminal of the host ("/dev/ttyUSB0"), for a real modem.
//
// A busy port is a COM name linked to a plain file that the rig holds open without sharing: opening
// the port then fails with ERROR_SHARING_VIOLATION, as with a port that another program owns.
//
// Both are used from the test's thread. Destruction unplugs.
#pragma once

#include "owned.h"

#include <string>

namespace rig
{

// The far end of cable N is COM(N + FAR_PORT_OFFSET).
constexpr UINT FAR_PORT_OFFSET = 100;

// "\\.\COMn", the name that opens every port number, also those above 9.
std::wstring PortPath(UINT port);

// Opens a port for reading and writing, exclusively; flags as CreateFile's (FILE_FLAG_OVERLAPPED).
CHandle OpenPort(UINT port, DWORD flags = 0);

class CNullModemCable
{
public:
    // Plugs the cable in; throws std::runtime_error when it cannot.
    explicit CNullModemCable(UINT nearPort);
    ~CNullModemCable();
    CNullModemCable(const CNullModemCable&) = delete;
    CNullModemCable& operator=(const CNullModemCable&) = delete;

    UINT NearPort() const { return m_nearPort; }
    UINT FarPort() const { return m_nearPort + FAR_PORT_OFFSET; }
    bool IsPlugged() const { return m_bPlugged; }

    // Plugging again after Unplug makes new terminals under the same names.
    void Plug();
    // Ends socat: both names vanish and open handles on either end fail from then on.
    void Unplug();

private:
    std::string DosDevice(UINT port) const;
    void UnplugQuietly() noexcept;

    UINT m_nearPort;
    std::string m_pidFile;
    bool m_bPlugged = false;
};

class CBusyPort
{
public:
    explicit CBusyPort(UINT port);
    ~CBusyPort();
    CBusyPort(const CBusyPort&) = delete;
    CBusyPort& operator=(const CBusyPort&) = delete;

private:
    std::string m_link;
    CHandle m_holder;
};

class CHostPort
{
public:
    // Links COM<port> to the host's terminal device; throws std::runtime_error when it cannot.
    CHostPort(UINT port, const std::string& device);
    ~CHostPort();
    CHostPort(const CHostPort&) = delete;
    CHostPort& operator=(const CHostPort&) = delete;

private:
    std::string m_link;
};

// A second device name for a COM port, as a card's own driver names its device ("\\.\GC75_CTRL0"): a
// link in dosdevices to the port's name, so that it follows the port when its cable is plugged again.
class CPortAlias
{
public:
    // Throws std::runtime_error when the port does not exist.
    CPortAlias(const std::string& name, UINT port);
    ~CPortAlias();
    CPortAlias(const CPortAlias&) = delete;
    CPortAlias& operator=(const CPortAlias&) = delete;

private:
    std::string m_link;
};

} // namespace rig
