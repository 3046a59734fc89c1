// GprsModemRim: the handheld's search, library and password through the handheld core; the rest is the
// generic AT modem, less SMS and the phonebook.
#include "gsm/rim/gprs_modem_rim.h"

#include "gsm/modem_internal.h"

using namespace gsm;

RIM_PASSWORD_STATE GprsModemRim::s_PasswordState;

GprsModemRim::GprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features),
      m_Handheld(*this, s_PasswordState, *this, "GprsModemRim", LOG_CATEGORY)
{
}

GprsModemRim::~GprsModemRim() = default;

bool GprsModemRim::OpenDevice(const char* port, long baud)
{
    m_Handheld.ResetEvents();
    if (!m_Handheld.FindHandheld())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemRim::Device not plugged in and not attempted to open");
        return false;
    }
    // After a cancel the library is never loaded again in this process.
    if (!s_PasswordState.m_bCancelledPassword)
        SetupRimDll(0);
    if (!m_Handheld.IsLibraryLoaded())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemRim::OpenDevice,  Rim Library not loaded.");
        return false;
    }
    return GprsModemGeneric::OpenDevice(port, baud);
}

void GprsModemRim::CloseDevice()
{
    m_Handheld.SignalClose();
    GprsModemGeneric::CloseDevice();
}

bool GprsModemRim::QueryPowerLevel()
{
    const bool result = GprsModemGeneric::QueryPowerLevel();
    // The handheld reports no level of its own while its radio is on.
    if (GetPowerLevelValue() == WAN_DEV_POWER_NONE)
        SetPowerLevelValue(WAN_DEV_POWER_ON);
    return result;
}

void GprsModemRim::SetSpecialPassword(bool cancel, const char* password)
{
    m_Handheld.SetSpecialPassword(cancel, password);
}

void GprsModemRim::SetMessageFromDevice(MESSAGE_FROM_DEVICE_FN callback)
{
    m_Handheld.SetMessageFromDevice(callback);
}

int GprsModemRim::handlePasswordRequired(int attemptsLeft, unsigned char* digest20)
{
    return m_Handheld.HandlePasswordRequired(attemptsLeft, digest20, &GprsModemRim::PasswordReply);
}

bool GprsModemRim::handleLog(unsigned long, char* text)
{
    m_Handheld.HandleLog(text);
    return true;
}

void GprsModemRim::isActive(bool) {}

void GprsModemRim::authResult(bool) {}

MTD_RESULT GprsModemRim::MessageToDevice(MESSAGE_TO_DEVICE kind, void* data, int size)
{
    return CRimHandheld::MessageToDevice(this, kind, data, size);
}

MTD_RESULT GprsModemRim::PasswordReply(MESSAGE_TO_DEVICE kind, void* data, int size)
{
    return CRimHandheld::MessageToDevice(s_PasswordState.m_pPasswordDevice, kind, data, size);
}

// --- no SMS and no phonebook on the handheld: the device defaults -------------------------------------

E_SMS_STATUS GprsModemRim::SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all)
{
    return GprsDevice::SmsReadMessages(messages, first, all);
}

bool GprsModemRim::SmsDelete(CSmsMessageArray& messages, int index)
{
    return GprsDevice::SmsDelete(messages, index);
}

bool GprsModemRim::SmsSend(const wchar_t* address, const wchar_t* text, bool flag)
{
    return GprsDevice::SmsSend(address, text, flag);
}

bool GprsModemRim::QuerySmsCenterAddr()
{
    return GprsDevice::QuerySmsCenterAddr();
}

DWORD GprsModemRim::GetPhonebookMems()
{
    return GprsDevice::GetPhonebookMems();
}

bool GprsModemRim::GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info)
{
    return GprsDevice::GetPhonebookInfo(storage, info);
}

bool GprsModemRim::GetPhonebookEntries(DWORD storage, CPhonebook& phonebook)
{
    return GprsDevice::GetPhonebookEntries(storage, phonebook);
}

bool GprsModemRim::WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info)
{
    return GprsDevice::WritePhonebookEntry(entry, info);
}
