#include <support/pellum/device_detector.h>

#include <platform/handles.h>

#include <setupapi.h>

#include <cstring>

namespace
{

constexpr char kModemClass[] = "Modem";
constexpr char kAttachedToValue[] = "AttachedTo";
constexpr char kPortNameValue[] = "PortName";
constexpr DWORD kMaxInstanceIdChars = 200;

enum DETECTOR_COLUMN : int
{
    COLUMN_NAME = 0,
    COLUMN_DETAIL = 1, // the description, or a modem's port
};

std::string ReadProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    DWORD size = 0;
    SetupDiGetDeviceRegistryPropertyA(set, &device, property, nullptr, nullptr, 0, &size);
    if (size == 0)
        return std::string();
    std::vector<BYTE> buffer(size + 1);
    if (!SetupDiGetDeviceRegistryPropertyA(set, &device, property, nullptr, buffer.data(), size, nullptr))
        return std::string();
    return reinterpret_cast<const char*>(buffer.data());
}

std::string ReadInstanceId(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    char id[kMaxInstanceIdChars];
    if (!SetupDiGetDeviceInstanceIdA(set, &device, id, sizeof(id), nullptr))
        return std::string();
    return id;
}

std::string ReadStringValue(HKEY key, const char* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    std::vector<char> value(size + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return std::string();
    return value.data();
}

} // namespace

CDeviceDetector::CDeviceDetector() = default;

CDeviceDetector::CDeviceDetector(const char* deviceClass)
{
    SetDeviceClass(deviceClass);
}

CDeviceDetector::~CDeviceDetector()
{
    WaitForScan();
}

bool CDeviceDetector::SetDeviceClass(const char* className)
{
    WaitForScan();
    m_strClass = className;
    {
        CSingleLock guard(&m_Lock, TRUE);
        m_Rows.clear();
        m_nSelected = -1;
        m_bScanComplete = false;
    }
    return CreateGuidFromClass();
}

bool CDeviceDetector::CreateGuidFromClass()
{
    DWORD count = 0;
    m_bHaveGuid =
        !m_strClass.IsEmpty() && SetupDiClassGuidsFromNameA(m_strClass, &m_guidClass, 1, &count) && count > 0;
    return m_bHaveGuid;
}

std::vector<CDeviceDetector::DEVICE_ROW> CDeviceDetector::ScanNow() const
{
    std::vector<DEVICE_ROW> rows;
    if (!m_bHaveGuid)
        return rows;
    CDevInfoSet set(SetupDiGetClassDevsA(&m_guidClass, nullptr, nullptr, DIGCF_PRESENT));
    if (!set.IsValid())
        return rows;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set.Get(), index, &device); ++index)
        rows.push_back({ReadProperty(set.Get(), device, SPDRP_DEVICEDESC),
                        ReadProperty(set.Get(), device, SPDRP_FRIENDLYNAME),
                        ReadInstanceId(set.Get(), device)});
    return rows;
}

void CDeviceDetector::ScanDevices(bool bAsync)
{
    WaitForScan();
    {
        CSingleLock guard(&m_Lock, TRUE);
        m_bScanComplete = false;
    }
    if (bAsync)
    {
        m_hScanThread.Attach(CreateThread(nullptr, 0, ScanThread, this, 0, nullptr));
        if (m_hScanThread.IsValid())
            return;
    }
    std::vector<DEVICE_ROW> rows = ScanNow();
    CSingleLock guard(&m_Lock, TRUE);
    m_Rows = std::move(rows);
    m_nSelected = -1;
    m_bScanComplete = true;
}

DWORD WINAPI CDeviceDetector::ScanThread(void* context)
{
    auto* detector = static_cast<CDeviceDetector*>(context);
    std::vector<DEVICE_ROW> rows = detector->ScanNow();
    CSingleLock guard(&detector->m_Lock, TRUE);
    detector->m_Rows = std::move(rows);
    detector->m_nSelected = -1;
    detector->m_bScanComplete = true;
    return 0;
}

void CDeviceDetector::WaitForScan()
{
    if (!m_hScanThread.IsValid())
        return;
    WaitForSingleObject(m_hScanThread, INFINITE);
    m_hScanThread.Close();
}

bool CDeviceDetector::GetScanComplete()
{
    CSingleLock guard(&m_Lock, TRUE);
    return m_bScanComplete;
}

unsigned CDeviceDetector::GetScanCount()
{
    CSingleLock guard(&m_Lock, TRUE);
    return static_cast<unsigned>(m_Rows.size());
}

