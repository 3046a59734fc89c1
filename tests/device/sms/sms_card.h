// A card's SMS storage and a driver that lists it into the device's cache as the AT driver does: every
// stored SMS-DELIVER is decoded, added unless the cache holds it, and the cache joined; an unread message
// counts as read once listed. Stored outgoing messages and PDUs that do not decode are passed over. Deleting
// removes a message's records from the card and from the list, one record at a time.
#pragma once

#include "../test_device.h"
#include "codec/hex.h"
#include "codec/septets.h"
#include "codec/sms_address.h"
#include "codec/sms_pdu.h"
#include "device/sms_listing.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// One SMS-DELIVER as the network hands it to the card; a count of 0 means no concatenation element.
struct DELIVER
{
    std::u16string origin = u"+4917012345";
    std::u16string text;
    int reference = 0;
    int count = 0;
    int number = 0;
};

// The hex text of the PDU as a listing shows it: no service-centre address, then the TPDU in 7-bit.
inline std::string DeliverPdu(const DELIVER& deliver)
{
    using namespace wan::codec;
    constexpr uint8_t kDeliver = 0x00;
    constexpr uint8_t kTimeStamp[] = {0x42, 0x50, 0x71, 0x41, 0x30, 0x22, 0x80}; // 24/05/17,14:03:22+08
    std::vector<uint8_t> pdu = {0x00}; // the card's own service centre
    const bool concatenated = deliver.count > 0;
    pdu.push_back(concatenated ? kDeliver | kUserDataHeaderIndicator : kDeliver);
    const auto origin = EncodeAddress(deliver.origin);
    pdu.insert(pdu.end(), origin->begin(), origin->end());
    pdu.push_back(0x00); // TP-PID
    pdu.push_back(0x00); // TP-DCS: GSM 7-bit
    pdu.insert(pdu.end(), std::begin(kTimeStamp), std::end(kTimeStamp));
    std::vector<uint8_t> header;
    if (concatenated)
        header = {5,
                  kElementConcat8,
                  kConcat8DataOctets,
                  static_cast<uint8_t>(deliver.reference),
                  static_cast<uint8_t>(deliver.count),
                  static_cast<uint8_t>(deliver.number)};
    const unsigned fill = FillBitsAfter(header.size());
    const auto septets = SeptetsFromText(deliver.text);
    pdu.push_back(static_cast<uint8_t>((header.size() * kOctetBits + fill) / kSeptetBits + septets.size()));
    pdu.insert(pdu.end(), header.begin(), header.end());
    const auto packed = PackSeptets(septets, fill);
    pdu.insert(pdu.end(), packed.begin(), packed.end());
    return ToHex(pdu);
}

class SmsCard : public TestDevice
{
public:
    struct STORED
    {
        WAN_DEV_MEM_ENUM storage;
        int index;
        DWORD status;
        std::string pdu;
    };

    explicit SmsCard(const DEVICE_FEATURE_STRUCT& features) : TestDevice(&features) { m_bSmsReady = 1; }

    void Store(int index, const std::string& pdu, DWORD status = WAN_SMS_STATUS_UNREAD,
               WAN_DEV_MEM_ENUM storage = WAN_DEV_MEM_SM)
    {
        stored.push_back({storage, index, status, pdu});
    }
    void Store(int index, const DELIVER& deliver, DWORD status = WAN_SMS_STATUS_UNREAD)
    {
        Store(index, DeliverPdu(deliver), status);
    }
    bool Holds(int index) const
    {
        return std::any_of(stored.begin(), stored.end(), [&](const STORED& s) { return s.index == index; });
    }

    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& indicated, bool& readAll) override
    {
        ++reads;
        lastIndicated = indicated;
        lastReadAll = readAll;
        if (readFails)
            return SMS_STATUS_FAILURE;
        bool unread = false;
        for (STORED& message : stored)
        {
            const auto octets = wan::codec::FromHex(message.pdu);
            if (!octets)
                continue;
            const auto listed = wan::codec::SplitServiceCentre(*octets);
            if (!listed || listed->m_tpdu.empty() ||
                wan::codec::MessageTypeOf(listed->m_tpdu[0]) != wan::codec::SmsMessageType::Deliver)
                continue;
            const auto deliver = wan::codec::DecodeDeliver(listed->m_tpdu);
            if (!deliver)
                continue;
            CGsmSmsMsg record;
            record.m_dwStorage = message.storage;
            record.m_nStorageIndex = message.index;
            record.m_dwStatus = message.status;
            FillFromDeliver(record, *deliver);
            AddListedMessage(messages, record);
            // Listed once, a received message counts as read on the card.
            if (message.status == WAN_SMS_STATUS_UNREAD)
            {
                unread = true;
                message.status = WAN_SMS_STATUS_READ;
            }
        }
        ConcatenateMessages(messages);
        return unread ? SMS_STATUS_UNREAD : messages.IsEmpty() ? SMS_STATUS_NO_MESSAGE : SMS_STATUS_MESSAGES;
    }

    bool SmsDelete(CSmsMessageArray& messages, int messageId) override
    {
        bool ok = true;
        for (INT_PTR i = messages.GetUpperBound(); i >= 0; --i)
        {
            if (messages[i].m_nMessageId != messageId)
                continue;
            const int index = messages[i].m_nStorageIndex;
            if (refusedIndices.count(index))
            {
                ok = false;
                continue;
            }
            std::erase_if(stored, [&](const STORED& s) { return s.index == index; });
            deletedIndices.push_back(index);
            messages.RemoveAt(i);
        }
        return ok;
    }

    bool QuerySmsCenterAddr() override
    {
        ++centreQueries;
        if (!cardCentre.IsEmpty())
            SetSmsCenterAddrValue(cardCentre);
        return true;
    }
    bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage) override
    {
        statusQueries.push_back(storage);
        return statusQueryOk;
    }
    WAN_RESULT_ENUM SelectSmsMemory(WAN_DEV_MEM_ENUM, WAN_DEV_MEM_ENUM, WAN_DEV_MEM_ENUM receive) override
    {
        receiveSelections.push_back(receive);
        return selectResult;
    }
    bool SetSmscAddress(const wchar_t* address) override
    {
        writtenCentres.push_back(address);
        return centreWriteOk && GprsDevice::SetSmscAddress(address);
    }

    using GprsDevice::GetSmsEmailRelayValue;
    using GprsDevice::m_bSmsReady;
    using GprsDevice::m_SmsCache2;

    std::vector<STORED> stored;
    std::set<int> refusedIndices; // deleting these fails on the card
    std::vector<int> deletedIndices;
    bool readFails = false;
    int reads = 0;
    bool lastIndicated = false;
    bool lastReadAll = false;
    CString cardCentre;
    int centreQueries = 0;
    std::vector<WAN_DEV_MEM_ENUM> statusQueries;
    bool statusQueryOk = true;
    std::vector<WAN_DEV_MEM_ENUM> receiveSelections;
    WAN_RESULT_ENUM selectResult = WAN_RESULT_OK;
    std::vector<std::wstring> writtenCentres;
    bool centreWriteOk = true;
};
