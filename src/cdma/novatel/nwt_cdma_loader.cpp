#include "cdma/novatel/nwt_cdma_loader.h"

#include "cdma/cdma_internal.h"
#include "device/sdk/library_binding.h"

#include <iterator>

using namespace cdma;

namespace
{

using LIBRARY_BINDING = CNwtCdmaLoader;

// A missing entry is a null pointer, and nothing is logged for it.
constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kEntries[] = {WAN_NWT_CDMA_ENTRIES(WAN_LIBRARY_OPTIONAL_ROW)};
static_assert(std::size(kEntries) == 21);

constexpr VENDOR_LIBRARY_LOG kLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Novatel %s",
    .pszLoaded = "CNwtCdmaLoader %s %s",
    .pszEntryMissing = nullptr,
};

template <typename FUNCTION, typename... ARGS>
auto CallOrZero(FUNCTION entry, ARGS... args) -> decltype(entry(args...))
{
    return entry ? entry(args...) : 0;
}

} // namespace

CNwtCdmaLoader::CNwtCdmaLoader()
{
    if (LoadVendorLibrary(m_library, LIBRARY_NAME, kLog))
        ResolveVendorEntries(m_library, *this, kEntries, kLog);
}

CNwtCdmaLoader::~CNwtCdmaLoader()
{
    m_library.Free();
}

CNwtCdmaLoader* CNwtCdmaLoader::GetInstance()
{
    return CSharedLibraryBinding<CNwtCdmaLoader>::GetInstance();
}

int CNwtCdmaLoader::Get_Secondary_Port_Number()
{
    return CallOrZero(m_Get_Secondary_Port_Number);
}

NWT_DIAG_HANDLE CNwtCdmaLoader::Open_Output_Handles(int port, int baud)
{
    return CallOrZero(m_Open_Output_Handles, port, baud);
}

int CNwtCdmaLoader::Close_Output_Handles(NWT_DIAG_HANDLE handle)
{
    return CallOrZero(m_Close_Output_Handles, handle);
}

int CNwtCdmaLoader::Diag_Mode_Detect(NWT_DIAG_HANDLE handle)
{
    return CallOrZero(m_Diag_Mode_Detect, handle);
}

int CNwtCdmaLoader::Diag_Hs_Rssi(NWT_DIAG_HANDLE handle)
{
    return CallOrZero(m_Diag_Hs_Rssi, handle);
}

int CNwtCdmaLoader::Diag_New_Modem_Snapshot(NWT_DIAG_HANDLE handle, char* buffer, int* size)
{
    return CallOrZero(m_Diag_New_Modem_Snapshot, handle, buffer, size);
}

int CNwtCdmaLoader::Diag_Software_Version_Label(NWT_DIAG_HANDLE handle, DWORD* version, char* label,
                                                char* buildDate, char* buildTime)
{
    // The entry's last four pointers are not documented: each gets a zeroed buffer as large as a text.
    DWORD scratch1 = 0;
    DWORD scratch2 = 0;
    char spare[4][VERSION_TEXT_SIZE] = {};
    return CallOrZero(m_Diag_Software_Version_Label, handle, version, &scratch1, &scratch2, label, buildDate,
                      buildTime, static_cast<void*>(spare[0]), static_cast<void*>(spare[1]),
                      static_cast<void*>(spare[2]), static_cast<void*>(spare[3]));
}

int CNwtCdmaLoader::Diag_Hardware_major_version(NWT_DIAG_HANDLE handle)
{
    return CallOrZero(m_Diag_Hardware_major_version, handle);
}

int CNwtCdmaLoader::Diag_Hardware_minor_version(NWT_DIAG_HANDLE handle)
{
    return CallOrZero(m_Diag_Hardware_minor_version, handle);
}

int CNwtCdmaLoader::nam_directory_number_read(NWT_DIAG_HANDLE handle, int nam, char* buffer)
{
    return CallOrZero(m_nam_directory_number_read, handle, nam, buffer);
}

int CNwtCdmaLoader::nam_min1_min2_read(NWT_DIAG_HANDLE handle, int nam, char* buffer)
{
    return CallOrZero(m_nam_min1_min2_read, handle, nam, buffer);
}

int CNwtCdmaLoader::Diag_CDMA_Off_Line(NWT_DIAG_HANDLE handle)
{
    return CallOrZero(m_Diag_CDMA_Off_Line, handle);
}

int CNwtCdmaLoader::Diag_SPC(NWT_DIAG_HANDLE handle, const char* code)
{
    return CallOrZero(m_Diag_SPC, handle, code);
}

int CNwtCdmaLoader::Diag_Control(NWT_DIAG_HANDLE handle, int mode)
{
    return CallOrZero(m_Diag_Control, handle, mode);
}

int CNwtCdmaLoader::nam_directory_number_write(NWT_DIAG_HANDLE handle, int nam, const char* number)
{
    return CallOrZero(m_nam_directory_number_write, handle, nam, number);
}

int CNwtCdmaLoader::nam_min1_min2_write(NWT_DIAG_HANDLE handle, int nam, const char* msid)
{
    return CallOrZero(m_nam_min1_min2_write, handle, nam, msid);
}

int CNwtCdmaLoader::min_checksum_write(NWT_DIAG_HANDLE handle, int nam, int value)
{
    return CallOrZero(m_min_checksum_write, handle, nam, value);
}
