// CNwtCdmaLoader: the binding of Novatel's CDMA diagnostic library "nwtcdmaloader.dll", loaded at run
// time by name. CdmaModemNovatel opens the card's diagnostic channel through it and reads signal,
// status, versions, the NAM's number and MSID, and writes them in service mode.
//
// One instance per process, made on first use and kept until the process ends. A missing entry is a
// null pointer; its wrapper then returns 0 without calling, which the driver must not take for
// success where the library's success is 0 (the *Present tests tell).
//
// Threads: the wrappers take no lock; the driver calls them from the event processor and, when the
// engineering-menu tool takes the port, from the window thread.
#pragma once

#include "platform/library.h"

#include <windows.h>

// The handle of the diagnostic channel: a 32-bit value of the library's, 0 when closed.
typedef DWORD NWT_DIAG_HANDLE;

// Every entry of the library, in the order it is looked up; none is required.
#define WAN_NWT_CDMA_ENTRIES(ROW)                                                                            \
    ROW(PFN_HANDLE_ONLY, ESN_read)                                                                           \
    ROW(PFN_OPEN, Open_Output_Handles)                                                                       \
    ROW(PFN_GET_PORT, Get_Secondary_Port_Number)                                                             \
    ROW(PFN_HANDLE_ONLY, Diag_Mode_Detect)                                                                   \
    ROW(PFN_HANDLE_ONLY, Close_Output_Handles)                                                               \
    ROW(PFN_HANDLE_ONLY, Diag_Hs_Rssi)                                                                       \
    ROW(PFN_WITH_TEXT, Diag_SPC)                                                                             \
    ROW(PFN_WITH_NUMBER, Diag_Control)                                                                       \
    ROW(PFN_NAM_READ, nam_directory_number_read)                                                             \
    ROW(PFN_NAM_WRITE, nam_directory_number_write)                                                           \
    ROW(PFN_NAM_WRITE, nam_min1_min2_write)                                                                  \
    ROW(PFN_NAM_READ, nam_min1_min2_read)                                                                    \
    ROW(PFN_HANDLE_ONLY, Diag_Roaming_Indicator_Status)                                                      \
    ROW(PFN_HANDLE_ONLY, Diag_Hs_Annun)                                                                      \
    ROW(PFN_HANDLE_ONLY, Diag_CDMA_Off_Line)                                                                 \
    ROW(PFN_HANDLE_ONLY, Diag_Password)                                                                      \
    ROW(PFN_CHECKSUM, min_checksum_write)                                                                    \
    ROW(PFN_SNAPSHOT, Diag_New_Modem_Snapshot)                                                               \
    ROW(PFN_HANDLE_ONLY, Diag_Hardware_major_version)                                                        \
    ROW(PFN_HANDLE_ONLY, Diag_Hardware_minor_version)                                                        \
    ROW(PFN_VERSION_LABEL, Diag_Software_Version_Label)

class WAN_API CNwtCdmaLoader : public CSharedLibraryBinding<CNwtCdmaLoader>
{
public:
    static constexpr const char* LIBRARY_NAME = "nwtcdmaloader.dll";
    // How large each text buffer behind the pointers of Diag_Software_Version_Label is.
    static constexpr int VERSION_TEXT_SIZE = 256;

    // The entries, all plain C calls with 32-bit arguments.
    typedef int(__cdecl* PFN_HANDLE_ONLY)(NWT_DIAG_HANDLE handle);
    typedef int(__cdecl* PFN_GET_PORT)();
    typedef NWT_DIAG_HANDLE(__cdecl* PFN_OPEN)(int port, int baud);
    typedef int(__cdecl* PFN_SNAPSHOT)(NWT_DIAG_HANDLE handle, char* buffer, int* size);
    typedef int(__cdecl* PFN_VERSION_LABEL)(NWT_DIAG_HANDLE handle, DWORD* version, DWORD* scratch1,
                                            DWORD* scratch2, char* label, char* buildDate, char* buildTime,
                                            void* spare1, void* spare2, void* spare3, void* spare4);
    typedef int(__cdecl* PFN_NAM_READ)(NWT_DIAG_HANDLE handle, int nam, char* buffer);
    typedef int(__cdecl* PFN_NAM_WRITE)(NWT_DIAG_HANDLE handle, int nam, const char* text);
    typedef int(__cdecl* PFN_WITH_TEXT)(NWT_DIAG_HANDLE handle, const char* text);
    typedef int(__cdecl* PFN_WITH_NUMBER)(NWT_DIAG_HANDLE handle, int number);
    typedef int(__cdecl* PFN_CHECKSUM)(NWT_DIAG_HANDLE handle, int nam, int value);

    // Loads the library and resolves its entries; logs what was loaded or that it is missing.
    CNwtCdmaLoader();
    virtual ~CNwtCdmaLoader();

    // The instance, made on first use; null when the library cannot be loaded (the next call tries again).
    static CNwtCdmaLoader* GetInstance();
    bool IsBound() const { return m_library.IsLoaded(); }

    // One wrapper per entry the driver uses: the entry's result, or 0 when it is missing.
    int Get_Secondary_Port_Number();
    NWT_DIAG_HANDLE Open_Output_Handles(int port, int baud);
    int Close_Output_Handles(NWT_DIAG_HANDLE handle);
    int Diag_Mode_Detect(NWT_DIAG_HANDLE handle);
    int Diag_Hs_Rssi(NWT_DIAG_HANDLE handle);
    int Diag_New_Modem_Snapshot(NWT_DIAG_HANDLE handle, char* buffer, int* size);
    int Diag_Software_Version_Label(NWT_DIAG_HANDLE handle, DWORD* version, char* label, char* buildDate,
                                    char* buildTime);
    int Diag_Hardware_major_version(NWT_DIAG_HANDLE handle);
    int Diag_Hardware_minor_version(NWT_DIAG_HANDLE handle);
    int nam_directory_number_read(NWT_DIAG_HANDLE handle, int nam, char* buffer);
    int nam_min1_min2_read(NWT_DIAG_HANDLE handle, int nam, char* buffer);
    int Diag_CDMA_Off_Line(NWT_DIAG_HANDLE handle);
    int Diag_SPC(NWT_DIAG_HANDLE handle, const char* code);
    int Diag_Control(NWT_DIAG_HANDLE handle, int mode);
    int nam_directory_number_write(NWT_DIAG_HANDLE handle, int nam, const char* number);
    int nam_min1_min2_write(NWT_DIAG_HANDLE handle, int nam, const char* msid);
    int min_checksum_write(NWT_DIAG_HANDLE handle, int nam, int value);

    // --- the entries; null when missing --------------------------------------------------------------
    WAN_NWT_CDMA_ENTRIES(WAN_LIBRARY_MEMBER)

private:
    CLibrary m_library;
};
