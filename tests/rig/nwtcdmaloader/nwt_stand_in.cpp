// The stand-in nwtcdmaloader.dll: the card's diagnostic channel as the CDMA driver sees it, with its
// own state (NAM, service programming code, signal, snapshot) and control entries for the tests. It
// declares its own entry signatures and includes none of the library's headers.
#include "stand_in/slim_lock.h"
#include "nwt_rig_control.h"
#include "stand_in/call_recorder.h"
#include "stand_in/module.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{

typedef DWORD DIAG_HANDLE;
constexpr DIAG_HANDLE CHANNEL = 0x4E57;
constexpr int DIAG_PORT = 9;

struct CARD
{
    std::string spc = "000000";
    std::string number = "5551230000";
    std::string msid = "5551239999";
    std::string snapshot = "1 0 2 0 5 6 7 8 9 10 11 12 13 14 255";
    int rssiLevel = 3;
    int modeDetectDelay = 0;
    bool offLine = false;
    bool serviceMode = false;
    bool open = false;
    stand_in::CCallRecorder<int> recorder; // the results that the test forced
};

rig::CSlimLock g_lock;
CARD g_card;

// Counts the call; true with *result set when the test forced the entry's result.
bool Forced(const char* entry, int* result)
{
    return g_card.recorder.Enter(entry, *result);
}

bool IsChannel(DIAG_HANDLE handle)
{
    return g_card.open && handle == CHANNEL;
}

void CopyText(char* to, const std::string& text, DWORD room)
{
    stand_in::WriteText(to, room, text.c_str());
}

} // namespace

