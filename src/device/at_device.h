// CAtDevice: the base of every driver that speaks AT commands over its own transport, GSM and CDMA
// alike. It owns the transport and gives the drivers its send operations with their defaults: the
// expected result OK and the abort event honoured.
//
// Threads: the send operations run on the caller of the driver's operation (the connection manager's
// event processor, or the probe). The transport is made by the driver's constructor and, because its
// receiver thread may still be inside a parser of the driver, ended by the driver's destructor before
// the driver's own members go.
#pragma once

#include "device/comm/at_modem_comm.h"
#include "device/comm/at_parser.h"
#include "device/gprs_device.h"

#include <memory>

class WAN_API CAtDevice : public GprsDevice
{
public:
    CAtDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features) : GprsDevice(hWnd, features) {}

protected:
    ~CAtDevice() override = default;

    // False without a transport, and for any answer but the expected one. A fixed time-out is passed
    // as FixedTimeout(ms), which the registry table does not replace.
    bool Send(const char* command, long timeoutMs, AT_RESPONSE_ENUM expected = AT_RESPONSE_OK);
    bool Query(const char* command, const char* prefix, long timeoutMs);
    // The command with a one-shot parser that receives this driver as its context.
    bool SendWithParser(const char* command, long timeoutMs, AT_PARSER parser, AT_RESPONSE_ENUM expected);
    static constexpr long FixedTimeout(long ms) { return -ms; }

    std::unique_ptr<CAtModemComm> m_pModemComm;
};
