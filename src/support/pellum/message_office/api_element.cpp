#include <support/pellum/message_office/api_element.h>

CAPIElement::CAPIElement(IAPIMessage* pMessage)
{
    if (!pMessage)
        return;
    m_strAddress = pMessage->GetAddress();
    m_strText = pMessage->GetText();
    m_nId = pMessage->GetMessageID();
    // A copy of a copy still addresses the message that the first one was made from.
    auto* pElement = dynamic_cast<CAPIElement*>(pMessage);
    m_nOriginId = pElement ? pElement->getTargetID() : m_nId;
}

CAPIElement::CAPIElement(int id, const char* address, const char* text)
    : m_strAddress(address), m_strText(text), m_nId(id), m_nOriginId(id)
{
}

void* CAPIElement::QueryInterface(CMessageID::MESSAGE_IID iid)
{
    if (iid == CMessageID::IID_IAPIMessageElementIterator)
    {
        Reset();
        return static_cast<IAPIMessageElementIterator*>(this);
    }
    return nullptr;
}

bool CAPIElement::More()
{
    m_bCurrent = !m_bStarted;
    m_bStarted = true;
    return m_bCurrent;
}
