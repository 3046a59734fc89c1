// The message cache's joining pass: parts stored twice are chained behind one another, the parts of a
// concatenated message are gathered into its head's part table, and e-mail relay texts are split into
// address, subject and text. Deleting a message mends the tables that the deletion shifted.
//
// Part tables and duplicate chains hold array indices. Drivers fill the array, so every index read from
// it is checked against the array, every chain is followed at most as many steps as the array has
// records, and a part number or count that cannot have a slot never gets one.
#include "device/gprs_device.h"

#include "codec/sms_segments.h"
#include "device/utf16_text.h"

#include <vector>

namespace
{
constexpr int kNoIndex = CGsmSmsMsg::kNoIndex;
constexpr int kFirstPartNumber = 1;
constexpr int kMinConcatenatedParts = 2;
// A concatenation element numbers its parts in one octet.
constexpr int kMaxParts = static_cast<int>(wan::codec::kMaxSegments);

// Markers of an e-mail relay text: the address ends at the first of them; a subject stands between
// "##" and "#", or between "(" and ")".
constexpr wchar_t kAddressEndBlank[] = L" ";
constexpr wchar_t kSubjectHashes[] = L"##";
constexpr wchar_t kSubjectHashEnd = L'#';
constexpr wchar_t kSubjectOpen = L'(';
constexpr wchar_t kSubjectClose = L')';

bool ValidIndex(const CSmsMessageArray& messages, INT_PTR index)
{
    return index >= 0 && index < messages.GetSize();
}

// A part of a concatenated message, as far as its fields say: it may be stored twice.
bool IsPart(const CGsmSmsMsg& message)
{
    return message.m_nPartCount > 1 || message.m_nPartNumber > 1;
}

// A part that has a slot in a part table of its count. A part whose number lies outside its count,
// or whose count no concatenation element can carry, stands as a message of its own instead, so that
// its text is still shown.
bool HasPartSlot(const CGsmSmsMsg& message)
{
    return message.m_nPartCount >= kMinConcatenatedParts && message.m_nPartCount <= kMaxParts &&
           message.m_nPartNumber >= kFirstPartNumber && message.m_nPartNumber <= message.m_nPartCount;
}

// The same part of the same message stored twice.
bool SamePart(const CGsmSmsMsg& a, const CGsmSmsMsg& b)
{
    return a.m_Digest.Equals(b.m_Digest) && a.m_dwStorage == b.m_dwStorage &&
           a.m_nConcatRef == b.m_nConcatRef && a.m_nPartNumber == b.m_nPartNumber &&
           a.m_nPartCount == b.m_nPartCount && a.m_strOriginAddress == b.m_strOriginAddress;
}

// Parts of one message: the head's reference, count, sender and storage.
bool SameMessage(const CGsmSmsMsg& head, const CGsmSmsMsg& part)
{
    return head.m_nConcatRef == part.m_nConcatRef && head.m_nPartCount == part.m_nPartCount &&
           head.m_strOriginAddress == part.m_strOriginAddress && head.m_dwStorage == part.m_dwStorage;
}

// Calls visit(index) for start and each record chained behind it.
template <typename VISIT> void ForEachOnChain(const CSmsMessageArray& messages, INT_PTR start, VISIT visit)
{
    INT_PTR index = start;
    for (INT_PTR steps = 0; steps < messages.GetSize() && ValidIndex(messages, index); ++steps)
    {
        visit(index);
        index = messages[index].m_nNextDuplicate;
    }
}

bool OnChain(const CSmsMessageArray& messages, INT_PTR start, INT_PTR wanted)
{
    bool found = false;
    ForEachOnChain(messages, start, [&](INT_PTR index) { found = found || index == wanted; });
    return found;
}

void AppendToChain(CSmsMessageArray& messages, INT_PTR start, INT_PTR index)
{
    INT_PTR last = start;
    ForEachOnChain(messages, start, [&](INT_PTR onChain) { last = onChain; });
    messages[last].m_nNextDuplicate = static_cast<int>(index);
}

// A part listed for the first time that the card holds twice goes behind its twin, and only the twin is
// assembled. Each record joins one chain, so chains never close on themselves.
void ChainDuplicates(CSmsMessageArray& messages)
{
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
    {
        CGsmSmsMsg& part = messages[i];
        if (!part.m_bUnlinked || !IsPart(part))
            continue;
        for (INT_PTR j = 0; j < messages.GetSize(); ++j)
        {
            if (j == i || !SamePart(part, messages[j]) || OnChain(messages, i, j))
                continue;
            part.m_bAbsorbed = true;
            part.m_bUnlinked = false;
            AppendToChain(messages, j, i);
            break;
        }
    }
}

// Gathers the later parts of head's message into its part table; true when one was new to it. A second
// copy of a part the table holds already stays out and is assembled on its own.
bool TakeParts(CSmsMessageArray& messages, INT_PTR headIndex)
{
    CGsmSmsMsg& head = messages[headIndex];
    bool changed = false;
    for (INT_PTR j = headIndex + 1; j < messages.GetSize(); ++j)
    {
        CGsmSmsMsg& part = messages[j];
        if (part.m_bAbsorbed || part.m_bComplete || !SameMessage(head, part) || !HasPartSlot(part))
            continue;
        const INT_PTR slot = part.m_nPartNumber - kFirstPartNumber;
        if (slot >= head.m_PartTable.GetSize() || ValidIndex(messages, head.m_PartTable[slot]))
            continue;
        part.m_bAbsorbed = true;
        head.m_PartTable[slot] = static_cast<int>(j);
        if (part.m_bUnlinked)
        {
            part.m_bUnlinked = false;
            changed = true;
        }
    }
    return changed;
}

// Joins the user data of the parts present, in part order, into the head's text; every part present and
// every copy chained behind it carries the head's number. Missing parts leave the message incomplete.
void AssembleText(CSmsMessageArray& messages, CGsmSmsMsg& head)
{
    head.m_bComplete = true;
    head.m_strText.Empty();
    for (INT_PTR slot = 0; slot < head.m_PartTable.GetSize(); ++slot)
    {
        const INT_PTR index = head.m_PartTable[slot];
        if (!ValidIndex(messages, index))
        {
            head.m_bComplete = false;
            continue;
        }
        head.m_strText += messages[index].m_strUserData;
        ForEachOnChain(messages, index,
                       [&](INT_PTR onChain) { messages[onChain].m_nMessageId = head.m_nMessageId; });
    }
    GprsDevice::ParseSmsMessageBody(head);
}

// Back to a part that the next joining pass links afresh. Its number stays: the message it belongs to
// keeps the number the caller knows.
void Release(CGsmSmsMsg& part)
{
    part.m_bAbsorbed = false;
    part.m_bUnlinked = true;
    part.m_bComplete = false;
    part.m_bHead = false;
    part.m_PartTable.RemoveAll();
    part.m_nNextDuplicate = kNoIndex;
}

// The record as it stood before a deletion: the driver only removes records, it changes none.
bool SameRecord(const CGsmSmsMsg& a, const CGsmSmsMsg& b)
{
    return a == b && a.m_nMessageId == b.m_nMessageId && a.m_bHead == b.m_bHead &&
           a.m_bAbsorbed == b.m_bAbsorbed;
}

// Gives every part of the message, and every copy of one, the message's number, so that a deletion by
// number takes them all.
void ClaimParts(CSmsMessageArray& messages, int messageId)
{
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
    {
        const CGsmSmsMsg& head = messages[i];
        if (!head.m_bHead || head.m_nMessageId != messageId)
            continue;
        for (INT_PTR slot = 0; slot < head.m_PartTable.GetSize(); ++slot)
            ForEachOnChain(messages, head.m_PartTable[slot],
                           [&](INT_PTR onChain) { messages[onChain].m_nMessageId = messageId; });
    }
}
} // namespace

