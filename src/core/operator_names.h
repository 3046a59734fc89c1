// The two tables that turn network codes into names: the operator-name table read from EONS.xml
// (operator id and location area to operator name, roaming status and bearer service type) and the
// country table read from the GsmMccCodes file of the user's language (MCC to country name). Both
// formats are described in docs/data-files.md.
//
// The connection manager owns one of each. The operator-name table is filled on the caller's thread
// while the hidden window initialises and only read afterwards; the country table is loaded and read
// on the event processor.
#pragma once

#include <wan/wan_string.h>

#include <windows.h>

#include <string>
#include <vector>

namespace VelnorFsmGprs
{

// One entry of the operator-name table.
class CEonsEntry
{
public:
    static constexpr DWORD kDefaultLacUpper = 65535;

    CEonsEntry() = default;
    CEonsEntry(const CEonsEntry&) = default;
    CEonsEntry& operator=(const CEonsEntry&) = default;
    virtual ~CEonsEntry() = default;

    CString m_strMcc;
    CString m_strMnc;
    DWORD m_nLacLower = 0;
    DWORD m_nLacUpper = kDefaultLacUpper;
    CString m_strInputName;
    CString m_strName;
    int m_nRoamingStatus = 0;
    CString m_strRoamingStatusText;
    CString m_strBearerServiceType;
};

class CEonsTable
{
public:
    // A location area code that the network did not give.
    static constexpr DWORD kUnknownLac = 0xFFFFFFFF;

    // Appends the entries of the named file beside the executable; false when it cannot be read.
    bool LoadFile(const char* fileName);
    // The first entry for the operator id ("MCC" "MNC") and location area; false when none matches.
    bool FindEntry(const CString& operatorId, CEonsEntry& entry, DWORD lac) const;

    size_t GetCount() const { return m_Entries.size(); }

private:
    std::vector<CEonsEntry> m_Entries;
};

// MCC to country name, loaded once on first use.
class CGsmCountryTable
{
public:
    // The country name of the MCC (decimal text); empty when it is unknown or the file is unusable.
    CStringW GetCountryName(const char* mcc);

    // Forgets the process-wide failure, so that a test can offer another file.
    static void ResetFailure();

private:
    struct COUNTRY
    {
        int nMcc;
        CStringW strName;
    };

    // Reads the file of the user's language, else the one without a language; false when neither
    // is usable.
    bool Load();
    bool Read(const CString& path);

    bool m_bLoaded = false;
    std::vector<COUNTRY> m_Countries;
    const COUNTRY* m_pLastFound = nullptr;
};

} // namespace VelnorFsmGprs
