#include "core/operator_names.h"

#include <wan/wan_base_xml.h>

#include "codec/operator_id.h"
#include "platform/unicode_text_file.h"
#include "support/marrowin/translator.h"
#include "support/pellum/encryption.h"
#include "support/sondrel/diagnostic.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>

namespace VelnorFsmGprs
{

namespace
{

constexpr char kEonsLog[] = "GSM DEVICE";
constexpr char kEonsEntryElement[] = "eonsentry";

// The entry that 3GPP TS 31.102 writes for "every location area" spans 0 to FFFE.
constexpr DWORD kAnyLacLower = 0;
constexpr DWORD kAnyLacUpper = 0xFFFE;

constexpr char kCountryFilePrefix[] = "GsmMccCodes";
constexpr char kCountryFileSuffix[] = ".csv";
constexpr char kCountryFormatName[] = "Format";
constexpr long kCountryFormat = 1;
constexpr char kCountryCountName[] = "Count";
constexpr wchar_t kCountryEndLine[] = L"end";

// Decimal text; what does not read as a number counts as 0.
DWORD DecimalOf(const CString& text)
{
    return static_cast<DWORD>(std::strtoul(text.GetString(), nullptr, 10));
}

// A header line "Name,number"; false when the name differs or no number follows the comma.
bool ReadHeaderNumber(CUnicodeTextFile& file, const char* name, long& number)
{
    CString line;
    if (!file.ReadString(line))
        return false;
    const std::string text = line.GetString();
    const size_t comma = text.find(',');
    if (comma == std::string::npos || text.compare(0, comma, name) != 0)
        return false;
    const char* digits = text.c_str() + comma + 1;
    char* end = nullptr;
    number = std::strtol(digits, &end, 10);
    return end != digits;
}

std::atomic<bool> g_bCountryFileFailed{false};
} // namespace

// --- the operator-name table -----------------------------------------------------------------------------

bool CEonsTable::LoadFile(const char* fileName)
{
    const CString path = CBaseXML::GetExeDir() + "\\" + fileName;
    CBaseXML document;
    CDefaultEncryption encryption;
    if (!document.LoadXMLFromFile(path.GetString(), &encryption))
    {
        CString line = "Error opening EONS file: ";
        line += path;
        CDiagnostic::Log(kEonsLog, line.GetString());
        return false;
    }

    // Entries stand wherever the file's author put them; nothing else of the document is read.
    struct FIELD
    {
        const char* name;
        CString CEonsEntry::*text;
        DWORD CEonsEntry::*number;
    };
    static const FIELD kFields[] = {
        {"mcc", &CEonsEntry::m_strMcc, nullptr},
        {"mnc", &CEonsEntry::m_strMnc, nullptr},
        {"laclower", nullptr, &CEonsEntry::m_nLacLower},
        {"lacupper", nullptr, &CEonsEntry::m_nLacUpper},
        {"inputname", &CEonsEntry::m_strInputName, nullptr},
        {"name", &CEonsEntry::m_strName, nullptr},
        {"roamingstatus", nullptr, nullptr},
        {"roamingstatustext", &CEonsEntry::m_strRoamingStatusText, nullptr},
        {"bearerservicetype", &CEonsEntry::m_strBearerServiceType, nullptr},
    };
    for (const TComPtr<IXMLDOMElement>& element : document.GetElementsByName(kEonsEntryElement))
    {
        CEonsEntry entry;
        for (const FIELD& field : kFields)
        {
            CString text;
            if (!document.GetTextElementString(element.Get(), field.name, text))
                continue;
            if (field.text)
                entry.*field.text = text;
            else if (field.number)
                entry.*field.number = DecimalOf(text);
            else
                entry.m_nRoamingStatus = static_cast<int>(std::strtol(text.GetString(), nullptr, 10));
        }
        m_Entries.push_back(entry);
    }
    // A plain file is written back enciphered when the settings ask for it.
    document.EncryptXML(path.GetString());
    document.ReleaseXMLDocument();
    return true;
}

bool CEonsTable::FindEntry(const CString& operatorId, CEonsEntry& entry, DWORD lac) const
{
    constexpr int kShortestId = 5;
    if (operatorId.GetLength() < kShortestId || m_Entries.empty())
        return false;
    const wan::codec::OperatorId wanted = wan::codec::SplitOperatorId(operatorId.GetString());
    for (const CEonsEntry& candidate : m_Entries)
    {
        if (!candidate.m_strMcc.IsEmpty() && wanted.m_strMcc != candidate.m_strMcc.GetString())
            continue;
        if (!candidate.m_strMnc.IsEmpty() && wanted.m_strMnc != candidate.m_strMnc.GetString())
            continue;
        const bool inArea = lac == kUnknownLac ? candidate.m_nLacLower == kAnyLacLower &&
                                                     candidate.m_nLacUpper == kAnyLacUpper
                                               : candidate.m_nLacLower <= lac && lac <= candidate.m_nLacUpper;
        if (!inArea)
            continue;
        entry = candidate;
        return true;
    }
    return false;
}

// --- the country table -----------------------------------------------------------------------------------

void CGsmCountryTable::ResetFailure()
{
    g_bCountryFileFailed = false;
}

bool CGsmCountryTable::Read(const CString& path)
{
    CUnicodeTextFile file;
    if (!file.Open(path.GetString(), CFile::modeRead | CFile::typeText))
        return false;

    CString title;
    long format = 0;
    long count = 0;
    const bool goodHeader = file.ReadString(title) && title == kCountryFilePrefix &&
                            ReadHeaderNumber(file, kCountryFormatName, format) && format == kCountryFormat &&
                            ReadHeaderNumber(file, kCountryCountName, count) && count > 0;
    if (!goodHeader)
    {
        g_bCountryFileFailed = true;
        return true; // the file was found: no other is tried
    }

    // The count only bounds the list; the table grows with the lines actually there, so that a
    // count far beyond them costs nothing.
    m_Countries.clear();
    CStringW line;
    while (m_Countries.size() < static_cast<size_t>(count) && file.ReadString(line))
    {
        if (_wcsicmp(line.GetString(), kCountryEndLine) == 0)
            break;
        const wchar_t* text = line.GetString();
        const wchar_t* comma = std::wcschr(text, L',');
        if (!comma)
            continue;
        m_Countries.push_back({static_cast<int>(std::wcstol(text, nullptr, 10)), CStringW(comma + 1)});
    }
    m_bLoaded = true;
    return true;
}

bool CGsmCountryTable::Load()
{
    const CString directory = CBaseXML::GetExeDir() + "\\";
    const CString language = gTranslator.GetLanguage();
    if (Read(directory + kCountryFilePrefix + language + kCountryFileSuffix))
        return m_bLoaded;
    if (Read(directory + kCountryFilePrefix + kCountryFileSuffix))
        return m_bLoaded;
    CDiagnostic::Log(kEonsLog, "Unable to find GSM MCC file");
    g_bCountryFileFailed = true;
    return false;
}

CStringW CGsmCountryTable::GetCountryName(const char* mcc)
{
    if (g_bCountryFileFailed)
        return CStringW();
    if (!m_bLoaded && !Load())
        return CStringW();

    const int wanted = static_cast<int>(std::strtol(mcc ? mcc : "", nullptr, 10));
    if (m_pLastFound && m_pLastFound->nMcc == wanted)
        return m_pLastFound->strName;
    m_pLastFound = nullptr;
    if (m_Countries.empty())
        return CStringW();
    // The file lists countries in ascending order of MCC, so the walk stops at the first larger one.
    size_t index = 0;
    while (index + 1 < m_Countries.size() && m_Countries[index].nMcc < wanted)
        ++index;
    if (m_Countries[index].nMcc != wanted)
        return CStringW();
    m_pLastFound = &m_Countries[index];
    return m_pLastFound->strName;
}

} // namespace VelnorFsmGprs
