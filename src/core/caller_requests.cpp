// The caller's SIM-security and provisioning requests: each runs as a generic request on the event
// processor through the typed request, which copies the PIN texts into the request so that a call
// made from inside a callback never leaves the queued request with texts that are gone. PIN texts
// are never logged.
#include "core/sync_request.h"

namespace VelnorFsmGprs
{

bool CGprsFsmImplementation::SetPin(CString pin, CString puk)
{
    CDiagnostic::Log(WAN_FSM_LOG, "SetPin");
    GENERIC_SET_PIN_REQUEST block{pin, puk};
    return SendTypedRequest(GENERIC_SET_PIN, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::SetSimSecurity(CString pin, bool enable)
{
    GENERIC_SIM_SECURITY_REQUEST block{pin, enable};
    return SendTypedRequest(GENERIC_SET_SIM_SECURITY, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::ChangePin(CString newPin, CString currentPin, E_SIM_STATUS which)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "ChangePin %d", static_cast<int>(which));
    DWORD code = 0;
    if (which == E_SIM_PIN_REQUIRED)
        code = DEV_SIM_PIN_REQUIRED;
    else if (which == E_SIM_PIN2_REQUIRED)
        code = DEV_SIM_PIN2_REQUIRED;
    else
        return false;
    GENERIC_CHANGE_PIN_REQUEST block{newPin, currentPin, code};
    return SendTypedRequest(GENERIC_CHANGE_PIN, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::ChangePin(CString newPin, CString currentPin, SIM_STATUS_ENUM which)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "ChangePin %d", static_cast<int>(which));
    if (which != SIM_PIN_REQUIRED && which != SIM_PIN2_REQUIRED)
        return false;
    GENERIC_CHANGE_PIN_REQUEST block{newPin, currentPin, which};
    return SendTypedRequest(GENERIC_CHANGE_PIN, block, REQUEST_INPUTS_ONLY);
}

UINT CGprsFsmImplementation::GetLastMIPerror()
{
    if (!HasDevice())
    {
        SetNoDeviceError();
        return 0;
    }
    GENERIC_MIP_ERROR_REQUEST block{0};
    SendTypedRequest(GENERIC_GET_LAST_MIP_ERROR, block, REQUEST_WITH_ANSWER);
    return block.nError;
}

} // namespace VelnorFsmGprs