void GprsDevice::ParseSmsMessageBody(CGsmSmsMsg& message)
{
    CStringW text = message.m_strText;
    message.m_strEmailAddress.Empty();
    message.m_strSubject.Empty();
    message.m_bEmail = false;

    int addressEnd = -1;
    for (int found : {text.Find(kAddressEndBlank), text.Find(kSubjectHashes), text.Find(kSubjectOpen)})
        if (found >= 0 && (addressEnd < 0 || found < addressEnd))
            addressEnd = found;
    if (addressEnd >= 0)
    {
        const CStringW address = text.Left(addressEnd);
        if (IsEmailAddress(address))
        {
            message.m_strEmailAddress = address;
            message.m_bEmail = true;
            text = text.Mid(addressEnd);
        }
    }

    // The subject markers count in every message, e-mail or not: a leading "(x)" is a subject too.
    const int hashesLength = static_cast<int>(wcslen(kSubjectHashes));
    if (text.Left(hashesLength) == kSubjectHashes)
    {
        const int end = text.Find(kSubjectHashEnd, hashesLength);
        if (end >= 0)
        {
            message.m_strSubject = text.Mid(hashesLength, end - hashesLength);
            text = text.Mid(end + 1);
        }
    }
    else if (text.GetAt(0) == kSubjectOpen)
    {
        const int end = text.Find(kSubjectClose);
        if (end >= 0)
        {
            message.m_strSubject = text.Mid(1, end - 1);
            text = text.Mid(end + 1);
        }
    }
    message.m_strText = text;
    message.m_nTextLength = text.GetLength();
}

