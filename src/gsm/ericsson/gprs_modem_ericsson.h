// GprsModemEricsson: the driver of the Sony Ericsson GPRS/EDGE PC cards whose packet data runs over a
// network adapter of the card's own. AT commands (identity, SIM, registration, SMS, the PDP context) go
// to the card's control device; a packet call is started, watched and ended by four I/O control codes
// sent to that same device, and a connection thread waits for the card and for the adapter's address,
// reporting progress as dial events. Circuit-switched data and profiles that name a RAS entry are dialled
// by RAS, as on the generic modem.
//
// Threads: the operations run on the connection manager's event processor; the connection thread runs
// beside it and reads the card's status. Status requests of both are serialised by the class-wide
// semaphore; the adapter caches are guarded by the device lock. Only the object that created the
// semaphore connects and disconnects: a second one (built while the first lives) refuses both.
#pragma once

#include "gsm/gprs_modem_generic.h"

#include <atomic>
#include <functional>

// The card's connection status, the first word of the status answer.
enum tGC75GPRSStatusCode : DWORD
{
    GC75_STATUS_NO_CONNECTION = 0, // not yet, or dropped
    GC75_STATUS_FAILED = 6,
    GC75_STATUS_FAILED_7 = 7,
    GC75_STATUS_UNAVAILABLE = 8, // also what the driver gives when it cannot ask
};

// Why the card's connection ended, the second word of the status answer.
enum tGC75GPRSReasonCode : DWORD
{
    GC75_REASON_NONE = 0,
};

// The request of the connect code, as the card's driver reads it.
#pragma pack(push, 1)
struct GC75_CONNECT_REQUEST
{
    static constexpr int DIAL_CHARS = 129;
    static constexpr int CREDENTIAL_CHARS = 40;
    static constexpr DWORD FLAG_STATIC_IP = 2; // IpAddress holds the address to use
    static constexpr DWORD FLAG_DNS = 4;       // PrimaryDns and SecondaryDns hold the servers to use

    char DialString[DIAL_CHARS];
    char UserName[CREDENTIAL_CHARS];
    char Password[CREDENTIAL_CHARS];
    BYTE Reserved[3];
    DWORD dwFlags;
    BYTE IpAddress[4]; // a, b, c, d of a.b.c.d
    BYTE PrimaryDns[4];
    BYTE SecondaryDns[4];
};
#pragma pack(pop)
static_assert(sizeof(GC75_CONNECT_REQUEST) == 228);
static_assert(offsetof(GC75_CONNECT_REQUEST, UserName) == 129);
static_assert(offsetof(GC75_CONNECT_REQUEST, Password) == 169);
static_assert(offsetof(GC75_CONNECT_REQUEST, dwFlags) == 212);
static_assert(offsetof(GC75_CONNECT_REQUEST, IpAddress) == 216);
static_assert(offsetof(GC75_CONNECT_REQUEST, PrimaryDns) == 220);
static_assert(offsetof(GC75_CONNECT_REQUEST, SecondaryDns) == 224);

// The status answer.
struct GC75_STATUS_ANSWER
{
    DWORD dwStatus; // tGC75GPRSStatusCode
    DWORD dwReason; // tGC75GPRSReasonCode
};
static_assert(sizeof(GC75_STATUS_ANSWER) == 8);

// The statistics answer; only the two counters are read.
struct GC75_STATISTICS_ANSWER
{
    DWORD dwBytesSent;
    DWORD dwBytesReceived;
    DWORD adwOther[4];
};
static_assert(sizeof(GC75_STATISTICS_ANSWER) == 24);

// The control codes: device type 0x1B (serial port), buffered, any access.
constexpr DWORD IOCTL_GC75_CONNECT = 0x1B202C;
constexpr DWORD IOCTL_GC75_DISCONNECT = 0x1B2030;
constexpr DWORD IOCTL_GC75_STATUS = 0x1B2034;
constexpr DWORD IOCTL_GC75_STATISTICS = 0x1B2038;

// The RAS error that ends a connection for the card's reason.
DWORD RasErrorOfGc75Reason(DWORD reason);
// An address text a.b.c.d as its four parts; each part is read in base 0 (decimal, 0x hexadecimal,
// leading-0 octal) and cut to 8 bits. An empty text gives zeros.
void Gc75AddressParts(const CString& text, BYTE (&parts)[4]);

