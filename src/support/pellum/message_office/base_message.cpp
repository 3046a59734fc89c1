#include <support/pellum/message_office/base_message.h>

#include <algorithm>
#include <utility>

void CONTACT_RECORD::SetNumber(DWORD type, const wchar_t* number, int ordinal)
{
    for (CONTACT_NUMBER& held : numbers)
    {
        if (held.dwType == type && held.nOrdinal == ordinal)
        {
            held.strNumber = number;
            return;
        }
    }
    numbers.push_back({type, ordinal, CStringW(number)});
}

const CONTACT_NUMBER* CONTACT_RECORD::FirstOfKind(DWORD type) const
{
    const CONTACT_NUMBER* first = nullptr;
    for (const CONTACT_NUMBER& number : numbers)
    {
        if (number.dwType == type && (!first || number.nOrdinal < first->nOrdinal))
            first = &number;
    }
    return first;
}

bool CONTACT_RECORD::SameName(const CONTACT_RECORD& other) const
{
    return strFirstName == other.strFirstName && strMiddleName == other.strMiddleName &&
           strLastName == other.strLastName;
}

// ---------------------------------------------------------------------------------------------------

CBaseMessage::CBaseMessage() = default;

CBaseMessage::~CBaseMessage()
{
    // One by one rather than by recursion, so that a long chain cannot exhaust the stack.
    CBaseMessage* pMessage = std::exchange(m_pNext, nullptr);
    while (pMessage)
    {
        CBaseMessage* pNext = std::exchange(pMessage->m_pNext, nullptr);
        delete pMessage;
        pMessage = pNext;
    }
}

bool CBaseMessage::addMessage(CBaseMessage* pMessage)
{
    if (!pMessage || pMessage == this || pMessage->m_bHeld)
        return false;
    CBaseMessage* pLast = this;
    while (pLast->m_pNext)
        pLast = pLast->m_pNext;
    pLast->m_pNext = pMessage;
    pMessage->m_bHeld = true;
    return true;
}

void* CBaseMessage::QueryInterface(CMessageID::MESSAGE_IID iid)
{
    if (iid == CMessageID::IID_IMessageIterator)
    {
        m_iterator.Reset();
        return static_cast<IMessageIterator*>(&m_iterator);
    }
    return nullptr;
}

void CBaseMessage::Release()
{
    if (!m_bHeld)
        delete this;
}

std::unique_ptr<CBaseMessage> CBaseMessage::Clone() const
{
    auto copy = std::make_unique<CBaseMessage>();
    copy->m_record = m_record;
    return copy;
}

int CBaseMessage::CChainIterator::GetMessageCount()
{
    int count = 0;
    for (const CBaseMessage* pMessage = m_pFirst; pMessage; pMessage = pMessage->m_pNext)
        ++count;
    return count;
}

bool CBaseMessage::CChainIterator::More()
{
    if (!m_bStarted)
    {
        m_bStarted = true;
        m_pCurrent = m_pFirst;
    }
    else if (m_pCurrent)
        m_pCurrent = m_pCurrent->m_pNext;
    return m_pCurrent != nullptr;
}

// ---------------------------------------------------------------------------------------------------

CAddressBookEntry::CAddressBookEntry()
{
    setMessageType(CMessageID::MESSAGE_ADDRESS_BOOK);
}

CAddressBookEntry::~CAddressBookEntry() = default;

bool CAddressBookEntry::GetFirstOfKind(DWORD type, CStringW& number) const
{
    const CONTACT_NUMBER* first = m_contact.FirstOfKind(type);
    if (!first)
        return false;
    number = first->strNumber;
    return true;
}

bool CAddressBookEntry::GetResidenceNumber(CStringW& number)
{
    return GetFirstOfKind(CMessageID::CONTACT_RESIDENCE_NUMBER, number);
}

bool CAddressBookEntry::GetOfficeNumber(CStringW& number)
{
    return GetFirstOfKind(CMessageID::CONTACT_OFFICE_NUMBER, number);
}

bool CAddressBookEntry::GetMobileNumber(CStringW& number)
{
    return GetFirstOfKind(CMessageID::CONTACT_MOBILE_NUMBER, number);
}

void CAddressBookEntry::AddNumber(DWORD numberType, const wchar_t* number, int ordinal)
{
    m_contact.SetNumber(numberType, number, std::max(ordinal, 0));
}

bool CAddressBookEntry::GetNumberAt(int index, DWORD& numberType, CStringW& number, int& ordinal)
{
    if (index < 0 || index >= GetNumberCount())
        return false;
    const CONTACT_NUMBER& held = m_contact.numbers[static_cast<size_t>(index)];
    numberType = held.dwType;
    number = held.strNumber;
    ordinal = held.nOrdinal;
    return true;
}

void* CAddressBookEntry::QueryInterface(CMessageID::MESSAGE_IID iid)
{
    if (iid == CMessageID::IID_IMessagePIM)
        return static_cast<IMessagePIM*>(this);
    return CBaseMessage::QueryInterface(iid);
}

std::unique_ptr<CBaseMessage> CAddressBookEntry::Clone() const
{
    auto copy = std::make_unique<CAddressBookEntry>();
    copy->setRecord(getRecord());
    copy->m_contact = m_contact;
    return copy;
}

IMessagePIM* ContactIn(CBaseMessage* pMessage)
{
    if (!pMessage || !(pMessage->getMessageType() & CMessageID::MESSAGE_ADDRESS_BOOK))
        return nullptr;
    return static_cast<IMessagePIM*>(pMessage->QueryInterface(CMessageID::IID_IMessagePIM));
}

CONTACT_RECORD ContactOf(IMessagePIM* pContact)
{
    CONTACT_RECORD contact;
    contact.strFirstName = pContact->GetFirstName();
    contact.strMiddleName = pContact->GetMiddleName();
    contact.strLastName = pContact->GetLastName();
    for (int i = 0; i < pContact->GetNumberCount(); ++i)
    {
        CONTACT_NUMBER number;
        if (pContact->GetNumberAt(i, number.dwType, number.strNumber, number.nOrdinal))
            contact.numbers.push_back(number);
    }
    return contact;
}
