#include "device/at_device.h"

bool CAtDevice::Send(const char* command, long timeoutMs, AT_RESPONSE_ENUM expected)
{
    return m_pModemComm && m_pModemComm->SendCommand(command, expected, timeoutMs, false) == AT_SEND_OK;
}

bool CAtDevice::Query(const char* command, const char* prefix, long timeoutMs)
{
    return m_pModemComm && m_pModemComm->SendQuery(command, prefix, timeoutMs, false) == AT_SEND_OK;
}

bool CAtDevice::SendWithParser(const char* command, long timeoutMs, AT_PARSER parser,
                               AT_RESPONSE_ENUM expected)
{
    return m_pModemComm &&
           m_pModemComm->SendWithParser(command, timeoutMs, parser, this, expected, false) == AT_SEND_OK;
}
