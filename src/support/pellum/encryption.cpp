#include <support/pellum/encryption.h>

#include <support/pellum/atomic_file.h>
#include <support/pellum/xml_document.h>
#include <support/sondrel/diagnostic.h>

#include <platform/string_convert.h>

#include <wincrypt.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr char kCategory[] = "PELLUM";
constexpr BYTE kMark[8] = {'V', 'W', 'E', 'N', 'C', '0', '1', '\0'};
constexpr wchar_t kDescription[] = L"Velnor WAN data file";
constexpr DWORD kProtectFlags = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;

struct LocalFreer
{
    void operator()(BYTE* memory) const noexcept { LocalFree(memory); }
};
using LocalBytes = std::unique_ptr<BYTE, LocalFreer>;

bool HasMark(const std::vector<BYTE>& bytes)
{
    return bytes.size() >= sizeof(kMark) && std::memcmp(bytes.data(), kMark, sizeof(kMark)) == 0;
}

// The failure as an HRESULT, never a success.
HRESULT LastError()
{
    DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

} // namespace

HRESULT CDefaultEncryption::Load(IXMLDOMDocument* document, const char* path, bool bTryCopy)
{
    if (!path)
        return E_POINTER;
    return LoadW(document, MultiByteToWide(path).c_str(), bTryCopy);
}

HRESULT CDefaultEncryption::LoadW(IXMLDOMDocument* document, const wchar_t* path, bool bTryCopy)
{
    if (!document || !path)
        return E_POINTER;
    std::wstring file = path;
    if (bTryCopy && !FileExists(path))
    {
        std::wstring copy = file + MultiByteToWide(GetFileSuffix());
        if (FileExists(copy.c_str()))
            file = copy;
    }
    const std::string shown = WideToMultiByte(file);
    std::vector<BYTE> bytes;
    if (!ReadFileBytes(file.c_str(), bytes))
    {
        HRESULT hr = LastError();
        CDiagnostic::Logf(kCategory, "CDefaultEncryption: cannot read %s (0x%08lX)", shown.c_str(),
                          static_cast<unsigned long>(hr));
        return hr;
    }
    if (!HasMark(bytes))
    {
        HRESULT hr = LoadXmlBytes(document, bytes.data(), bytes.size(), shown.c_str());
        if (SUCCEEDED(hr))
            m_bLoadedEnciphered = false;
        return hr;
    }
    DATA_BLOB sealed{static_cast<DWORD>(bytes.size() - sizeof(kMark)), bytes.data() + sizeof(kMark)};
    DATA_BLOB opened{};
    if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, kProtectFlags, &opened))
    {
        HRESULT hr = LastError();
        CDiagnostic::Logf(kCategory, "CDefaultEncryption: cannot decipher %s (0x%08lX)", shown.c_str(),
                          static_cast<unsigned long>(hr));
        return hr;
    }
    LocalBytes owned(opened.pbData);
    std::wstring text(reinterpret_cast<const wchar_t*>(opened.pbData), opened.cbData / sizeof(wchar_t));
    SecureZeroMemory(opened.pbData, opened.cbData);
    HRESULT hr = LoadXmlText(document, text.c_str(), shown.c_str());
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    if (SUCCEEDED(hr))
        m_bLoadedEnciphered = true;
    return hr;
}

HRESULT CDefaultEncryption::Save(IXMLDOMDocument* document, const char* path, bool bCopy)
{
    if (!document || !path)
        return E_POINTER;
    std::string target = path;
    if (bCopy)
        target += GetFileSuffix();
    CBstr text;
    HRESULT hr = document->get_xml(text.Receive());
    if (FAILED(hr))
        return hr;
    DATA_BLOB plain{static_cast<DWORD>(SysStringLen(text.Get()) * sizeof(wchar_t)),
                    reinterpret_cast<BYTE*>(text.Get())};
    DATA_BLOB sealed{};
    if (!CryptProtectData(&plain, kDescription, nullptr, nullptr, nullptr, kProtectFlags, &sealed))
    {
        hr = LastError();
        CDiagnostic::Logf(kCategory, "CDefaultEncryption: cannot encipher %s (0x%08lX)", target.c_str(),
                          static_cast<unsigned long>(hr));
        return hr;
    }
    LocalBytes owned(sealed.pbData);
    bool written = WriteFileAtomically(
        target.c_str(), [&](HANDLE file)
        { return WriteAll(file, kMark, sizeof(kMark)) && WriteAll(file, sealed.pbData, sealed.cbData); });
    return written ? S_OK : LastError();
}
