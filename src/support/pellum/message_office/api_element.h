// CAPIElement: a message of the office's programming interface, with narrow (ANSI) texts. The office's
// message lists hold them, and a program builds one, empty or from a listed message, to hand to the
// office's add, delete, move and update operations through its element iterator.
//
// An element made from a listed message remembers which message that was: the office's operations
// address that message whatever id the element is given later. An element made empty addresses the
// message of its own id.
//
// One thread uses an element; it takes no lock.
#pragma once

#include <support/pellum/message_office/message_interfaces.h>

class CAPIElement : public IAPIMessage, public IAPIMessageElementIterator
{
public:
    CAPIElement() = default;
    // Copies the address, text and id of pMessage (null: an empty element).
    explicit CAPIElement(IAPIMessage* pMessage);
    CAPIElement(int id, const char* address, const char* text);
    virtual ~CAPIElement() = default;
    CAPIElement(const CAPIElement&) = delete;
    CAPIElement& operator=(const CAPIElement&) = delete;

    void setAddress(const char* address) { m_strAddress = address; }
    void setMessage(const char* text) { m_strText = text; }
    void setMessageID(int id) { m_nId = id; }
    int getMessageID() const { return m_nId; }
    const CString& getAddress() const { return m_strAddress; }
    const CString& getMessage() const { return m_strText; }
    // The id of the message the office's operations address.
    int getTargetID() const { return m_nOriginId != CMessageID::NO_MESSAGE_ID ? m_nOriginId : m_nId; }

    // Ends the use of an element that the program made with new.
    void deleteElement() { delete this; }

    // IAPIMessage
    const char* GetText() override { return m_strText.GetString(); }
    const char* GetAddress() override { return m_strAddress.GetString(); }
    int GetMessageID() override { return m_nId; }
    void* QueryInterface(CMessageID::MESSAGE_IID iid) override;

    // IAPIMessageElementIterator: the element itself, as the one element of the walk.
    int GetElementCount() override { return 1; }
    bool More() override;
    CAPIElement* Current() override { return m_bCurrent ? this : nullptr; }
    void Reset() override
    {
        m_bStarted = false;
        m_bCurrent = false;
    }

private:
    CString m_strAddress;
    CString m_strText;
    int m_nId = CMessageID::NO_MESSAGE_ID;
    int m_nOriginId = CMessageID::NO_MESSAGE_ID;
    bool m_bStarted = false;
    bool m_bCurrent = false;
};
