#include "rim_fixture.h"

#include <codec/sha1.h>

#include <map>
#include <stdexcept>

namespace gsmtest
{

namespace
{

// One USB device per hardware id for the whole program: the prefix's device tree does not take many
// plug and unplug rounds of the same device.
void PlugUsbDeviceOnce(const wchar_t* hardwareId)
{
    static std::map<std::wstring, std::unique_ptr<rig::CSimulatedDevice>> devices;
    if (devices.count(hardwareId))
        return;
    rig::DeviceDescription usb;
    usb.Class = rig::DeviceClass::Usb;
    usb.InstanceName = L"WANRIGUSB";
    usb.HardwareIds = {L"USB\\ROOT_HUB", hardwareId};
    usb.Description = L"BlackBerry";
    devices[hardwareId] = std::make_unique<rig::CSimulatedDevice>(usb);
}

} // namespace

// Each stand-in is loaded once and kept for the program: under Wine, a library built with the static
// C++ run time that is loaded and freed again and again stops loading after its second unload.
HMODULE LoadOnce(const char* name)
{
    static std::map<std::string, HMODULE> modules;
    HMODULE& module = modules[name];
    if (!module)
        module = LoadLibraryA(name);
    return module;
}

CRimSerialRig::CRimSerialRig(const char* name) : m_hModule(LoadOnce(name))
{
    if (!m_hModule || !GetProcAddress(m_hModule, "RimRigReset"))
        throw std::runtime_error(std::string("the stand-in ") + name + " is not beside the test");
    Entry<void(WINAPI*)()>("RimRigReset")();
}

CRimSerialRig::~CRimSerialRig()
{
    Entry<void(WINAPI*)()>("RimRigReset")();
}

template <typename FUNCTION> FUNCTION CRimSerialRig::Entry(const char* name) const
{
    return reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(GetProcAddress(m_hModule, name)));
}

void CRimSerialRig::SetInitResult(int result)
{
    Entry<void(WINAPI*)(int)>("RimRigSetInitResult")(result);
}

bool CRimSerialRig::StartAsking(int attemptsLeft)
{
    return Entry<BOOL(WINAPI*)(int)>("RimRigRequestPassword")(attemptsLeft) != FALSE;
}

std::optional<CRimSerialRig::ANSWER> CRimSerialRig::WaitForAnswer(DWORD timeoutMs)
{
    ANSWER answer = {};
    if (!Entry<BOOL(WINAPI*)(DWORD, int*, BYTE*)>("RimRigWaitForAnswer")(timeoutMs, &answer.result,
                                                                         answer.digest.data()))
        return std::nullopt;
    return answer;
}

std::optional<CRimSerialRig::ANSWER> CRimSerialRig::AskPassword(int attemptsLeft, DWORD timeoutMs)
{
    if (!StartAsking(attemptsLeft))
        return std::nullopt;
    return WaitForAnswer(timeoutMs);
}

bool CRimSerialRig::Log(const char* text)
{
    return Entry<BOOL(WINAPI*)(ULONG, LPCSTR)>("RimRigLog")(0, text) != FALSE;
}

DWORD CRimSerialRig::Calls(const char* entry)
{
    return Entry<DWORD(WINAPI*)(LPCSTR)>("RimRigGetCallCount")(entry);
}

int CRimSerialRig::LastDisconnectArgument()
{
    return Entry<int(WINAPI*)()>("RimRigLastDisconnectArgument")();
}

std::array<BYTE, 20> DigestOf(const std::string& password)
{
    const auto digest =
        wan::codec::Sha1::Of({reinterpret_cast<const uint8_t*>(password.data()), password.size()});
    std::array<BYTE, 20> bytes;
    std::copy(digest.begin(), digest.end(), bytes.begin());
    return bytes;
}

RimTest::RimTest(const wchar_t* hardwareId) : m_abort(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    PlugUsbDeviceOnce(hardwareId);
    m_features.hAbortEvent = m_abort.get();
    m_features.CreatedByManager = 1;
    m_features.SmsReadOnly = 0x4003;
    CDiagnostic::AddSink(&m_log);
}

RimTest::~RimTest()
{
    if (HasFailure())
        for (const CLogCapture::LINE& line : m_log.GetLines())
            std::printf("log: %s\n", line.line.c_str());
    SetEvent(m_abort.get());
    m_device.reset();
    CDiagnostic::RemoveSink(&m_log);
}

void RimTest::Create()
{
    m_device.reset(new CTestRim(nullptr, &m_features));
}

bool RimTest::Open()
{
    if (!m_device)
        Create();
    return m_device->OpenDevice("COM5", &m_sink, CALLER_BAUD);
}

} // namespace gsmtest
