// The SMS message record and its digest.
#include "device/gsm_sms_msg.h"

#include "codec/md5.h"

#include <algorithm>
#include <cstring>
#include <span>

CSmsDigest::CSmsDigest()
{
    Clear();
}

CSmsDigest::~CSmsDigest() = default;

void CSmsDigest::Compute(const BYTE* data, int length)
{
    // A negative length is a decoder's fault, not a message: digest nothing rather than read wild.
    if (!data || length <= 0)
    {
        Clear();
        return;
    }
    const auto digest = wan::codec::Md5::Of(std::span<const BYTE>(data, static_cast<size_t>(length)));
    static_assert(sizeof(digest) == kDigestBytes);
    std::copy(digest.begin(), digest.end(), m_abDigest);
}

void CSmsDigest::Assign(std::span<const BYTE, kDigestBytes> digest)
{
    std::copy(digest.begin(), digest.end(), m_abDigest);
}

bool CSmsDigest::Equals(const CSmsDigest& other) const
{
    return std::memcmp(m_abDigest, other.m_abDigest, kDigestBytes) == 0;
}

void CSmsDigest::Clear()
{
    std::memset(m_abDigest, 0, kDigestBytes);
}

bool CSmsDigest::IsEmpty() const
{
    return std::all_of(std::begin(m_abDigest), std::end(m_abDigest), [](BYTE b) { return b == 0; });
}

CGsmSmsMsg::CGsmSmsMsg()
{
    Clear();
}

void CGsmSmsMsg::Clear()
{
    m_Digest.Clear();
    m_dwStorage = WAN_DEV_MEM_NONE;
    m_nStorageIndex = 0;
    m_dwStatus = kNoStatus;
    m_nTextLength = 0;
    m_nMessageId = kNoIndex;
    m_nViewerId = kNoIndex;
    m_nConcatRef = kNoIndex;
    m_nPartNumber = 0;
    m_nPartCount = 0;
    m_bComplete = false;
    m_bHead = false;
    m_bReported = false;
    m_bInViewer = false;
    m_bAbsorbed = false;
    m_bUnlinked = true;
    m_nClass = 0;
    m_strReplyAddress.Empty();
    m_strOriginAddress.Empty();
    m_strEmailAddress.Empty();
    m_strTimeStamp.Empty();
    m_strDestAddress.Empty();
    m_strEmailDestAddress.Empty();
    m_strServiceCentre.Empty();
    m_strSubject.Empty();
    m_bEmail = false;
    m_strUserData.Empty();
    m_strText.Empty();
    m_PartTable.RemoveAll();
    m_nNextDuplicate = kNoIndex;
    m_nCoding = WAN_SMS_CODING_DEFAULT;
}

bool CGsmSmsMsg::operator==(const CGsmSmsMsg& other) const
{
    return m_dwStorage == other.m_dwStorage && m_nStorageIndex == other.m_nStorageIndex &&
           m_Digest.Equals(other.m_Digest) && m_nConcatRef == other.m_nConcatRef &&
           m_nPartNumber == other.m_nPartNumber && m_nPartCount == other.m_nPartCount &&
           m_strTimeStamp == other.m_strTimeStamp && m_strOriginAddress == other.m_strOriginAddress &&
           m_strDestAddress == other.m_strDestAddress && m_strUserData == other.m_strUserData;
}
