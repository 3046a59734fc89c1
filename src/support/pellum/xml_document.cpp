/*
 * Creates, loads and saves MSXML documents through free functions that keep no state between
 * calls. COM must already be initialised on the calling thread when CreateXmlDocument runs. Both
 * loaders harden the document again before parsing, then pass the parser's two results to Loaded,
 * which makes one HRESULT of them and logs why a load failed. SaveXmlBytes takes the document's
 * text, finds the encoding in its declaration and encodes the text here, or leaves the work to the
 * parser when the table has no such name.
 */
#include <support/pellum/xml_document.h>

#include <support/sondrel/diagnostic.h>

#include <platform/string_convert.h>

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

// A const object at namespace scope is private to its source file unless an earlier declaration
// says extern. The header has those declarations, so it must stay included here for other files to
// link to these ids.
const CLSID CLSID_WanDOMDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
const CLSID CLSID_WanDOMDocument30 = {
    0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
const IID IID_WanIXMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_WanIXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_WanIXMLDOMElement = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

namespace
{

constexpr char kCategory[] = "PELLUM";
constexpr wchar_t kProhibitDtd[] = L"ProhibitDTD";

// A variant that owns what it holds.
class CVariant
{
public:
    CVariant() { VariantInit(&m_value); }
    ~CVariant() { VariantClear(&m_value); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    VARIANT& Get() { return m_value; }

private:
    VARIANT m_value;
};

void LogParseError(IXMLDOMDocument* document, const char* origin)
{
    TComPtr<IXMLDOMParseError> error;
    long line = 0;
    CBstr reason;
    if (SUCCEEDED(document->get_parseError(error.Receive())) && error)
    {
        error->get_line(&line);
        error->get_reason(reason.Receive());
    }
    CString why = reason.ToString();
    // The parser's reason can end in a line break, which would otherwise show as blanks before the
    // closing bracket, since Log strips only those at the very end of its text.
    why.TrimRight();
    CDiagnostic::Logf(kCategory, "CBaseXML: %s is not well-formed XML (line %ld: %s)",
                      origin ? origin : "document", line, static_cast<const char*>(why));
}

// MSXML reports malformed input as S_FALSE with success at VARIANT_FALSE, so SUCCEEDED(hr) alone
// would let it pass. That pair becomes E_FAIL here, while a real failure code is kept.
HRESULT Loaded(HRESULT hr, VARIANT_BOOL success, IXMLDOMDocument* document, const char* origin)
{
    if (SUCCEEDED(hr) && success == VARIANT_TRUE)
        return S_OK;
    LogParseError(document, origin);
    return FAILED(hr) ? hr : E_FAIL;
}

// The encodings whose bytes the library writes itself; a document without a declared encoding is UTF-8.
constexpr UINT kUtf16 = 1200;
constexpr BYTE kUtf16Mark[] = {0xFF, 0xFE};

struct XML_ENCODING
{
    const wchar_t* name;
    UINT codePage;
};

constexpr XML_ENCODING kEncodings[] = {
    {L"", CP_UTF8},         {L"UTF-8", CP_UTF8},  {L"UTF-16", kUtf16},
    {L"ISO-8859-1", 28591}, {L"US-ASCII", 20127}, {L"windows-1252", 1252},
};

// The encoding named by the document's declaration, or empty.
std::wstring DeclaredEncoding(std::wstring_view xml)
{
    if (!xml.starts_with(L"<?xml"))
        return std::wstring();
    // Cutting at the first ?> keeps an encoding attribute of a later element from being taken for
    // the declaration's.
    std::wstring_view declaration = xml.substr(0, xml.find(L"?>"));
    size_t name = declaration.find(L"encoding");
    if (name == std::wstring_view::npos)
        return std::wstring();
    size_t open = declaration.find_first_of(L"\"'", name);
    if (open == std::wstring_view::npos)
        return std::wstring();
    // The value ends at the same kind of quote that opened it. In encoding='UTF-8' the quotes
    // stand at offsets 9 and 15 from the name, so 15 - 9 - 1 = 5 characters are taken.
    size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::wstring_view::npos)
        return std::wstring();
    return std::wstring(declaration.substr(open + 1, close - open - 1));
}

// The parser's own serialisation, for encodings the table does not know.
HRESULT SaveThroughParser(IXMLDOMDocument* document, std::vector<BYTE>& bytes)
{
    TComPtr<IStream> stream;
    // TRUE makes the stream free its memory block on its last release, so the content has to be
    // copied out before this function returns.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive());
    if (FAILED(hr))
        return hr;
    // A plain VARIANT and not a CVariant, whose VariantClear would release a reference that was
    // never added.
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_UNKNOWN;
    target.punkVal = stream.Get(); // borrowed: the stream keeps its own reference
    hr = document->save(target);
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr))
        hr = GetHGlobalFromStream(stream.Get(), &memory);
    STATSTG stat{};
    // The size comes from the stream because the memory block can be larger than what was written
    // to it.
    if (SUCCEEDED(hr))
        hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    const BYTE* content = static_cast<const BYTE*>(GlobalLock(memory));
    if (!content)
        return E_OUTOFMEMORY;
    bytes.assign(content, content + stat.cbSize.QuadPart);
    GlobalUnlock(memory);
    return S_OK;
}

} // namespace

