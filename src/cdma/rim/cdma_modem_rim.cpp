// CdmaModemRim: the handheld's search, library and password through the handheld core; the rest is the
// generic CDMA AT modem, less messages.
#include "cdma/rim/cdma_modem_rim.h"

#include "cdma/cdma_internal.h"

using namespace cdma;

CdmaModemRim::CdmaModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CRimHandheldDriver(hWnd, features, "CdmaModemRim", LOG_CATEGORY)
{
    // The handheld gives the +CSQ and +CSS fields without their prefix.
    m_bCheckResponseFormat = false;
}

CdmaModemRim::~CdmaModemRim() = default;

E_SMS_STATUS CdmaModemRim::SmsReadMessages(CSmsMessageArray&, bool&, bool&)
{
    return SMS_STATUS_FAILURE;
}