bool CDeviceDetector::SelectScannedDevice(int index)
{
    CSingleLock guard(&m_Lock, TRUE);
    if (index < 0 || static_cast<size_t>(index) >= m_Rows.size())
        return false;
    m_nSelected = index;
    return true;
}

bool CDeviceDetector::SelectDevice(const char* name)
{
    if (!name)
        return false;
    CSingleLock guard(&m_Lock, TRUE);
    for (size_t index = 0; index < m_Rows.size(); ++index)
    {
        if (m_Rows[index].friendlyName == name || m_Rows[index].description == name)
        {
            m_nSelected = static_cast<int>(index);
            return true;
        }
    }
    return false;
}

bool CDeviceDetector::GetSelectedRow(DEVICE_ROW& row)
{
    CSingleLock guard(&m_Lock, TRUE);
    if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_Rows.size())
        return false;
    row = m_Rows[m_nSelected];
    return true;
}

bool CDeviceDetector::CopyText(const std::string& text, char* buffer, DWORD size)
{
    if (!buffer || text.size() >= size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool CDeviceDetector::GetDeviceName(char* buffer, DWORD size)
{
    DEVICE_ROW row;
    return GetSelectedRow(row) &&
           CopyText(row.friendlyName.empty() ? row.description : row.friendlyName, buffer, size);
}

bool CDeviceDetector::GetDeviceDescription(char* buffer, DWORD size)
{
    DEVICE_ROW row;
    return GetSelectedRow(row) && CopyText(row.description, buffer, size);
}

bool CDeviceDetector::ProbeDevice(bool bRescan)
{
    DEVICE_ROW selected;
    if (!GetSelectedRow(selected))
        return false;
    std::vector<DEVICE_ROW> rows = ScanNow();
    for (size_t index = 0; index < rows.size(); ++index)
    {
        if (rows[index].instanceId != selected.instanceId)
            continue;
        if (bRescan)
        {
            WaitForScan();
            CSingleLock guard(&m_Lock, TRUE);
            m_Rows = std::move(rows);
            m_nSelected = static_cast<int>(index);
            m_bScanComplete = true;
        }
        return true;
    }
    return false;
}

void CDeviceDetector::GetColumnCaption(int column, char* buffer, DWORD size)
{
    if (column == COLUMN_NAME)
        CopyText("Name", buffer, size);
    else if (column == COLUMN_DETAIL)
        CopyText("Description", buffer, size);
}

void CDeviceDetector::GetColumnValue(int column, char* buffer, DWORD size)
{
    if (column == COLUMN_NAME)
        GetDeviceName(buffer, size);
    else if (column == COLUMN_DETAIL)
        GetDeviceDescription(buffer, size);
}

bool CDeviceDetector::GetRegistryProperty(const char* valueName, char* buffer, DWORD size, bool bDeviceKey)
{
    DEVICE_ROW row;
    if (!valueName || !GetSelectedRow(row) || !m_bHaveGuid)
        return false;
    CDevInfoSet set(SetupDiCreateDeviceInfoList(&m_guidClass, nullptr));
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    if (!set.IsValid() || !SetupDiOpenDeviceInfoA(set.Get(), row.instanceId.c_str(), nullptr, 0, &device))
        return false;
    HKEY key = SetupDiOpenDevRegKey(set.Get(), &device, DICS_FLAG_GLOBAL, 0,
                                    bDeviceKey ? DIREG_DEV : DIREG_DRV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return false;
    std::string value = ReadStringValue(key, valueName);
    RegCloseKey(key);
    return !value.empty() && CopyText(value, buffer, size);
}

CModemDetector::CModemDetector() : CDeviceDetector(kModemClass) {}

CModemDetector::~CModemDetector() = default;

void CModemDetector::GetColumnCaption(int column, char* buffer, DWORD size)
{
    if (column == COLUMN_NAME)
        CopyText("Modem", buffer, size);
    else if (column == COLUMN_DETAIL)
        CopyText("Port", buffer, size);
}

void CModemDetector::GetColumnValue(int column, char* buffer, DWORD size)
{
    if (column == COLUMN_NAME)
        GetDeviceName(buffer, size);
    else if (column == COLUMN_DETAIL)
        GetComPort(buffer, size);
}

bool CModemDetector::GetComPort(char* buffer, DWORD size)
{
    return GetRegistryProperty(kAttachedToValue, buffer, size, false) ||
           GetRegistryProperty(kPortNameValue, buffer, size, true);
}