CBstr::CBstr(const char* text) : m_bstr(SysAllocString(MultiByteToWide(text ? text : "").c_str())) {}

CBstr::CBstr(const wchar_t* text) : m_bstr(SysAllocString(text ? text : L"")) {}

CComInitScope::CComInitScope() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

CComInitScope::~CComInitScope()
{
    // S_FALSE, for a thread that was already initialised, also counts as success and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE took no reference, so there is none to give back.
    if (SUCCEEDED(m_hr))
        CoUninitialize();
}

void HardenXmlDocument(IXMLDOMDocument* document)
{
    if (!document)
        return;
    // The loaders depend on synchronous loading: they read success and the parse error right after
    // the call.
    document->put_async(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    TComPtr<IXMLDOMDocument2> document2;
    if (SUCCEEDED(
            document->QueryInterface(IID_WanIXMLDOMDocument2, reinterpret_cast<void**>(document2.Receive()))))
    {
        // Parsers that do not know the property keep the two settings above.
        CVariant prohibit;
        prohibit.Get().vt = VT_BOOL;
        prohibit.Get().boolVal = VARIANT_TRUE;
        CBstr name(kProhibitDtd);
        document2->setProperty(name.Get(), prohibit.Get());
    }
}

HRESULT CreateXmlDocument(TComPtr<IXMLDOMDocument>& document)
{
    HRESULT hr = E_FAIL;
    for (const CLSID* clsid : {&CLSID_WanDOMDocument60, &CLSID_WanDOMDocument30})
    {
        // A second failure overwrites hr, so the log line below carries the code of the last class
        // tried.
        hr = CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              IID_WanIXMLDOMDocument, reinterpret_cast<void**>(document.Receive()));
        if (SUCCEEDED(hr))
        {
            HardenXmlDocument(document.Get());
            return hr;
        }
    }
    CDiagnostic::Logf(kCategory, "CBaseXML: no XML parser (0x%08lX)", static_cast<unsigned long>(hr));
    return hr;
}

HRESULT LoadXmlBytes(IXMLDOMDocument* document, const void* data, size_t size, const char* origin)
{
    if (!document || (!data && size > 0))
        return E_POINTER;
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (!bytes)
        return E_OUTOFMEMORY;
    void* target = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(bytes, &target)))
    {
        if (size > 0)
            std::memcpy(target, data, size);
        // The array must be unlocked before the variant is destroyed: VariantClear refuses a
        // locked array, and its memory would leak.
        SafeArrayUnaccessData(bytes);
    }
    CVariant source;
    source.Get().vt = VT_ARRAY | VT_UI1;
    source.Get().parray = bytes; // freed with the variant
    HardenXmlDocument(document);
    VARIANT_BOOL success = VARIANT_FALSE;
    HRESULT hr = document->load(source.Get(), &success);
    return Loaded(hr, success, document, origin);
}

HRESULT LoadXmlText(IXMLDOMDocument* document, const wchar_t* text, const char* origin)
{
    if (!document || !text)
        return E_POINTER;
    HardenXmlDocument(document);
    CBstr source(text);
    VARIANT_BOOL success = VARIANT_FALSE;
    HRESULT hr = document->loadXML(source.Get(), &success);
    return Loaded(hr, success, document, origin);
}

HRESULT SaveXmlBytes(IXMLDOMDocument* document, std::vector<BYTE>& bytes)
{
    if (!document)
        return E_POINTER;
    // The text is encoded here for the encodings that the files use, because not every parser's own
    // save writes the encoding its declaration names.
    CBstr text;
    HRESULT hr = document->get_xml(text.Receive());
    if (FAILED(hr))
        return hr;
    // The view borrows the BSTR, so text must outlive it. SysStringLen gives 0 for a null BSTR.
    std::wstring_view xml(text.Get() ? text.Get() : L"", SysStringLen(text.Get()));
    std::wstring declared = DeclaredEncoding(xml);
    for (const XML_ENCODING& encoding : kEncodings)
    {
        if (lstrcmpiW(declared.c_str(), encoding.name) != 0)
            continue;
        if (encoding.codePage == kUtf16)
        {
            const BYTE* begin = reinterpret_cast<const BYTE*>(xml.data());
            bytes.assign(std::begin(kUtf16Mark), std::end(kUtf16Mark));
            // A text of 10 UTF-16 units gives 2 + 10 * 2 = 22 bytes.
            bytes.insert(bytes.end(), begin, begin + xml.size() * sizeof(wchar_t));
        }
        else
        {
            std::string encoded = WideToMultiByte(xml, encoding.codePage);
            bytes.assign(encoded.begin(), encoded.end());
        }
        return S_OK;
    }
    return SaveThroughParser(document, bytes);
}
