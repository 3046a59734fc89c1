#include "device/comm/at_port_open.h"

#include "support/sondrel/diagnostic.h"

namespace
{

constexpr int OPEN_ATTEMPTS = 2;
constexpr DWORD BYTE_SIZE = 8;
constexpr DWORD NO_PARITY = 0;
constexpr DWORD ONE_STOP_BIT = 1;

} // namespace

DWORD OpenAtPortAt(CAtModemComm& comm, const char* port, bool polled, DWORD baud)
{
    return comm.OpenComm(port, polled, baud, BYTE_SIZE, NO_PARITY, ONE_STOP_BIT);
}

AT_PORT_OPEN_RESULT OpenAtPort(CAtModemComm& comm, const char* port, const char* secondary, bool polled,
                               DWORD baud, const AT_PORT_OPEN_TEXTS& texts)
{
    if (secondary && secondary[0] == '\0')
        secondary = nullptr;
    if (secondary)
        CDiagnostic::Logf(texts.category, texts.secondarySpecified, secondary);
    AT_PORT_OPEN_RESULT result = {ERROR_OPEN_FAILED, secondary != nullptr};
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt)
    {
        result.dwError = OpenAtPortAt(comm, result.bOnSecondary ? secondary : port, polled, baud);
        if (result.dwError == ERROR_SUCCESS)
            return result;
        if (result.bOnSecondary)
        {
            CDiagnostic::Log(texts.category, texts.secondaryFailed);
            result.bOnSecondary = false;
        }
    }
    CDiagnostic::Logf(texts.category, texts.failed, long(result.dwError));
    return result;
}
