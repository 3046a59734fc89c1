#include <wan/wan_base_xml.h>

#include <support/pellum/encryption.h>
#include <support/pellum/xml_document.h>

#include <support/pellum/app_settings.h>
#include <support/pellum/atomic_file.h>
#include <support/sondrel/diagnostic.h>

#include <platform/string_convert.h>

#include <string>

namespace
{

constexpr char kCategory[] = "PELLUM";
constexpr char kVersionAttribute[] = "version";
// The attributes that name an element's key, in the order they are looked at.
constexpr const char* kKeyAttributes[] = {"key", "id"};

} // namespace

CBaseXML::CBaseXML() : m_pEncryption(std::make_unique<CDefaultEncryption>()) {}

CBaseXML::CBaseXML(const char* fileName, const char* elementName, const char* version)
    : m_strFileName(fileName), m_strElementName(elementName), m_strVersion(version),
      m_pEncryption(std::make_unique<CDefaultEncryption>())
{
}

CBaseXML::CBaseXML(const CBaseXML& other)
    : m_strFileName(other.m_strFileName), m_strElementName(other.m_strElementName),
      m_strVersion(other.m_strVersion), m_strKey(other.m_strKey),
      m_pEncryption(std::make_unique<CDefaultEncryption>())
{
}

CBaseXML& CBaseXML::operator=(const CBaseXML& other)
{
    if (this != &other)
    {
        m_strFileName = other.m_strFileName;
        m_strElementName = other.m_strElementName;
        m_strVersion = other.m_strVersion;
        m_strKey = other.m_strKey;
    }
    return *this;
}

CBaseXML::~CBaseXML()
{
    ReleaseXMLDocument();
}

CString CBaseXML::GetExeDir()
{
    return GetExeDirectory();
}

CString CBaseXML::GetAppDirEx()
{
    return GetExeDir();
}

CString CBaseXML::GetFilePath() const
{
    if (m_strFileName.FindOneOf("\\/:") >= 0)
        return m_strFileName;
    return GetExeDir() + "\\" + m_strFileName;
}

void CBaseXML::ReleaseXMLDocument()
{
    // The document goes before COM does.
    m_pDocument.Release();
    m_pComScope.reset();
    m_bLoadedEnciphered = false;
}

BOOL CBaseXML::Loaded(HRESULT hr, TComPtr<IXMLDOMDocument> document, bool bEnciphered)
{
    if (FAILED(hr))
        return FALSE;
    m_pDocument = std::move(document);
    m_bLoadedEnciphered = bEnciphered;
    return TRUE;
}

BOOL CBaseXML::LoadXMLFromFileW(const wchar_t* path, CEncryption* encryption)
{
    ReleaseXMLDocument();
    if (!path)
        return FALSE;
    auto scope = std::make_unique<CComInitScope>();
    if (!scope->IsReady())
    {
        CDiagnostic::Log(kCategory, "CBaseXML: COM is not available on this thread");
        return FALSE;
    }
    TComPtr<IXMLDOMDocument> document;
    if (FAILED(CreateXmlDocument(document)))
        return FALSE;
    const std::string shown = WideToMultiByte(path);
    HRESULT hr = E_FAIL;
    bool enciphered = false;
    if (auto* standard = dynamic_cast<CDefaultEncryption*>(encryption))
    {
        hr = standard->LoadW(document.Get(), path, true);
        enciphered = standard->LoadedEnciphered();
    }
    else if (encryption)
    {
        hr = encryption->Load(document.Get(), shown.c_str(), true);
    }
    else
    {
        std::vector<BYTE> bytes;
        if (ReadFileBytes(path, bytes))
            hr = LoadXmlBytes(document.Get(), bytes.data(), bytes.size(), shown.c_str());
        else
            CDiagnostic::Logf(kCategory, "CBaseXML: cannot read %s (%lu)", shown.c_str(), GetLastError());
    }
    if (!Loaded(hr, std::move(document), enciphered))
        return FALSE;
    m_pComScope = std::move(scope);
    return TRUE;
}

BOOL CBaseXML::LoadXMLFromFile(const char* path, CEncryption* encryption)
{
    if (!path)
        return FALSE;
    return LoadXMLFromFileW(MultiByteToWide(path).c_str(), encryption);
}

BOOL CBaseXML::LoadXMLFromVariant(VARIANT source)
{
    ReleaseXMLDocument();
    auto scope = std::make_unique<CComInitScope>();
    TComPtr<IXMLDOMDocument> document;
    if (!scope->IsReady() || FAILED(CreateXmlDocument(document)))
        return FALSE;
    VARIANT_BOOL success = VARIANT_FALSE;
    HRESULT hr = document->load(source, &success);
    if (FAILED(hr) || success != VARIANT_TRUE)
    {
        CDiagnostic::Log(kCategory, "CBaseXML: the document given is not well-formed XML");
        return FALSE;
    }
    Loaded(S_OK, std::move(document), false);
    m_pComScope = std::move(scope);
    return TRUE;
}

