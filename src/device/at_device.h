// CAtDevice: the base of every driver that speaks AT commands over its own transport, GSM and CDMA
// alike. It owns the transport and gives the drivers its send operations with their defaults (the
// expected result OK and the abort event honoured), the steps of opening an AT card that every such
// driver takes, and the pass-through operations that only hand a call on to the transport.
//
// Threads: the send operations run on the caller of the driver's operation (the connection manager's
// event processor, or the probe). The transport is made by the driver's constructor and, because its
// receiver thread may still be inside a parser of the driver, ended by the driver's destructor before
// the driver's own members go.
#pragma once

#include "device/comm/at_modem_comm.h"
#include "device/comm/at_parser.h"
#include "device/comm/at_port_open.h"
#include "device/gprs_device.h"

#include <cstddef>
#include <memory>

// The pieces of the drivers' completion tests, which look at what has arrived of an answer.
namespace wan::at
{

// Whether what arrived holds the text, in its last `tail` bytes or anywhere for 0.
bool Holds(const BYTE* received, const char* text, size_t tail = 0);
// A completion test's end: the exchange's result kept where the waiting sender reads it; 1.
int Complete(E_AT_RESULT result);

} // namespace wan::at

class WAN_API CAtDevice : public GprsDevice
{
public:
    CAtDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features) : GprsDevice(hWnd, features) {}

    // False without a transport; otherwise the transport's answer.
    bool CompareHandle(void* handle) override;
    bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context) override;
    // The caller's bytes sent as they are, only a terminating zero added (fixed 1,000 ms); true once
    // sent, whatever the card answered.
    bool SendRawData(const BYTE* data, DWORD length) override;

protected:
    ~CAtDevice() override = default;

    // False without a transport, and for any answer but the expected one. A fixed time-out is passed
    // as FixedTimeout(ms), which the registry table does not replace.
    bool Send(const char* command, long timeoutMs, AT_RESPONSE_ENUM expected = AT_RESPONSE_OK);
    bool Query(const char* command, const char* prefix, long timeoutMs);
    // The command with a one-shot parser that receives this driver as its context.
    bool SendWithParser(const char* command, long timeoutMs, AT_PARSER parser, AT_RESPONSE_ENUM expected);
    static constexpr long FixedTimeout(long ms) { return -ms; }
    // A card left in data mode taken back to commands: "+++", then "+++AT", and when that is not
    // answered "AT", sent once more when it is not answered either.
    void LeaveDataMode(long escapeTimeoutMs, long atTimeoutMs);

    // --- making the transport ---------------------------------------------------------------------------
    // Makes the transport on the owner's abort event and the device lock and gives it the line-end test
    // of the card's line ends and the prompt of a message text ("\r\n>"), after the feature record's comm
    // type when withCommType. A part that cannot be made or set is logged under logCategory as "Failed
    // to set up AtModemComm"; the driver goes on, without a transport when that is what is missing.
    void CreateAtTransport(const DEVICE_FEATURE_STRUCT* features, const char* logCategory, bool withCommType);

    // One row of a driver's parser table: the answer's prefix, the parser, and the driver's member that
    // keeps the response code the transport gives the prefix (none when null).
    template <typename DRIVER> struct AT_PARSER_ROW
    {
        const char* prefix;
        AT_PARSER parser;
        AT_RESPONSE_ENUM DRIVER::*code;
    };
    // Registers the rows with the driver as their context, in their order: the transport numbers the
    // response codes in the order it is given the prefixes. Nothing without a transport.
    template <typename DRIVER, size_t N>
    void RegisterAtParsers(DRIVER& driver, const AT_PARSER_ROW<DRIVER> (&rows)[N])
    {
        if (!m_pModemComm)
            return;
        for (const AT_PARSER_ROW<DRIVER>& row : rows)
            m_pModemComm->RegisterParser(row.prefix, row.parser, &driver,
                                         row.code ? &(driver.*row.code) : nullptr);
    }

    // --- opening the card's port --------------------------------------------------------------------------
    // The port opened as OpenAtPort opens it, from the feature record's secondary port and polling. On
    // failure a busy port sets the open error code, the transport's error is kept as the port error, and
    // the result is false. onSecondary tells whether the secondary port is the one open.
    bool OpenAtDevicePort(const char* port, long baud, const AT_PORT_OPEN_TEXTS& texts, bool& onSecondary);
    // After the open: device notifications for the owner's window, a second for the card to settle,
    // then the card's echo stripped until the driver has turned it off.
    void SettleAtPort();
    // For a card that did not answer ATE0 at the rate asked for: the port closed, the card asked at
    // 9,600 baud on the caller's port to take ATE0 and move to 115,200, and the port reopened there.
    // True with the port open at 115,200; false with the port closed when the card did not follow or
    // the owner aborted (a failed open keeps the transport's error as the port error).
    bool RecoverAtBaudRate(const char* port);
    static constexpr DWORD kRecoveredBaud = 115200;
    // The open done: echo stripping off, the device ready and open, the caller's port name and the rate
    // kept, the port settings read back from the transport.
    void CompleteAtOpen(const char* port, DWORD rate);

    // Declared before the transport, so that the transport, which reads it, goes first.
    std::unique_ptr<LINE_END_STRUCT> m_pLineTerminators;
    std::unique_ptr<CAtModemComm> m_pModemComm;
};
