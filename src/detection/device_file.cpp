#include "detection/device_file.h"

#include "detection/detection_log.h"
#include "detection/device_record.h"

#include <support/pellum/app_settings.h>
#include <support/pellum/encryption.h>
#include <support/pellum/xml_document.h>

#include <platform/string_convert.h>

#include <cstdlib>
#include <cwchar>
#include <iterator>

namespace
{

// The MSXML document class the catalogue is read with, and the interfaces used on it.
const CLSID kDomDocumentClass = {
    0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
const IID kDomDocumentInterface = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

constexpr wchar_t kDefaultsId[] = L"Defaults";

enum PARAM_KIND
{
    PARAM_INTERFACE,      // number: the record's device type
    PARAM_REQUIRES_PROBE, // boolean: the record's RequiresProbe
    PARAM_MATCH_MODEM,    // boolean: the outcome's MatchModem
    PARAM_ROOT,           // text: the outcome's Root
    PARAM_SECONDARY_PORT, // text: the outcome's SecondaryPort
    PARAM_DEVICE_DLL,     // text: the record's string 11
    PARAM_FEATURE,        // number: one of the record's Features
};

struct CATALOGUE_PARAMETER
{
    const wchar_t* Name;
    PARAM_KIND Kind;
    int Feature; // index into Features for PARAM_FEATURE
};

// The parameters of an entry; any other name is ignored.
constexpr CATALOGUE_PARAMETER kParameters[] = {
    {L"Interface", PARAM_INTERFACE, 0},
    {L"RequiresProbe", PARAM_REQUIRES_PROBE, 0},
    {L"MatchModem", PARAM_MATCH_MODEM, 0},
    {L"Root", PARAM_ROOT, 0},
    {L"SecondaryPort", PARAM_SECONDARY_PORT, 0},
    {L"DeviceDLL", PARAM_DEVICE_DLL, 0},
    {L"PhonebookMems", PARAM_FEATURE, WAN_DEV_FEAT_PHONEBOOK_MEMS},
    {L"SmsMems", PARAM_FEATURE, WAN_DEV_FEAT_SMS_MEMS},
    {L"CommType", PARAM_FEATURE, WAN_DEV_FEAT_COMM_TYPE},
    {L"SCCSSupport", PARAM_FEATURE, WAN_DEV_FEAT_SCCS_SUPPORT},
    {L"EncodesAllStrings", PARAM_FEATURE, WAN_DEV_FEAT_ENCODES_ALL_STRINGS},
    {L"SupportsSePbExtensions", PARAM_FEATURE, WAN_DEV_FEAT_SUPPORTS_SE_PB_EXTENSIONS},
    {L"HoldServiceType", PARAM_FEATURE, WAN_DEV_FEAT_HOLD_SERVICE_TYPE},
    {L"SplitSmsRequests", PARAM_FEATURE, WAN_DEV_FEAT_SPLIT_SMS_REQUESTS},
    {L"Services", PARAM_FEATURE, WAN_DEV_FEAT_SERVICES},
    {L"CardType", PARAM_FEATURE, WAN_DEV_FEAT_CARD_TYPE},
    {L"PinLock", PARAM_FEATURE, WAN_DEV_FEAT_PIN_LOCK},
    {L"PolledIo", PARAM_FEATURE, WAN_DEV_FEAT_POLLED_IO},
    {L"RimProbe", PARAM_FEATURE, WAN_DEV_FEAT_RIM_PROBE},
    {L"DisablePlmnLockQuery", PARAM_FEATURE, WAN_DEV_FEAT_DISABLE_PLMN_LOCK_QUERY},
};
static_assert(std::size(kParameters) == 6 + WAN_DEV_FEAT_COUNT);

// An attribute's text; false when the element lacks it.
bool GetAttribute(IXMLDOMElement* element, const wchar_t* name, std::wstring& value)
{
    CBstr attribute(name);
    VARIANT text;
    VariantInit(&text);
    const HRESULT hr = element->getAttribute(attribute.Get(), &text);
    const bool present = hr == S_OK && text.vt == VT_BSTR;
    if (present)
        value.assign(text.bstrVal ? text.bstrVal : L"");
    VariantClear(&text);
    return present;
}

std::wstring GetText(IXMLDOMNode* node)
{
    CBstr text;
    if (FAILED(node->get_text(text.Receive())) || !text.Get())
        return {};
    return text.Get();
}

TComPtr<IXMLDOMElement> AsElement(IXMLDOMNode* node)
{
    TComPtr<IXMLDOMElement> element;
    DOMNodeType type = NODE_INVALID;
    if (node && SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT)
        node->QueryInterface(IID_WanIXMLDOMElement, reinterpret_cast<void**>(element.Receive()));
    return element;
}

// Numbers follow the C library's base-0 rule; text that is no number gives 0.
DWORD ParseNumber(const std::wstring& text)
{
    return static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 0));
}

