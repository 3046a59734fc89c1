// The caller's record of a text message to send to one recipient, as a caller fills it in.
#pragma once

#include <wan/wan.h>

#include <cwchar>

namespace rig
{

// The record points at destination and text, which the caller keeps until the message is sent.
inline WAN_SMS_HEADER_STRUCT OutgoingSms(const wchar_t* destination, const wchar_t* text)
{
    WAN_SMS_HEADER_STRUCT header = {};
    header.dwVersion = CWanSmsInterface::kSmsInterfaceVersion;
    header.dwSize = sizeof header;
    header.dwType = WAN_SMS_TYPE_SMS;
    header.dwTextSize = DWORD((std::wcslen(text) + 1) * sizeof(wchar_t));
    header.pSecondAddress = const_cast<wchar_t*>(destination);
    header.pText = const_cast<wchar_t*>(text);
    return header;
}

} // namespace rig
