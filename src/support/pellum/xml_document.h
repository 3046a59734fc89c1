// The MSXML DOM as the library uses it: an owning COM pointer, BSTR ownership, the creation of a hardened
// document, and loading and saving of bytes.
//
// Every document the library parses is hardened before it is loaded: no external entity or DTD is
// resolved (resolveExternals false), nothing is validated against a DTD (validateOnParse false), a DTD is
// refused outright where the parser supports ProhibitDTD, and loading is synchronous. The files come from
// the installation directory, but a file that a user can edit must not make the library read other files.
#pragma once

#include <wan/wan_export.h>
#include <wan/wan_com_ptr.h>
#include <wan/wan_string.h>

#include <windows.h>
#include <ole2.h>
#include <msxml2.h>

#include <utility>
#include <vector>

// MinGW ships no msxml2 import library: the class and interface ids the library uses.
extern const CLSID CLSID_WanDOMDocument60;
extern const CLSID CLSID_WanDOMDocument30;
extern const IID IID_WanIXMLDOMDocument;
extern const IID IID_WanIXMLDOMDocument2;
extern const IID IID_WanIXMLDOMElement;

// One owned BSTR.
class CBstr
{
public:
    CBstr() = default;
    explicit CBstr(const char* text);
    explicit CBstr(const wchar_t* text);
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    ~CBstr() { SysFreeString(m_bstr); }

    BSTR Get() const { return m_bstr; }
    BSTR* Receive()
    {
        SysFreeString(m_bstr);
        m_bstr = nullptr;
        return &m_bstr;
    }
    CString ToString() const { return CString(m_bstr ? m_bstr : L""); }

private:
    BSTR m_bstr = nullptr;
};

// Holds COM initialised on the calling thread for one scope; a thread already in another apartment
// keeps it.
class CComInitScope
{
public:
    CComInitScope();
    ~CComInitScope();
    CComInitScope(const CComInitScope&) = delete;
    CComInitScope& operator=(const CComInitScope&) = delete;
    bool IsReady() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_hr;
};

// Creates a hardened DOM document: MSXML 6 when installed, else MSXML 3.
HRESULT CreateXmlDocument(TComPtr<IXMLDOMDocument>& document);
// Applies the settings above to a document that someone else created.
void HardenXmlDocument(IXMLDOMDocument* document);

// Parse the bytes of a file (their declaration or mark gives the encoding) or a text. A document that is
// not well formed logs why and answers a failure.
HRESULT LoadXmlBytes(IXMLDOMDocument* document, const void* data, size_t size, const char* origin);
HRESULT LoadXmlText(IXMLDOMDocument* document, const wchar_t* text, const char* origin);
// The document as the bytes of a file, in the encoding its declaration names.
HRESULT SaveXmlBytes(IXMLDOMDocument* document, std::vector<BYTE>& bytes);