// Booleans know "true", "yes", "1" and "false", "no", "0", as written; any other text changes nothing.
template <typename FIELD> void ParseBoolean(const std::wstring& text, FIELD& field)
{
    if (text == L"true" || text == L"yes" || text == L"1")
        field = 1;
    else if (text == L"false" || text == L"no" || text == L"0")
        field = 0;
}

// The record's string 11 becomes the library name; the pool is laid anew to hold exactly its strings,
// so matching a record again never grows it.
void SetDeviceDll(WAN_DEVICE_INFO_STRUCT& record, const std::wstring& library)
{
    const wchar_t* strings[WAN_DEV_STR_COUNT];
    std::copy(std::begin(record.Strings), std::end(record.Strings), strings);
    strings[WAN_DEV_STR_DEVICE_DLL] = library.c_str();
    AssignDeviceStrings(record, strings, nullptr);
}

} // namespace

CDeviceFile::CDeviceFile()
{
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE)
    {
        DetectionLog("CDeviceFile: CoInitializeEx STA threading invalid, attempting MTA");
        hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    if (FAILED(hr))
    {
        DetectionLogf("CDeviceFile: FATAL: Could not CoInitialize (0x%08X).!!!", static_cast<unsigned>(hr));
        return;
    }
    m_bComInitialized = true;
    hr = ::CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                            kDomDocumentInterface, reinterpret_cast<void**>(m_pDocument.Receive()));
    if (FAILED(hr))
    {
        DetectionLogf("CDeviceFile: FATAL: Could not CoCreateInstance (0x%08X).", static_cast<unsigned>(hr));
        return;
    }
    // A catalogue that a user can edit must not make the library read other files.
    HardenXmlDocument(m_pDocument.Get());
    m_pDefaultsRecord = std::make_unique<WAN_DEVICE_INFO_STRUCT>();
    m_pDefaultsRecord->Version = WAN_DEVICE_INFO_VERSION;
    m_pDefaultsRecord->Size = WAN_DEVICE_INFO_SIZE_V3;
    m_pDefaultsRecord->RequiresProbe = 1;
    m_Defaults.DeviceInfo = m_pDefaultsRecord.get();
}

CDeviceFile::~CDeviceFile()
{
    m_pEntries.Release();
    m_pDocument.Release();
    if (m_pDefaultsRecord)
        FreeDevicePool(*m_pDefaultsRecord);
    if (m_bComInitialized)
        ::CoUninitialize();
}

bool CDeviceFile::Load(const char* path)
{
    if (!m_pDocument || !path)
        return false;
    m_strPath = path;
    CDefaultEncryption reader;
    const HRESULT loaded = reader.Load(m_pDocument.Get(), path, true);
    const bool parsed = loaded >= 0 && SUCCEEDED(ParseDocument());
    if (loaded >= 0 && CAppSettings::EncryptionEnabled())
    {
        ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        const std::string copy = m_strPath + reader.GetFileSuffix();
        if (::GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES)
        {
            CDefaultEncryption writer;
            writer.Save(m_pDocument.Get(), path, true);
        }
    }
    m_strPath.clear();
    return parsed;
}