#define NWT_ENTRY(name)                                                                                      \
    std::lock_guard<rig::CSlimLock> guard(g_lock);                                                           \
    int forcedResult = 0;                                                                                    \
    if (Forced(#name, &forcedResult))                                                                        \
        return forcedResult;

extern "C"
{

    int __cdecl Get_Secondary_Port_Number()
    {
        NWT_ENTRY(Get_Secondary_Port_Number)
        return DIAG_PORT;
    }

    DIAG_HANDLE __cdecl Open_Output_Handles(int port, int baud)
    {
        NWT_ENTRY(Open_Output_Handles)
        if (port != DIAG_PORT || baud != 230400)
            return 0;
        g_card.open = true;
        return CHANNEL;
    }

    int __cdecl Close_Output_Handles(DIAG_HANDLE handle)
    {
        NWT_ENTRY(Close_Output_Handles)
        if (IsChannel(handle))
            g_card.open = false;
        return 0;
    }

    int __cdecl Diag_Mode_Detect(DIAG_HANDLE handle)
    {
        NWT_ENTRY(Diag_Mode_Detect)
        if (!IsChannel(handle))
            return 1;
        if (g_card.modeDetectDelay == NWTRIG_NEVER)
            return 1;
        if (g_card.modeDetectDelay > 0)
        {
            --g_card.modeDetectDelay;
            return 1;
        }
        return 0;
    }

    int __cdecl Diag_Hs_Rssi(DIAG_HANDLE handle)
    {
        NWT_ENTRY(Diag_Hs_Rssi)
        return IsChannel(handle) ? g_card.rssiLevel : -1;
    }

    int __cdecl Diag_New_Modem_Snapshot(DIAG_HANDLE handle, char* buffer, int* size)
    {
        NWT_ENTRY(Diag_New_Modem_Snapshot)
        if (!IsChannel(handle) || buffer == nullptr || size == nullptr || *size <= 0)
            return 1;
        CopyText(buffer, g_card.snapshot, static_cast<DWORD>(*size));
        return 0;
    }

    int __cdecl Diag_Software_Version_Label(DIAG_HANDLE handle, DWORD* version, DWORD* scratch1,
                                            DWORD* scratch2, char* label, char* date, char* time, void*,
                                            void*, void*, void*)
    {
        NWT_ENTRY(Diag_Software_Version_Label)
        if (!IsChannel(handle))
            return 1;
        *version = 412;
        *scratch1 = *scratch2 = 0;
        CopyText(label, "M5000-CDMA", 32);
        CopyText(date, "Mar 02 2006", 32);
        CopyText(time, "10:15:00", 32);
        return 0;
    }

    int __cdecl Diag_Hardware_major_version(DIAG_HANDLE)
    {
        NWT_ENTRY(Diag_Hardware_major_version)
        return 2;
    }

    int __cdecl Diag_Hardware_minor_version(DIAG_HANDLE)
    {
        NWT_ENTRY(Diag_Hardware_minor_version)
        return 7;
    }

    int __cdecl nam_directory_number_read(DIAG_HANDLE handle, int, char* buffer)
    {
        NWT_ENTRY(nam_directory_number_read)
        if (!IsChannel(handle))
            return 0;
        CopyText(buffer, g_card.number, 11);
        return 1;
    }

    int __cdecl nam_min1_min2_read(DIAG_HANDLE handle, int, char* buffer)
    {
        NWT_ENTRY(nam_min1_min2_read)
        if (!IsChannel(handle))
            return 1;
        CopyText(buffer, g_card.msid, 11);
        return 0;
    }

    int __cdecl Diag_CDMA_Off_Line(DIAG_HANDLE handle)
    {
        NWT_ENTRY(Diag_CDMA_Off_Line)
        if (!IsChannel(handle))
            return 1;
        g_card.offLine = true;
        return 0;
    }

    int __cdecl Diag_SPC(DIAG_HANDLE handle, const char* code)
    {
        NWT_ENTRY(Diag_SPC)
        if (!IsChannel(handle) || !g_card.offLine || code == nullptr || g_card.spc != code)
            return 1;
        g_card.serviceMode = true;
        return 0;
    }

    int __cdecl Diag_Control(DIAG_HANDLE handle, int mode)
    {
        NWT_ENTRY(Diag_Control)
        if (!IsChannel(handle) || mode != 2)
            return 1;
        g_card.offLine = false;
        g_card.serviceMode = false;
        return 0;
    }

    int __cdecl nam_directory_number_write(DIAG_HANDLE handle, int, const char* number)
    {
        NWT_ENTRY(nam_directory_number_write)
        if (!IsChannel(handle) || !g_card.serviceMode)
            return 2;
        g_card.number = number;
        return 1;
    }

    int __cdecl nam_min1_min2_write(DIAG_HANDLE handle, int, const char* msid)
    {
        NWT_ENTRY(nam_min1_min2_write)
        if (!IsChannel(handle) || !g_card.serviceMode)
            return 2;
        g_card.msid = msid;
        return 1;
    }

    int __cdecl min_checksum_write(DIAG_HANDLE handle, int, int)
    {
        NWT_ENTRY(min_checksum_write)
        return IsChannel(handle) && g_card.serviceMode ? 0 : 2;
    }

    // Resolved by the library and never called.
#define NWT_ANSWERS(name, answer)                                                                            \
    int __cdecl name(DIAG_HANDLE)                                                                            \
    {                                                                                                        \
        NWT_ENTRY(name)                                                                                      \
        return answer;                                                                                       \
    }
    NWT_ANSWERS(ESN_read, 0)
    NWT_ANSWERS(Diag_Roaming_Indicator_Status, 0)
    NWT_ANSWERS(Diag_Hs_Annun, 0)
    NWT_ANSWERS(Diag_Password, 0)

    // --- control ---------------------------------------------------------------------------------------
    void __cdecl NwtRigReset()
    {
        std::lock_guard<rig::CSlimLock> guard(g_lock);
        g_card = CARD();
    }

    void __cdecl NwtRigSetModeDetectDelay(int calls)
    {
        std::lock_guard<rig::CSlimLock> guard(g_lock);
        g_card.modeDetectDelay = calls;
    }

    void __cdecl NwtRigSetRssiLevel(int level)
    {
        std::lock_guard<rig::CSlimLock> guard(g_lock);
        g_card.rssiLevel = level;
    }

    void __cdecl NwtRigSetSnapshot(const char* text)
    {
        std::lock_guard<rig::CSlimLock> guard(g_lock);
        g_card.snapshot = text ? text : "";
    }

    void __cdecl NwtRigForceResult(const char* entry, int result, BOOL force)
    {
        std::lock_guard<rig::CSlimLock> guard(g_lock);
        if (force)
            g_card.recorder.Script(entry, result);
        else
            g_card.recorder.Unscript(entry);
    }

    int __cdecl NwtRigCallCount(const char* entry)
    {
        std::lock_guard<rig::CSlimLock> guard(g_lock);
        return static_cast<int>(g_card.recorder.Calls(entry));
    }

    void __cdecl NwtRigGetNam(char* number, char* msid, BOOL* offLine, BOOL* serviceMode)
    {
        std::lock_guard<rig::CSlimLock> guard(g_lock);
        CopyText(number, g_card.number, 16);
        CopyText(msid, g_card.msid, 16);
        *offLine = g_card.offLine;
        *serviceMode = g_card.serviceMode;
    }
}
