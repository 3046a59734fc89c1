// The message objects that travel between the message office and its users: CBaseMessage (an SMS or
// e-mail message, and the head of a chain of them), CAddressBookEntry (a contact) and CMessageClient
// (what the connection manager says about the device).
//
// A message belongs to one holder at a time: the code that made it with new, the chain it was added to,
// or the snapshot of the office it came in. Only an unheld message may be released; the holder frees
// what it holds. The objects take no lock: each thread uses its own.
#pragma once

#include <support/pellum/message_office/message_interfaces.h>

#include <memory>
#include <vector>

// The fields of a message, as the office stores them.
struct MESSAGE_RECORD
{
    int nId = CMessageID::NO_MESSAGE_ID;
    DWORD dwType = 0;   // CMessageID type word
    DWORD dwStatus = 0; // CMessageID status word
    LONG lTime = 0;     // seconds since 1970, local time as the card gave it; 0 when unknown
    int nCardIndex = -1;
    int nSize = 0; // characters of the text
    CStringW strSender;
    CStringW strRecipient;
    CStringW strSubject;
    CStringW strCopy;
    CStringW strText;
};

struct CONTACT_NUMBER
{
    DWORD dwType = CMessageID::CONTACT_OTHER_NUMBER;
    int nOrdinal = 0; // among the numbers of this kind
    CStringW strNumber;
};

// The names and numbers of an address-book entry.
struct CONTACT_RECORD
{
    CStringW strFirstName;
    CStringW strMiddleName;
    CStringW strLastName;
    std::vector<CONTACT_NUMBER> numbers;

    // Sets the number of that kind at that ordinal, replacing one already there.
    void SetNumber(DWORD type, const wchar_t* number, int ordinal);
    // The lowest ordinal of that kind, or null.
    const CONTACT_NUMBER* FirstOfKind(DWORD type) const;
    bool SameName(const CONTACT_RECORD& other) const;
};

class CBaseMessage
{
public:
    CBaseMessage();
    // Destroys the messages chained after this one.
    virtual ~CBaseMessage();
    CBaseMessage(const CBaseMessage&) = delete;
    CBaseMessage& operator=(const CBaseMessage&) = delete;

    const CStringW& getSender() const { return m_record.strSender; }
    void setSender(const wchar_t* sender) { m_record.strSender = sender; }
    const CStringW& getRecipient() const { return m_record.strRecipient; }
    void setRecipient(const wchar_t* recipient) { m_record.strRecipient = recipient; }
    const CStringW& getSubject() const { return m_record.strSubject; }
    void setSubject(const wchar_t* subject) { m_record.strSubject = subject; }
    void setCopy(const wchar_t* copy) { m_record.strCopy = copy; }
    const CStringW& getText() const { return m_record.strText; }
    void setText(const wchar_t* text) { m_record.strText = text; }
    DWORD getStatus() const { return m_record.dwStatus; }
    void setStatus(DWORD status) { m_record.dwStatus = status; }
    DWORD getMessageType() const { return m_record.dwType; }
    void setMessageType(DWORD type) { m_record.dwType = type; }
    LONG getTime() const { return m_record.lTime; }
    void setTime(LONG time) { m_record.lTime = time; }
    void setSize(int size) { m_record.nSize = size; }
    int getMessageID() const { return m_record.nId; }
    void setMessageID(int id) { m_record.nId = id; }
    // The message's number in the card's storage; -1 when it has none.
    void setCardIndex(int index) { m_record.nCardIndex = index; }

    const MESSAGE_RECORD& getRecord() const { return m_record; }
    void setRecord(const MESSAGE_RECORD& record) { m_record = record; }

    // Appends pMessage, with whatever is chained after it, at the end of this message's chain, which
    // then holds it. A null or held message, or one of this chain, is refused.
    bool addMessage(CBaseMessage* pMessage);