HRESULT CDeviceFile::ParseDocument()
{
    TComPtr<IXMLDOMElement> root;
    if (FAILED(m_pDocument->get_documentElement(root.Receive())) || !root)
        return E_FAIL;
    std::wstring version;
    GetAttribute(root.Get(), L"version", version);
    m_strVersion = WideToMultiByte(version);
    if (m_strVersion != FILE_VERSION)
    {
        DetectionLogf("CDeviceFile: Wrong file version %s in %s (expecting %s)", m_strVersion.c_str(),
                      m_strPath.c_str(), FILE_VERSION);
        return E_FAIL;
    }
    const HRESULT hr = root->get_childNodes(m_pEntries.Receive());
    if (FAILED(hr) || !m_pEntries)
    {
        DetectionLogf("CDeviceFile: get_childnodes failed in %s", m_strPath.c_str());
        m_pEntries.Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_pEntries->get_length(&m_nEntries);
    if (ReadDefaults(root.Get()))
        --m_nEntries;
    return S_OK;
}

bool CDeviceFile::ReadDefaults(IXMLDOMElement* documentElement)
{
    TComPtr<IXMLDOMNode> last;
    if (FAILED(documentElement->get_lastChild(last.Receive())) || !last)
        return false;
    TComPtr<IXMLDOMElement> entry = AsElement(last.Get());
    std::wstring id;
    if (!entry || !GetAttribute(entry.Get(), L"id", id) || id != kDefaultsId)
        return false;
    ReadParams(last.Get(), &m_Defaults);
    return true;
}

bool CDeviceFile::MatchDevice(DEVICE_MATCH_STRUCT* match)
{
    if (!match || !match->DeviceInfo || !m_pDocument || !m_pDefaultsRecord)
        return false;
    WAN_DEVICE_INFO_STRUCT& record = *match->DeviceInfo;
    match->MatchModem = false;
    match->Root.clear();
    match->SecondaryPort.clear();
    record.RequiresProbe = m_pDefaultsRecord->RequiresProbe;
    record.Features[WAN_DEV_FEAT_PIN_LOCK] = m_pDefaultsRecord->Features[WAN_DEV_FEAT_PIN_LOCK];
    TComPtr<IXMLDOMElement> entry;
    record.Supported = FindDeviceEntry(&record, entry) ? 1 : 0;
    if (record.Supported)
        ReadParams(entry.Get(), match);
    return record.Supported != 0;
}

bool CDeviceFile::FindDeviceEntry(const WAN_DEVICE_INFO_STRUCT* record, TComPtr<IXMLDOMElement>& entry)
{
    if (!record || !m_pEntries)
        return false;
    for (long index = 0; index < m_nEntries; ++index)
    {
        TComPtr<IXMLDOMNode> node;
        if (FAILED(m_pEntries->get_item(index, node.Receive())) || !node)
            continue;
        TComPtr<IXMLDOMElement> candidate = AsElement(node.Get());
        if (!candidate)
            continue;
        std::wstring id, matchType, matchClass, partial;
        const bool hasId = GetAttribute(candidate.Get(), L"id", id);
        const bool hasType = GetAttribute(candidate.Get(), L"matchtype", matchType);
        if (GetAttribute(candidate.Get(), L"matchclass", matchClass))
        {
            const bool classFits = (record->DeviceClass == WAN_DEV_CLASS_MODEM && matchClass == L"modem") ||
                                   (record->DeviceClass == WAN_DEV_CLASS_PORTS && matchClass == L"port");
            if (!classFits)
                continue;
        }
        if (!hasId || !hasType)
            continue;
        const wchar_t* text = nullptr;
        if (matchType == L"fn")
            text = record->Strings[WAN_DEV_STR_FRIENDLY_NAME];
        else if (matchType == L"hi")
            text = record->Strings[WAN_DEV_STR_HARDWARE_IDS]; // compared up to its first terminator
        if (!text)
            continue;
        const bool isPartial =
            GetAttribute(candidate.Get(), L"partial", partial) && (partial == L"true" || partial == L"yes");
        const bool matches = isPartial ? std::wcsncmp(text, id.c_str(), id.size()) == 0 : id == text;
        if (matches)
        {
            entry = candidate;
            return true;
        }
    }
    return false;
}

HRESULT CDeviceFile::ReadParams(IXMLDOMNode* node, DEVICE_MATCH_STRUCT* match)
{
    if (!node || !match || !match->DeviceInfo)
        return E_FAIL;
    TComPtr<IXMLDOMNodeList> children;
    if (FAILED(node->get_childNodes(children.Receive())) || !children)
        return E_FAIL;
    long count = 0;
    children->get_length(&count);
    for (long index = 0; index < count; ++index)
    {
        TComPtr<IXMLDOMNode> child;
        if (FAILED(children->get_item(index, child.Receive())) || !child)
            continue;
        if (TComPtr<IXMLDOMElement> element = AsElement(child.Get()))
            ReadParam(element.Get(), match);
    }
    return S_OK;
}

bool CDeviceFile::ReadParam(IXMLDOMElement* element, DEVICE_MATCH_STRUCT* match)
{
    std::wstring name;
    if (!GetAttribute(element, L"id", name))
        return false;
    const CATALOGUE_PARAMETER* parameter = nullptr;
    for (const CATALOGUE_PARAMETER& row : kParameters)
    {
        if (name == row.Name)
            parameter = &row;
    }
    if (!parameter)
        return false;
    WAN_DEVICE_INFO_STRUCT& record = *match->DeviceInfo;
    const std::wstring value = GetText(element);
    switch (parameter->Kind)
    {
    case PARAM_INTERFACE:
        record.Interface = ParseNumber(value);
        break;
    case PARAM_REQUIRES_PROBE:
        ParseBoolean(value, record.RequiresProbe);
        break;
    case PARAM_MATCH_MODEM:
        ParseBoolean(value, match->MatchModem);
        break;
    case PARAM_ROOT:
        match->Root = value;
        break;
    case PARAM_SECONDARY_PORT:
        match->SecondaryPort = value;
        break;
    case PARAM_DEVICE_DLL:
        if (!value.empty())
            SetDeviceDll(record, value);
        break;
    case PARAM_FEATURE:
        record.Features[parameter->Feature] = ParseNumber(value);
        break;
    }
    return true;
}