BOOL CBaseXML::SaveXMLToFile(const char* path)
{
    std::vector<BYTE> bytes;
    if (!m_pDocument || !path || FAILED(SaveXmlBytes(m_pDocument.Get(), bytes)))
        return FALSE;
    return WriteFileAtomically(path, bytes.data(), static_cast<DWORD>(bytes.size())) ? TRUE : FALSE;
}

BOOL CBaseXML::EncryptXML(const char* path)
{
    if (!CAppSettings::EncryptionEnabled() || m_bLoadedEnciphered)
        return TRUE;
    if (!m_pDocument || !path)
        return FALSE;
    return SUCCEEDED(m_pEncryption->Save(m_pDocument.Get(), path, true)) ? TRUE : FALSE;
}

bool CBaseXML::RetrieveXmlElementContent(IXMLDOMElement*)
{
    return false;
}

bool CBaseXML::UpdateXmlElementContent(IXMLDOMElement*)
{
    return false;
}

bool CBaseXML::RetrieveXmlElement()
{
    CString path = GetFilePath();
    if (!LoadXMLFromFile(path, m_pEncryption.get()))
        return false;
    bool result = false;
    if (TComPtr<IXMLDOMElement> element = FindKeyedElement())
        result = RetrieveXmlElementContent(element.Get());
    EncryptXML(path);
    ReleaseXMLDocument();
    return result;
}

TComPtr<IXMLDOMElement> CBaseXML::FindKeyedElement()
{
    TComPtr<IXMLDOMElement> root;
    if (!m_pDocument || FAILED(m_pDocument->get_documentElement(root.Receive())) || !root)
        return {};
    const CString path = GetFilePath();
    if (!m_strVersion.IsEmpty())
    {
        CString version;
        if (!GetElementAttributeString(root.Get(), kVersionAttribute, version) || version != m_strVersion)
        {
            CDiagnostic::Logf(kCategory, "CBaseXML: %s has version \"%s\", expecting \"%s\"",
                              static_cast<const char*>(path), static_cast<const char*>(version),
                              static_cast<const char*>(m_strVersion));
            return {};
        }
    }
    for (TComPtr<IXMLDOMElement>& element : GetElementsByName(m_strElementName))
    {
        for (const char* attribute : kKeyAttributes)
        {
            CString key;
            if (!GetElementAttributeString(element.Get(), attribute, key))
                continue;
            if (key.CompareNoCase(m_strKey) == 0)
                return element;
            break;
        }
    }
    CDiagnostic::Logf(kCategory, "CBaseXML: no <%s> for key \"%s\" in %s",
                      static_cast<const char*>(m_strElementName), static_cast<const char*>(m_strKey),
                      static_cast<const char*>(path));
    return {};
}

std::vector<TComPtr<IXMLDOMElement>> CBaseXML::GetElementsByName(const char* name, IXMLDOMElement* parent)
{
    std::vector<TComPtr<IXMLDOMElement>> elements;
    if (!name || (!parent && !m_pDocument))
        return elements;
    CBstr tag(name);
    TComPtr<IXMLDOMNodeList> list;
    HRESULT hr = parent ? parent->getElementsByTagName(tag.Get(), list.Receive())
                        : m_pDocument->getElementsByTagName(tag.Get(), list.Receive());
    long count = 0;
    if (FAILED(hr) || !list || FAILED(list->get_length(&count)))
        return elements;
    for (long index = 0; index < count; ++index)
    {
        TComPtr<IXMLDOMNode> node;
        if (FAILED(list->get_item(index, node.Receive())) || !node)
            continue;
        if (TComPtr<IXMLDOMElement> element = node.Query<IXMLDOMElement>(IID_WanIXMLDOMElement))
            elements.push_back(std::move(element));
    }
    return elements;
}

BOOL CBaseXML::LocateElementByName(IXMLDOMElement* parent, const char* name, IXMLDOMElement** element)
{
    if (!element)
        return FALSE;
    *element = nullptr;
    std::vector<TComPtr<IXMLDOMElement>> found = GetElementsByName(name, parent);
    if (found.empty())
        return FALSE;
    *element = found.front().Detach();
    return TRUE;
}

BOOL CBaseXML::GetTextElementString(IXMLDOMElement* parent, const char* name, CString& text)
{
    TComPtr<IXMLDOMElement> element;
    if (!LocateElementByName(parent, name, element.Receive()))
        return FALSE;
    CBstr value;
    if (FAILED(element->get_text(value.Receive())))
        return FALSE;
    text = value.ToString();
    return TRUE;
}

BOOL CBaseXML::GetElementAttributeString(IXMLDOMElement* element, const char* attribute, CString& value)
{
    if (!element || !attribute)
        return FALSE;
    CBstr name(attribute);
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = element->getAttribute(name.Get(), &result);
    BOOL found = hr == S_OK && result.vt == VT_BSTR;
    if (found)
        value = CString(result.bstrVal ? result.bstrVal : L"");
    VariantClear(&result);
    return found;
}