// The card's adapter in IP Helper's list: one whose description names the card (the combo card's name,
// for a combo card, or "Sony Ericsson Wireless WAN") at once, else the one named by the adapter's
// network-configuration id, which netCfgId gives when first asked. Null when none fits.
const _IP_ADAPTER_INFO* PickEricssonAdapter(const _IP_ADAPTER_INFO* adapters, bool combo,
                                            const std::function<CString()>& netCfgId);

class WAN_API GprsModemEricsson : public GprsModemGeneric
{
public:
    GprsModemEricsson(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void PreDelete() override;                                            // 7
    bool Disconnect(HWND hWnd, bool reopen) override;                     // 16
    bool GetIpAddress() override;                                         // 18
    bool IsSmsOkDuringRasConn() override;                                 // 19
    void GetConnectionStatistics() override;                              // 26
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;            // 37
    bool GetUSrConnProfile(int index, CUsrConnProfile& profile) override; // 38
    bool Connect(HWND hWnd) override;                                     // 40
    bool OpenDevice(const char* port, long baud) override;                // 104
    using GprsModemGeneric::OpenDevice;

    static constexpr int ERICSSON_WAN_CONNECT_TIMEOUT = 45;
    static constexpr int ERICSSON_WAN_DISCONNECT_TIMEOUT = 50; // seconds the disconnect waits
    static constexpr int ERICSSON_WAN_MAX_FAIL_COUNT = 3;      // failed checks GetIpAddress tolerates

    // The control devices of the two card families.
    static constexpr char CONTROL_DEVICE[] = "GC75_CTRL0";
    static constexpr char COMBO_CONTROL_DEVICE[] = "GTEDG_CTRL0";
    static constexpr char COMBO_NAME[] = "GT Combo EDGE";
    static constexpr char ADAPTER_DESCRIPTION[] = "Sony Ericsson Wireless WAN";

    // Serialises the status requests of all objects; made by the first constructor that finds none.
    static HANDLE hSemaphore;

protected:
    ~GprsModemEricsson() override;

    // One control code to the control device through the AT transport; false when it fails or there
    // is no transport.
    virtual bool SendControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize);
    // The card's adapter and its address into m_dwIpAddress and m_dwGatewayAddress; false (logged)
    // when there is no adapter or it has no address yet.
    virtual bool GetAddress();

private:
    tGC75GPRSStatusCode GetStatus(tGC75GPRSReasonCode* reason);
    void PostDisconnect(tGC75GPRSReasonCode reason);
    CString GetNetSiblingOfNic();
    CString GetNetCfgInstanceIdOfNic();
    bool IsConnected(tGC75GPRSReasonCode* reason);
    // Whether the active profile's call is a RAS dial (circuit-switched data or a RAS-entry profile).
    bool IsRasCall();
    bool IsCircuitProfile();
    // Cancels a running connection thread and gives it up to four one-second waits; whether it ended.
    bool StopConnectThread();
    // The QoS and authentication command of the profile, checked; false (logged) when it is refused.
    bool SetQosAndAuthentication(const CUsrConnProfile& profile);

    static unsigned __stdcall ConnectionThread(void* param);
    UINT ConnectionThread(HWND hWnd);

    std::atomic<BYTE> m_bCancelConnect{0};
    int m_nIpFailures = 0;
    BYTE m_bSecondInstance = 0;
    std::atomic<HANDLE> m_hConnectThread{nullptr}; // the running thread, cleared by it as it ends
    CHandle m_hThreadOwner; // the last thread started; waited for before the object goes
    BYTE m_bOwnsSemaphore = 0;

    // What was found of the card's adapter: its device instance id and its network-configuration id.
    // Guarded by the device lock; OpenDevice invalidates both.
    struct ADAPTER_CACHE
    {
        BOOL bValid = FALSE;
        CString strValue;
    };
    ADAPTER_CACHE m_NicSibling;
    ADAPTER_CACHE m_NetCfgId;
    // The cached text into value, when the cache is valid; whether it was.
    bool ReadCache(const ADAPTER_CACHE& cache, CString& value);
    // Makes value the cache's valid text, and gives it back.
    CString WriteCache(ADAPTER_CACHE& cache, const CString& value);
};
