// CGsmSmsMsg: one short message, or one part of a concatenated message, as the device layer reads it
// from a card. Drivers fill arrays of these from a message listing; the device layer joins the parts and
// hands the messages to the caller; the connection manager turns them into message-viewer messages.
//
// CSmsDigest is the MD5 of a part's user data, by which the same part is recognised when a listing
// shows it again or when a card holds it twice.
//
// Plain values: no lock, no thread affinity; whoever owns the array guards it.
#pragma once

#include <wan/wan_records.h>

#include <span>

class WAN_API CSmsDigest
{
public:
    static constexpr int kDigestBytes = 16;

    CSmsDigest();
    virtual ~CSmsDigest();
    CSmsDigest(const CSmsDigest&) = default;
    CSmsDigest& operator=(const CSmsDigest&) = default;

    // The MD5 of length octets at data; all zero when there is nothing to digest.
    void Compute(const BYTE* data, int length);
    // A digest already taken, as a PDU decoder hands it over.
    void Assign(std::span<const BYTE, kDigestBytes> digest);
    bool Equals(const CSmsDigest& other) const;
    void Clear();
    // All zero means that no digest was taken.
    bool IsEmpty() const;
    const BYTE* GetBytes() const { return m_abDigest; }

private:
    BYTE m_abDigest[kDigestBytes];
};

class WAN_API CGsmSmsMsg
{
public:
    // Neither a read nor an unread, sent or unsent message: the status was not given.
    static constexpr DWORD kNoStatus = WAN_SMS_STATUS_NONE;
    static constexpr int kNoIndex = -1;

    CGsmSmsMsg();
    CGsmSmsMsg(const CGsmSmsMsg& other) = default;
    CGsmSmsMsg& operator=(const CGsmSmsMsg& other) = default;
    ~CGsmSmsMsg() = default;

    // Back to the state of a freshly listed part: no status, no message number, unlinked.
    void Clear();

    // The same part of the same message in the same place: storage, location, digest, concatenation
    // fields, time stamp, addresses and user data. Bookkeeping flags and numbers do not count.
    bool operator==(const CGsmSmsMsg& other) const;

    CSmsDigest m_Digest; // MD5 of the part's user-data octets
    DWORD m_dwStorage;   // one WAN_DEV_MEM_ENUM bit: where the part was listed from
    int m_nStorageIndex; // location of the part in that storage
    DWORD m_dwStatus;    // WAN_SMS_STATUS_ENUM: read, unread, sent, unsent; kNoStatus when not given
    int m_nTextLength;   // characters of m_strText once the e-mail body has been parsed
    int m_nMessageId;    // number handed to the caller; shared by every part of one message
    int m_nViewerId;     // the message-viewer message that shows this message
    int m_nConcatRef;    // concatenation reference, or the storage index of an unconcatenated part
    int m_nPartNumber;   // 1-based; 0 when not concatenated
    int m_nPartCount;    // 0 when not concatenated
    bool m_bComplete;    // every part is present in the part table
    bool m_bHead;        // the head of an assembled message: the one record listed
    bool m_bReported;    // handed to the caller's ReadSms or to the viewer
    bool m_bInViewer;    // handed to the viewer while incomplete: a later hand-over updates it
    bool m_bAbsorbed;    // a duplicate, or held in another record's part table; never listed itself
    bool m_bUnlinked;    // the joining pass has not linked the part to anything yet
    DWORD m_nClass;      // 1 << message class, 0 when the coding scheme gives none
    CStringW m_strReplyAddress;
    CStringW m_strOriginAddress;
    CStringW m_strEmailAddress; // from the body of an e-mail relay message
    CStringW m_strTimeStamp;    // yy/MM/dd,hh:mm:ss followed by the zone sign and two digits
    CStringW m_strDestAddress;
    CStringW m_strEmailDestAddress; // handed out as it is; nothing fills it
    CStringW m_strServiceCentre;
    CStringW m_strSubject;  // from the body of an e-mail relay message
    bool m_bEmail;          // an e-mail relay message
    CStringW m_strUserData; // decoded user data of this part alone
    CStringW m_strText;     // joined user data of all parts, e-mail address and subject removed
    // One slot per part number (slot k holds part k + 1): the array index of the record holding that
    // part, kNoIndex when missing. Indices stay valid only while the array is not reordered.
    CArray<int, int> m_PartTable;
    int m_nNextDuplicate; // array index of the next record duplicating this one, kNoIndex at the end
    WAN_SMS_CODING_ENUM m_nCoding;
};

typedef CArray<CGsmSmsMsg, CGsmSmsMsg> CSmsMessageArray;