    // IID_IMessageIterator: the chain from this message on; IID_IMessagePIM: an entry's names and
    // numbers. Null for anything else.
    virtual void* QueryInterface(CMessageID::MESSAGE_IID iid);
    // Frees this message and its chain; a held message is left to its holder.
    void Release();

    // A copy of this message alone, of the same class, unheld.
    virtual std::unique_ptr<CBaseMessage> Clone() const;

    // Marks the message as held by a snapshot, which frees it; not for a message that is chained.
    void HoldInSnapshot() { m_bHeld = true; }

private:
    // The chain's iterator lives in its head, so that handing it on needs no allocation.
    class CChainIterator : public IMessageIterator
    {
    public:
        explicit CChainIterator(CBaseMessage* pFirst) : m_pFirst(pFirst) {}
        int GetMessageCount() override;
        bool More() override;
        CBaseMessage* Current() override { return m_pCurrent; }
        void Reset() override
        {
            m_pCurrent = nullptr;
            m_bStarted = false;
        }
        void Release() override { m_pFirst->Release(); }

    private:
        CBaseMessage* m_pFirst;
        CBaseMessage* m_pCurrent = nullptr;
        bool m_bStarted = false;
    };

    MESSAGE_RECORD m_record;
    CBaseMessage* m_pNext = nullptr; // owned
    bool m_bHeld = false;
    CChainIterator m_iterator{this};
};

class CAddressBookEntry : public CBaseMessage, public IMessagePIM
{
public:
    // Typed MESSAGE_ADDRESS_BOOK.
    CAddressBookEntry();
    ~CAddressBookEntry() override;

    CStringW GetFirstName() override { return m_contact.strFirstName; }
    CStringW GetMiddleName() override { return m_contact.strMiddleName; }
    CStringW GetLastName() override { return m_contact.strLastName; }
    void SetFirstName(const wchar_t* name) override { m_contact.strFirstName = name; }
    void SetMiddleName(const wchar_t* name) override { m_contact.strMiddleName = name; }
    void SetLastName(const wchar_t* name) override { m_contact.strLastName = name; }

    bool GetResidenceNumber(CStringW& number) override;
    bool GetOfficeNumber(CStringW& number) override;
    bool GetMobileNumber(CStringW& number) override;
    void AddNumber(DWORD numberType, const wchar_t* number, int ordinal) override;
    int GetNumberCount() override { return static_cast<int>(m_contact.numbers.size()); }
    bool GetNumberAt(int index, DWORD& numberType, CStringW& number, int& ordinal) override;

    void* QueryInterface(CMessageID::MESSAGE_IID iid) override;
    std::unique_ptr<CBaseMessage> Clone() const override;

    const CONTACT_RECORD& GetContact() const { return m_contact; }
    void SetContact(const CONTACT_RECORD& contact) { m_contact = contact; }

private:
    bool GetFirstOfKind(DWORD type, CStringW& number) const;

    CONTACT_RECORD m_contact;
};

// The entry's names and numbers, when the message is an address-book entry; null otherwise.
IMessagePIM* ContactIn(CBaseMessage* pMessage);
CONTACT_RECORD ContactOf(IMessagePIM* pContact);

class CMessageClient : public IMessageClient
{
public:
    static constexpr DWORD CLIENT_FLAGS_NONE = 0;

    CMessageClient(bool bDevice, const wchar_t* phoneNumber, DWORD clientFlags, bool bEmailRelay)
        : m_bDevice(bDevice), m_strPhoneNumber(phoneNumber), m_dwClientFlags(clientFlags),
          m_bEmailRelay(bEmailRelay)
    {
    }
    virtual ~CMessageClient() = default;

    bool HasDevice() override { return m_bDevice; }
    CStringW GetPhoneNumber() override { return m_strPhoneNumber; }
    DWORD GetClientFlags() override { return m_dwClientFlags; }
    bool CanRelayEmail() override { return m_bEmailRelay; }

private:
    bool m_bDevice;
    CStringW m_strPhoneNumber;
    DWORD m_dwClientFlags;
    bool m_bEmailRelay;
};
