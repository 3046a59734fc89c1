// GprsModemNovatel: the Novatel GSM/UMTS cards (device types 2 and 31). A GprsModemGeneric whose AT
// transport runs over the Novatel gateway library (the device factory gives these types CommType 1, so
// the transport builds a CNwtGwComm), with Novatel's commands for access technology ($NWRAT), radio
// power ($NWWDIS), ICCID ($NWICCID), current technology ($CNTI) and the SIM's provider name (+CSPN), and
// a dial that runs through the gateway's own RAS functions on a connection thread.
//
// Threads: as GprsModemGeneric; the connection thread dials beside the event processor, and the two
// share m_bConnectAbort, m_bInRasConnect, m_bIgnoreRascsConnected and the RAS helper's handle.
#pragma once

#include "device/comm/nwt_gateway_loader.h"
#include "gsm/gprs_modem_generic.h"

#include "platform/thread.h"

#include <memory>
#include <vector>

class WAN_API GprsModemNovatel : public GprsModemGeneric
{
public:
    // Bit 0 of the feature record's CardType: the card wants its PDP context released on close.
    static constexpr DWORD CARD_TYPE_PDN_COMMAND = 0x1;

    GprsModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void PreDelete() override;                                              // 7
    void CloseDevice() override;                                            // 9
    bool IsDeviceReady() override;                                          // 12
    bool Disconnect(HWND hWnd, bool force) override;                        // 16
    bool IsSmsOkDuringRasConn() override;                                   // 19
    bool QueryIccId() override;                                             // 20
    void GetConnectionStatistics() override;                                // 26
    bool Connect(HWND hWnd) override;                                       // 40
    bool SelectService(SERVICE_FEATURES_ENUM service) override;             // 50
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* supported) override;   // 51
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override; // 59
    bool QueryPowerLevel() override;                                        // 60
    bool QuerySupportedPowerLevel() override;                               // 61
    bool QueryRegStatus() override;                                         // 62
    bool QueryGprsRegStatus() override;                                     // 63
    bool QueryCarrier() override;                                           // 99
    bool OpenDevice(const char* port, long param) override;                 // 104
    using GprsModemGeneric::OpenDevice;
    bool QueryCarrierInfo() override; // 194

    virtual AT_PARSER_RESULT_ENUM ParseNWWDIS(const char* text, AT_RESPONSE_ENUM response);  // 205
    virtual AT_PARSER_RESULT_ENUM ParseNWRAT(const char* text, AT_RESPONSE_ENUM response);   // 206
    virtual AT_PARSER_RESULT_ENUM ParseNWICCID(const char* text, AT_RESPONSE_ENUM response); // 207
    virtual AT_PARSER_RESULT_ENUM ParseCSPN(const char* text, AT_RESPONSE_ENUM response);    // 208
    virtual AT_PARSER_RESULT_ENUM ParseCNTI(const char* text, AT_RESPONSE_ENUM response);    // 209

    // The selection, supported mask and service type of "AT$NWRAT?"; each output may be null. False,
    // with the outputs untouched, while the radio is off.
    bool QueryRAT(SERVICE_FEATURES_ENUM* pSelection, DWORD* pSupported, DWORD* pServiceType);

    AT_PARSER_TRAMPOLINE(GprsModemNovatel, NWWDIS)
    AT_PARSER_TRAMPOLINE(GprsModemNovatel, NWRAT)
    AT_PARSER_TRAMPOLINE(GprsModemNovatel, NWICCID)
    AT_PARSER_TRAMPOLINE(GprsModemNovatel, CSPN)
    AT_PARSER_TRAMPOLINE(GprsModemNovatel, CNTI)

protected:
    ~GprsModemNovatel() override;

    bool QueryService();
    // After a registration query: the service type from $CNTI, or from $NWRAT on a card without it.
    bool RefineServiceType();
    // The service type of the last $NWRAT answer as it stands during a data connection or outside one.
    DWORD RatServiceTypeNow() const;
    // Ends a connection thread that still runs: cancels the gateway's call and waits up to 3000 ms.
    // False when it is still running afterwards (it is then left alone, never terminated).
    bool StopConnectThread(bool bEndCall, const char* warning, const char* stillRunning);
    // Ends every connection thread this object started and waits for them without limit: none may
    // outlive the object.
    void WaitForConnectThreads();
    // The gateway's hang-up when its call is up, else its cancel of the dial.
    void EndGatewayCall();
    // Waits while a PDP context is active, up to steps seconds; false when aborted.
    enum PDP_WAIT_RESULT
    {
        PDP_RELEASED,
        PDP_TIMEOUT,
        PDP_ABORTED,
    };
    PDP_WAIT_RESULT WaitForPdpRelease(int steps);

    static UINT __cdecl ConnectThreadProc(LPVOID pParam);
    void ConnectThread(const CString& entryName);

    CNwtGatewayLoader* m_pGateway = nullptr;
    SERVICE_FEATURES_ENUM m_dwRatSelection = SERVICE_FEATURES_NONE;
    DWORD m_dwRatSupported = 0;
    DWORD m_dwRatServiceType = 0;
    volatile BYTE m_bConnectAbort = 0;
    BYTE m_bUsePdnCommand = 0;
    DWORD m_dwGatewayCardType = 0;
    BYTE m_bCntiSupported = 0;
    BYTE m_bNwwdisSupported = 0;
    std::unique_ptr<CWinThread> m_pConnectThread;
    std::vector<std::unique_ptr<CWinThread>> m_LeftThreads; // threads that did not stop in time
    WAN_DEV_POWER_LEVEL_ENUM m_eRequestedPowerLevel = WAN_DEV_POWER_NONE;
};