void GprsDevice::ConcatenateMessages(CSmsMessageArray& messages)
{
    ChainDuplicates(messages);
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
    {
        CGsmSmsMsg& message = messages[i];
        if (message.m_bAbsorbed || message.m_bComplete)
            continue;
        // A message that was numbered once keeps its number when it grows, so that the caller's number
        // for it stays good for DeleteSms.
        if (message.m_nMessageId == kNoIndex)
            message.m_nMessageId = m_nNextMessageId++;
        if (!HasPartSlot(message))
        {
            message.m_strText = message.m_strUserData;
            message.m_bComplete = true;
            message.m_bHead = true;
            message.m_bUnlinked = false;
            ParseSmsMessageBody(message);
            continue;
        }

        bool changed = false;
        if (message.m_PartTable.IsEmpty())
        {
            message.m_PartTable.SetSize(message.m_nPartCount);
            for (INT_PTR slot = 0; slot < message.m_PartTable.GetSize(); ++slot)
                message.m_PartTable[slot] = kNoIndex;
            message.m_PartTable[message.m_nPartNumber - kFirstPartNumber] = static_cast<int>(i);
            message.m_bUnlinked = false;
            changed = true;
        }
        changed = TakeParts(messages, i) || changed;
        // A message that gained nothing keeps its text, flags and parsed e-mail fields: parsing the
        // parsed text again would lose its address.
        if (!changed)
            continue;
        message.m_bHead = true;
        message.m_bReported = false;
        AssembleText(messages, message);
    }
}

bool GprsDevice::DeleteSmsMessage(CSmsMessageArray& messages, int messageId)
{
    // Unnumbered records carry -1: no caller's number reaches them.
    if (messageId == kNoIndex)
        return true;
    ClaimParts(messages, messageId);
    const CSmsMessageArray before(messages);
    const bool deleted = SmsDelete(messages, messageId);

    // Where each record of before went; kNoIndex for a deleted one.
    std::vector<INT_PTR> moved(static_cast<size_t>(before.GetSize()), kNoIndex);
    INT_PTR kept = 0;
    for (INT_PTR i = 0; i < before.GetSize(); ++i)
        if (kept < messages.GetSize() && SameRecord(before[i], messages[kept]))
            moved[static_cast<size_t>(i)] = kept++;
    bool released = false;
    if (kept != messages.GetSize())
    {
        // The driver did more than remove records: no old index can be trusted, so every part is linked
        // afresh. Messages of one part hold no index.
        for (INT_PTR i = 0; i < messages.GetSize(); ++i)
            if (IsPart(messages[i]))
                Release(messages[i]);
        ConcatenateMessages(messages);
        return deleted;
    }

    // The first survivor from index on along its old chain: a deleted part leaves its place to a copy.
    auto survivor = [&](INT_PTR index)
    {
        INT_PTR found = kNoIndex;
        ForEachOnChain(before, index,
                       [&](INT_PTR onChain)
                       {
                           if (found == kNoIndex)
                               found = moved[static_cast<size_t>(onChain)];
                       });
        return static_cast<int>(found);
    };
    for (INT_PTR i = 0; i < before.GetSize(); ++i)
    {
        if (moved[static_cast<size_t>(i)] == kNoIndex)
            continue;
        const CGsmSmsMsg& old = before[i];
        CGsmSmsMsg& record = messages[moved[static_cast<size_t>(i)]];
        record.m_nNextDuplicate = survivor(old.m_nNextDuplicate);
        bool lostPart = false;
        for (INT_PTR slot = 0; slot < old.m_PartTable.GetSize() && slot < record.m_PartTable.GetSize();
             ++slot)
        {
            const INT_PTR part = old.m_PartTable[slot];
            record.m_PartTable[slot] = ValidIndex(before, part) ? survivor(part) : kNoIndex;
            lostPart = lostPart || (ValidIndex(before, part) && record.m_PartTable[slot] == kNoIndex);
        }
        if (lostPart && record.m_bHead)
            AssembleText(messages, record);
    }

    // A part whose head was deleted while it stayed on the card is in no table any more: it is linked
    // afresh, under the number of its message.
    std::vector<bool> referenced(static_cast<size_t>(messages.GetSize()), false);
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
    {
        const CGsmSmsMsg& record = messages[i];
        if (ValidIndex(messages, record.m_nNextDuplicate))
            referenced[static_cast<size_t>(record.m_nNextDuplicate)] = true;
        for (INT_PTR slot = 0; slot < record.m_PartTable.GetSize(); ++slot)
            if (ValidIndex(messages, record.m_PartTable[slot]) && record.m_PartTable[slot] != i)
                referenced[static_cast<size_t>(record.m_PartTable[slot])] = true;
    }
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
        if (messages[i].m_bAbsorbed && !referenced[static_cast<size_t>(i)])
        {
            Release(messages[i]);
            released = true;
        }
    if (released)
        ConcatenateMessages(messages);
    return deleted;
}
