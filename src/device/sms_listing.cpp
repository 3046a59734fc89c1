// Listed PDUs into cache records.
#include "device/sms_listing.h"

#include "device/utf16_text.h"

namespace
{
// A record's text holds what one PDU can carry, also when the user data is shown as nibbles.
constexpr size_t kMaxPartCharacters = 160;
} // namespace

void FillFromDeliver(CGsmSmsMsg& message, const wan::codec::SmsDeliver& deliver)
{
    message.m_strOriginAddress = ToCStringW(deliver.m_strOrigin);
    message.m_strTimeStamp = ToCStringW(deliver.m_serviceCentreTime.Text());
    FillFromUserData(message, deliver.m_userData);
}

void FillFromUserData(CGsmSmsMsg& message, const wan::codec::SmsUserData& userData)
{
    message.m_nCoding = static_cast<WAN_SMS_CODING_ENUM>(userData.m_coding);
    message.m_nClass = userData.m_nClassMask;
    message.m_Digest.Assign(userData.m_digest);
    message.m_nConcatRef = userData.m_concat ? userData.m_concat->m_nReference : message.m_nStorageIndex;
    message.m_nPartCount = userData.m_concat ? userData.m_concat->m_nCount : 0;
    message.m_nPartNumber = userData.m_concat ? userData.m_concat->m_nNumber : 0;
    message.m_strReplyAddress = ToCStringW(userData.m_strReplyAddress);
    message.m_strUserData = ToCStringW(std::u16string_view(userData.m_strText).substr(0, kMaxPartCharacters));
}

bool AddListedMessage(CSmsMessageArray& messages, const CGsmSmsMsg& message)
{
    for (INT_PTR i = messages.GetUpperBound(); i >= 0; --i)
    {
        CGsmSmsMsg& listed = messages[i];
        if (!(listed == message))
            continue;
        if (listed.m_dwStatus != WAN_SMS_STATUS_UNREAD && listed.m_dwStatus != message.m_dwStatus)
        {
            listed.m_dwStatus = message.m_dwStatus;
            listed.m_bReported = false;
        }
        return false;
    }
    messages.Add(message);
    return true;
}
