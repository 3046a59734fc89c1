// CdmaModemAirPrime: the driver of the AirPrime and Sierra Wireless CDMA cards (device type 16:
// AirCard 580, PC 3300). Their access application, diamond.exe, owns over-the-air provisioning, the
// activation wizard, the MSL check and a debug tool, and shares the card's AT port with this driver.
// The two speak through registered window messages posted to every top-level window: the
// application asks for the port, the driver closes it and says so, and takes it back when the
// application is done. Everything else is CdmaModemGeneric's.
//
// Threads: DriverWindowProc runs on the thread of the connection manager's window; VerifyMSL and
// InitiateIOTA on the event processor. The semaphore hands the MSL answer from the window thread to
// the waiting one; m_nAwaitedMessage, cleared before the release, says which message releases it.
#pragma once

#include "cdma/cdma_modem_generic.h"

#include "platform/handles.h"

#include <array>
#include <atomic>

class WAN_API CdmaModemAirPrime : public CdmaModemGeneric
{
public:
    // One registered message of the application's protocol.
    struct AAL_MESSAGE
    {
        UINT nId;
        const char* pszName;
    };
    static constexpr size_t AAL_MESSAGE_COUNT = 58;
    static const char* const AAL_MESSAGE_NAMES[AAL_MESSAGE_COUNT];

    CdmaModemAirPrime(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void PreDelete() override;
    long DriverWindowProc(UINT message, UINT wParam, long lParam) override;
    bool InitiateIOTA() override;
    bool VerifyMSL(const char* msl) override;
    bool QueryRegStatus() override;
    bool QueryRevisionNumber() override;
    bool OpenDevice(const char* port, long baud) override;
    using CdmaModemGeneric::OpenDevice;

protected:
    ~CdmaModemAirPrime() override;

    // Whether a process of this executable name (compared case-sensitively) is running.
    bool FindProcess(const char* executable);
    // Whether the card's control port is among the serial ports; its name goes to buffer when given.
    bool GetControlPort(char* buffer, int size);

    // The ids of the messages the driver posts or acts on, picked by name before the table is sorted.
    struct AAL_IDS
    {
        UINT LaunchIota = 0;       // "SprintPCS_Launch_ClientInitiatedIOTA"
        UINT DataPortReleased = 0; // "SprintPCS_Data_Port_Released"
        UINT ValidateMsl = 0;      // "SprintPCS_Validate_MSL"
        UINT QuitAal = 0;          // "SprintPCS_Quit_AAL"
        UINT ReleasePort = 0;      // "AAL_Release_Data_Port"
        UINT LaunchDebug = 0;      // "SprintPCS_Launch_Debug"
        UINT AwBegin = 0;          // "AW_BEGIN"
        UINT PortBack = 0;         // "AAL_DATA_Port_Released"
        UINT PhoneUtilsEnd = 0;    // "PHONEUTILS_END"
        UINT PhoneUtilsNack = 0;   // "PHONEUTILS_BEGIN_NACK"
        UINT PhoneUtilsExit = 0;   // "PHONEUTILS_EXIT"
        UINT AwEnd = 0;            // "AW_END"
        UINT AwBeginNack = 0;      // "AW_BEGIN_NACK"
        UINT MslValidated = 0;     // "AAL_MSL_Valdated"
        UINT MipError = 0;         // "AAL_MIP_Err"
        UINT Iota1012Error = 0;    // "IOTA_1012_ERR"
        UINT IotaBeginNack = 0;    // "ITOA_BEGIN_NACK"
    };

    std::array<AAL_MESSAGE, AAL_MESSAGE_COUNT> m_AalMessages{};
    UINT m_nAalMessageMax = 0; // the largest registered id
    AAL_IDS m_Aal;
    bool m_bAalMessagesOk = false;
    std::atomic<UINT> m_nAwaitedMessage{0};
    UINT m_nLastAalMessage = 0;
    UINT m_nPortTakenBy = 0;
    CHandle m_hAalSemaphore;
    std::atomic<bool> m_bMslValid{false};
    bool m_bAalAvailable = false;
    bool m_bAalRunning = false;
    bool m_bIotaActive = false;

private:
    bool FindReadyRasDevice();
    void LaunchAccessApplication();
    void TakeOverPort(UINT message);
    void GiveBackPort(UINT message);
    bool PostToAll(UINT message, WPARAM wParam = 0);
};
