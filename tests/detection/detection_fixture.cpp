/*
 * Drives the device manager's public calls for the tests and supplies the drivers that the probe
 * builds. Lists are read in two steps: Sized asks for the size and writes the header, then
 * ReadDeviceList or FindSupported fills that buffer. DetectionTest clears the abort event, a
 * registry key and the catalogue file, so that one test's state does not reach the next. A
 * scripted driver finds its answers by device type in a static map and notes what happens to it in
 * a static journal, and ScriptedDriversTest empties both before its driver table takes effect.
 */
#include "detection_fixture.h"

#include <support/pellum/reg_entry.h>

#include <wan/wan_base_xml.h>

#include <cstdio>
#include <cwchar>

// Script() looks a type up with operator[], which inserts a default DEVICE_SCRIPT when there is
// none. A driver whose type no test has scripted therefore opens, is ready and reports model
// "VW-100".
std::map<DWORD, DEVICE_SCRIPT> CScriptedDevice::s_scripts;
DEVICE_JOURNAL CScriptedDevice::s_journal;

// Returns the first record of that name. The pointer leads into buffer and is lost once the buffer
// is reassigned. A record without a name compares as an empty string.
WAN_DEVICE_INFO_STRUCT* DEVICE_LIST::Find(const std::wstring& friendlyName)
{
    for (DWORD index = 0; index < count; ++index)
    {
        if (StringOf(Records()[index], WAN_DEV_STR_FRIENDLY_NAME) == friendlyName)
            return &Records()[index];
    }
    return nullptr;
}

std::wstring StringOf(const WAN_DEVICE_INFO_STRUCT& record, int index)
{
    // A field that holds several strings yields only its first, because the conversion stops at
    // the first zero.
    return record.Strings[index] ? record.Strings[index] : L"";
}

namespace
{

DEVICE_LIST Sized()
{
    DEVICE_LIST list;
    // The result is ignored on purpose: with no buffer and a capacity of 0, "too small" is the
    // usual answer, and only the size and count matter.
    GetDeviceInfo(&list.bytes, &list.count, nullptr);
    // The extra record leaves room for the header written below even when the list is empty and
    // bytes is 0.
    list.buffer.assign(list.bytes + WAN_DEVICE_INFO_SIZE_V3, 0);
    list.Records()->Version = WAN_DEVICE_INFO_VERSION;
    list.Records()->Size = WAN_DEVICE_INFO_SIZE_V3;
    return list;
}

} // namespace

DEVICE_LIST ReadDeviceList()
{
    DEVICE_LIST list = Sized();
    EXPECT_EQ(WAN_RESULT_OK, GetDeviceInfo(&list.bytes, &list.count, list.Records()));
    return list;
}

DEVICE_LIST FindSupported(DWORD* supportedCount)
{
    // As the connection manager does: a match may add strings (a library name), and the caller then
    // tries again with the size it was told.
    DEVICE_LIST list = Sized();
    DWORD supported = 0;
    // Starting from "too small" lets the loop run its first attempt; after that, only the same
    // answer earns another one, up to three in all.
    DWORD result = WAN_RESULT_BUFFER_TOO_SMALL;
    for (int attempt = 0; attempt < 3 && result == WAN_RESULT_BUFFER_TOO_SMALL; ++attempt)
    {
        if (attempt > 0)
        {
            // assign zeroes the whole buffer, so the header has to be written again before the
            // next call.
            list.buffer.assign(list.bytes + WAN_DEVICE_INFO_SIZE_V3, 0);
            list.Records()->Version = WAN_DEVICE_INFO_VERSION;
            list.Records()->Size = WAN_DEVICE_INFO_SIZE_V3;
        }
        // A count of 0 is refused with WAN_RESULT_INVALID_VALUE, so an empty list passes 1; the
        // spare record from Sized backs that up.
        result = FindSupportedDevices(&list.bytes, list.count ? list.count : 1, &supported, list.Records());
    }
    EXPECT_EQ(WAN_RESULT_OK, result);
    if (supportedCount)
        *supportedCount = supported;
    return list;
}

DWORD DetectAll()
{
    DWORD added = 0, removed = 0, count = 0;
    // Without an earlier list to compare with, each device present counts as new.
    EXPECT_EQ(WAN_RESULT_OK, DetectDevices(&added, &removed, &count, nullptr));
    return count;
}

rig::DeviceDescription PortDescription(const std::wstring& friendlyName, const std::wstring& port,
                                       std::vector<std::wstring> hardwareIds)
{
    rig::DeviceDescription description;
    description.Class = rig::DeviceClass::Ports;
    description.FriendlyName = friendlyName;
    description.Description = friendlyName;
    description.HardwareIds = std::move(hardwareIds);
    description.PortName = port;
    return description;
}

namespace
{

std::string CataloguePath()
{
    return std::string(CBaseXML::GetExeDir().GetString()) + "\\DeviceManager.xml";
}

} // namespace

void DetectionTest::SetUp()
{
    // While the abort event is set, detection calls end with WAN_RESULT_ABORTED, so an event left
    // set would fail the test from its first call.
    AbortDeviceDetection(FALSE);
    CQDRegEntry(HKEY_CURRENT_USER).DeleteSubKey("Wan");
    std::remove(CataloguePath().c_str());
}

// The devices go first and the enumeration comes last, so the manager's list is rebuilt without
// them. The abort event has to be cleared in between, or that final DetectAll would fail.
void DetectionTest::TearDown()
{
    m_devices.clear();
    AbortDeviceDetection(FALSE);
    CDeviceManager::GetInstance()->SetActiveDevice(nullptr, nullptr);
    std::remove(CataloguePath().c_str());
    DetectAll();
}

void DetectionTest::WriteCatalogue(const char* xml)
{
    FILE* file = std::fopen(CataloguePath().c_str(), "wb");
    // A failed ASSERT leaves only this helper; the calling test carries on without a catalogue.
    ASSERT_NE(file, nullptr);
    std::fputs(xml, file);
    std::fclose(file);
}

std::unique_ptr<rig::CSimulatedDevice> DetectionTest::Plug(const rig::DeviceDescription& description)
{
    return std::make_unique<rig::CSimulatedDevice>(description);
}

// --- scripted drivers --------------------------------------------------------------------------------------

CScriptedDevice::CScriptedDevice(DWORD type, HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsDevice(hWnd, features), m_dwType(type)
{
    s_journal.constructedTypes.push_back(type);
    s_journal.features.push_back(*features);
    // The structure copied above keeps just the pointer to the secondary port, so the text is
    // saved here for tests that read it after the driver is gone.
    s_journal.secondaryPorts.push_back(features->SecondaryPort ? features->SecondaryPort : "");
}

CScriptedDevice::~CScriptedDevice()
{
    ++s_journal.deleted;
}

bool CScriptedDevice::OpenDevice(const char* port, long)
{
    s_journal.openedPorts.push_back(port ? port : "");
    // Set before the script may refuse, so that GetDeviceOpenErrorCode has the reason for a failed
    // open. The port is noted earlier still, which records refused attempts too.
    m_eOpenError = Script().eOpenError;
    if (!Script().bOpens)
        return false;
    if (Script().bInRasConnect)
    {
        // A card that is dialled up: its driver learnt what it is before the line was taken.
        SetManufacturerValue(Script().strManufacturer.c_str());
        SetModemIdentifyValue(Script().strModel.c_str());
    }
    if (Script().bAskPassword && m_pDeviceNotify)
    {
        // The handheld sends its request with a pair on its own stack.
        DEVICE_EVENT_PAIR pair{34, 0};
        // The pair ends with this block, so a receiver that needs it after the call has to copy
        // it.
        m_pDeviceNotify->NotifyDeviceEvent(34, &pair);
    }
    return true;
}

bool CScriptedDevice::IsDeviceReady()
{
    ++s_journal.readyQueries;
    return Script().bReady;
}

bool CScriptedDevice::IsInRasConnect()
{
    return Script().bInRasConnect;
}

bool CScriptedDevice::QueryImei()
{
    SetImeiValue(Script().strImei.c_str());
    // An empty IMEI in the script makes the query fail; the other identity queries report success
    // whatever their text.
    return !Script().strImei.empty();
}

bool CScriptedDevice::QueryManufacturersIdentity()
{
    // The hook runs before the manufacturer is read from the script, so a change it makes to
    // strManufacturer shows in this same answer.
    if (Script().onIdentify)
        Script().onIdentify(this);
    SetManufacturerValue(Script().strManufacturer.c_str());
    return true;
}

bool CScriptedDevice::QueryModemIdentity()
{
    SetModemIdentifyValue(Script().strModel.c_str());
    return true;
}

bool CScriptedDevice::QueryRevisionNumber()
{
    SetRevisionNumberIdentityValue(Script().strRevision.c_str());
    return true;
}

bool CScriptedDevice::QuerySubNumber()
{
    SetSubNumberValue(Script().strOwnNumber.c_str());
    return true;
}

int CScriptedDevice::GetActiveProfile()
{
    return Script().nActiveProfile;
}

E_OPEN_DEV CScriptedDevice::GetDeviceOpenErrorCode()
{
    return m_eOpenError;
}

void CScriptedDevice::SetSpecialPassword(bool cancelled, const char* password)
{
    s_journal.passwords.push_back(cancelled ? "<cancelled>" : (password ? password : ""));
}

void CScriptedDevice::PreDelete()
{
    if (Script().onPreDelete)
        Script().onPreDelete(this);
}

namespace
{

// The two flags are ManagerOnly and GatewayComm, in that order: only the dynamic type is kept from
// the probe, and only the second Novatel type is forced onto the gateway.
const DEVICE_DRIVER_ROW kScriptedDrivers[] = {
    {WAN_DEV_GPRS_GENERIC, &CreateScripted<WAN_DEV_GPRS_GENERIC>, false, false},
    {WAN_DEV_GPRS_NOVATEL_31, &CreateScripted<WAN_DEV_GPRS_NOVATEL_31>, false, true},
    {WAN_DEV_GPRS_RIM, &CreateScripted<WAN_DEV_GPRS_RIM>, false, false},
    {WAN_DEV_CDMA_GENERIC, &CreateScripted<WAN_DEV_CDMA_GENERIC>, false, false},
    {WAN_DEV_CDMA_RIM, &CreateScripted<WAN_DEV_CDMA_RIM>, false, false},
    {WAN_DEV_DYNAMIC, &CreateScripted<WAN_DEV_DYNAMIC>, true, false},
};

} // namespace

void ScriptedDriversTest::SetUp()
{
    DetectionTest::SetUp();
    CScriptedDevice::s_scripts.clear();
    CScriptedDevice::s_journal = DEVICE_JOURNAL{};
    m_table = std::make_unique<CDeviceDriverTableScope>(kScriptedDrivers);
}

void ScriptedDriversTest::TearDown()
{
    // The scripted table goes before the base class cleans up, so the final enumeration runs
    // without it.
    m_table.reset();
    DetectionTest::TearDown();
}
