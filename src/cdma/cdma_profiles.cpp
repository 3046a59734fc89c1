// CdmaModemGeneric: the card's Mobile IP profiles. They are read with $QCMIPGETP into m_Profiles, one
// is selected with $QCMIPP, and a changed profile is written back with one $QCMIP command per field
// that differs from the cache.
#include "cdma/cdma_internal.h"

#include <codec/ascii.h>

#include <cstdlib>
#include <cstring>

using namespace cdma;

namespace
{

constexpr long ACTIVE_PROFILE_TIMEOUT_MS = 2000;
constexpr long FIELD_WRITE_TIMEOUT_MS = 1000;
constexpr long COMMIT_TIMEOUT_MS = 2000;
constexpr int PROFILE_READ_TIMEOUT_MS = 10000;

// Option words of a profile field: the card reports it set, or unset. Bit SET_BIT of the word is the
// second argument of the NAI, SPI and secret writes.
constexpr DWORD OPTION_SET = 3;
constexpr DWORD OPTION_UNSET = 2;
constexpr DWORD OPTION_SET_BIT = 0x2;

constexpr DWORD PROPS_RAS_ENTRY = 6;
constexpr DWORD CONN_TYPE_DEFAULT = 0;
constexpr DWORD CONN_TYPE_MOBILE_IP = 2;
constexpr DWORD SUPPORTED_SECURITY = 31;

using wan::codec::AtArgument;
using wan::codec::AtQuoting;

// One Mobile IP field of a profile: the key of the card's $QCMIPGETP answer, and how it is written.
struct MIP_FIELD
{
    const char* key;
    CString CUsrConnProfile::*text; // null for reverse tunnelling
    DWORD CUsrConnProfile::*option; // null for the fields without an option word
    const char* writeFormat;        // text, then the option bit (when there is an option word)
    AtArgument kind;
    AtQuoting quoting;
    const char* what; // for the refusal log, never the value
};

const MIP_FIELD MIP_FIELDS[] = {
    {"NAI", &CUsrConnProfile::m_strMipNai, &CUsrConnProfile::m_dwMipNaiFlags, "AT$QCMIPNAI=\"%s\",%d\r",
     AtArgument::Nai, AtQuoting::Quoted, "the NAI"},
    {"Home Addr", &CUsrConnProfile::m_strMipHomeAddr, nullptr, "AT$QCMIPHA=\"%s\",1\r", AtArgument::IpAddress,
     AtQuoting::Quoted, "the home address"},
    {"Primary HA", &CUsrConnProfile::m_strMipPrimaryHa, nullptr, "AT$QCMIPPHA=\"%s\",1\r",
     AtArgument::IpAddress, AtQuoting::Quoted, "the primary home agent"},
    {"Secondary HA", &CUsrConnProfile::m_strMipSecondaryHa, nullptr, "AT$QCMIPSHA=\"%s\",1\r",
     AtArgument::IpAddress, AtQuoting::Quoted, "the secondary home agent"},
    {"MN-AAA SPI", &CUsrConnProfile::m_strMipMnAaaSpi, &CUsrConnProfile::m_dwMipMnAaaSpiFlags,
     "AT$QCMIPMASPI=%s,%d\r", AtArgument::Spi, AtQuoting::Unquoted, "the MN-AAA SPI"},
    {"MN-HA SPI", &CUsrConnProfile::m_strMipMnHaSpi, &CUsrConnProfile::m_dwMipMnHaSpiFlags,
     "AT$QCMIPMHSPI=%s,%d\r", AtArgument::Spi, AtQuoting::Unquoted, "the MN-HA SPI"},
    {"Rev Tun", nullptr, nullptr, "AT$QCMIPRT=%d,1\r", AtArgument::Decimal, AtQuoting::Unquoted,
     "reverse tunnelling"},
    // The card takes the MN-AAA secret without quotes, the MN-HA secret with them.
    {"MN-AAA SS", &CUsrConnProfile::m_strMipMnAaaSecret, &CUsrConnProfile::m_dwMipMnAaaSecretFlags,
     "AT$QCMIPMASS=%s,%d\r", AtArgument::Secret, AtQuoting::Unquoted, "the MN-AAA secret"},
    {"MN-HA SS", &CUsrConnProfile::m_strMipMnHaSecret, &CUsrConnProfile::m_dwMipMnHaSecretFlags,
     "AT$QCMIPMHSS=\"%s\",%d\r", AtArgument::Secret, AtQuoting::Quoted, "the MN-HA secret"},
};

bool IsSecret(const MIP_FIELD& field)
{
    return field.kind == AtArgument::Secret;
}

bool Differs(const MIP_FIELD& field, const CUsrConnProfile& a, const CUsrConnProfile& b)
{
    if (field.text == nullptr)
        return a.m_bMipReverseTunneling != b.m_bMipReverseTunneling;
    if (a.*field.text != b.*field.text)
        return true;
    return field.option && a.*field.option != b.*field.option;
}

void CopyField(const MIP_FIELD& field, CUsrConnProfile& to, const CUsrConnProfile& from)
{
    if (field.text == nullptr)
    {
        to.m_bMipReverseTunneling = from.m_bMipReverseTunneling;
        return;
    }
    to.*field.text = from.*field.text;
    if (field.option)
        to.*field.option = from.*field.option;
}

// Stores one "key: value" line of a $QCMIPGETP answer.
void StoreAnswerField(CUsrConnProfile& profile, const std::string& key, const std::string& value)
{
    for (const MIP_FIELD& field : MIP_FIELDS)
    {
        if (key != field.key)
            continue;
        if (field.text == nullptr)
            profile.m_bMipReverseTunneling = value == "1";
        else if (IsSecret(field))
            // Only whether a secret is set is shown; the secret itself stays on the card.
            profile.*field.option = value == "Set" ? OPTION_SET : OPTION_UNSET;
        else if (field.option && field.text == &CUsrConnProfile::m_strMipNai && value == "Unset")
        {
            profile.*field.text = "";
            profile.*field.option = OPTION_UNSET;
        }
        else
        {
            profile.*field.text = value.c_str();
            if (field.option)
                profile.*field.option = OPTION_SET;
        }
        return;
    }
}

// Fills the Mobile IP block of a profile from a $QCMIPGETP answer: lines of a key, a colon and a value.
void FillProfile(CUsrConnProfile& profile, int number, const char* answer)
{
    profile.m_bValid = true;
    profile.m_nProfile = number;
    for (const std::string& line : SplitTokens(answer, "\r\n"))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key(wan::codec::TrimBlanks(std::string_view(line).substr(0, colon)));
        const std::string value(wan::codec::TrimBlanks(std::string_view(line).substr(colon + 1)));
        StoreAnswerField(profile, key, value);
    }
}

} // namespace

void cdma::CopyMobileIpBlock(CUsrConnProfile& to, const CUsrConnProfile& from)
{
    for (const MIP_FIELD& field : MIP_FIELDS)
        CopyField(field, to, from);
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseQCMIPP(const char* text, AT_RESPONSE_ENUM response)
{
    if (response & AT_RESPONSE_ERROR)
        return AT_PARSER_ERROR;
    if (response != AT_RESPONSE_LINE)
        return AT_PARSER_PENDING;
    const char* dash = std::strchr(text, '-');
    if (dash != nullptr && dash != text)
        // The range answer of "AT$QCMIPP=?": "(0-5)" counts 5 profiles, the number after the dash.
        m_nNumProfiles = std::atoi(dash + 1);
    else if (const char* separator = std::strpbrk(text, "=:"))
        m_nActiveProfile = std::atoi(separator + 1);
    return AT_PARSER_DONE;
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseQCMIPGETP(const char* text, AT_RESPONSE_ENUM response)
{
    // An answer that arrives late may name a profile that the cache no longer holds.
    const int index = m_nProfileIndex;
    if (index < 0 || size_t(index) >= m_Profiles.size())
    {
        if (response == AT_RESPONSE_LINE)
            return AT_PARSER_PENDING;
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemGeneric: $QCMIPGETP answer for unknown profile %d", index);
        return AT_PARSER_ERROR;
    }
    CUsrConnProfile& profile = m_Profiles[size_t(index)];
    if (response & AT_RESPONSE_ERROR)
    {
        profile.m_bValid = false;
        return AT_PARSER_ERROR;
    }
    if (response == AT_RESPONSE_LINE)
        return AT_PARSER_PENDING;
    FillProfile(profile, index, text);
    return AT_PARSER_DONE;
}

int CdmaModemGeneric::GetActiveProfile()
{
    if (!Query("AT$QCMIPP?\r", "$QCMIPP", ACTIVE_PROFILE_TIMEOUT_MS))
        return -1;
    return m_nActiveProfile;
}

bool CdmaModemGeneric::SetActiveProfile(int number)
{
    if (number < 0)
        number = m_nActiveProfile;
    bool ok = number >= 0 && size_t(number) < m_Profiles.size() && m_Profiles[size_t(number)].m_bValid;
    if (ok && number != m_nActiveProfile)
    {
        CString command;
        command.Format("AT$QCMIPP=%d\r", number);
        ok = Send(command, ACTIVE_PROFILE_TIMEOUT_MS);
        if (ok)
            m_nActiveProfile = number;
    }
    if (!ok)
    {
        CDiagnostic::Log(LOG_CATEGORY, "SetActiveProfile failed");
        return false;
    }
    m_pActiveProfile = &m_Profiles[size_t(number)];
    SetSubNumberValue(GetPhoneNum());
    SetMSIDValue(GetMSID());
    SetIMSIValue(GetIMSI());
    return true;
}

bool CdmaModemGeneric::GetUSrConnProfile(int number, CUsrConnProfile& out)
{
    auto fail = [&](const char* log)
    {
        CDiagnostic::Log(LOG_CATEGORY, log);
        out.m_bValid = false;
        return false;
    };
    if (number >= 0 && size_t(number) >= m_Profiles.size())
        return fail("GetUsrConnProfile failed, invalid profile num");
    if (number < 0)
    {
        number = GetActiveProfile();
        if (number < 0)
            return fail("GetUsrConnProfile failed, no active profile");
        // The card may name a profile that the scan did not read.
        if (size_t(number) >= m_Profiles.size())
            return fail("GetUsrConnProfile failed, invalid profile num");
    }
    out = m_Profiles[size_t(number)];
    if (out.m_strDialNumber.IsEmpty())
        out.m_strDialNumber = GetDialNum(CUsrConnProfile::SERVICE_TYPE(out.m_dwServiceType));
    if (out.m_strEntryName.IsEmpty())
        out.m_strEntryName = GetDefaultDunName();
    if (out.m_bRasEntryValid)
    {
        out.m_dwProps = PROPS_RAS_ENTRY;
        out.m_RasEntry.dwSize = CRasHelper::kEntrySize;
        m_RasHelper.GetEntry(CStringW(out.m_strPhonebook), CStringW(out.m_strEntryName), &out.m_RasEntry,
                             nullptr);
        out.m_dwSecurity = TranslateFromRasSecurity(out.m_RasEntry.dwfOptions);
    }
    else
        out.m_dwSecurity = 0;
    out.m_dwDataCompression = 0;
    out.m_dwHeaderCompression = 1;
    out.m_dwPdpType = 0;
    out.m_dwSupportedDataCompression = 0;
    out.m_dwSupportedHeaderCompression = 1;
    out.m_dwSupportedPdpTypes = 0;
    out.m_dwSupportedSecurity = SUPPORTED_SECURITY;
    return true;
}

bool CdmaModemGeneric::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (profile && profile->m_dwConnType != CONN_TYPE_DEFAULT && profile->m_dwConnType != CONN_TYPE_MOBILE_IP)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Invalid connection type (0x%04X).", unsigned(profile->m_dwConnType));
        return false;
    }
    if (!WriteProfile(profile))
    {
        CDiagnostic::Log(LOG_CATEGORY, "SetUsrConnProfile failed");
        return false;
    }
    return m_pActiveProfile && SetRasEntry(m_pActiveProfile) == WAN_RESULT_OK;
}

bool CdmaModemGeneric::WriteProfile(CUsrConnProfile* profile)
{
    if (profile == nullptr)
    {
        CDiagnostic::Log(LOG_CATEGORY, "NULL profile");
        return false;
    }
    CUsrConnProfile local = *profile;
    if (m_pActiveProfile == nullptr)
    {
        SetActiveProfile(-1);
        if (m_pActiveProfile == nullptr)
            return false;
    }
    if (!local.m_bValid || local.m_nProfile >= int(m_Profiles.size()))
    {
        CDiagnostic::Log(LOG_CATEGORY, "Invalid profile or number.");
        return false;
    }
    if (local.m_strDialNumber.IsEmpty())
        local.m_strDialNumber = GetDialNum(CUsrConnProfile::SERVICE_TYPE(local.m_dwServiceType));

    if (local.m_nProfile < 0)
    {
        // Connection settings only: the card's profile stays as it is, and so does its number.
        CopyMobileIpBlock(local, *m_pActiveProfile);
        local.m_strEntryName = m_pActiveProfile->m_strEntryName;
        local.m_nProfile = m_pActiveProfile->m_nProfile;
        *m_pActiveProfile = local;
        return true;
    }

    const int number = local.m_nProfile;
    const int current = GetActiveProfile();
    if (current != number && !SetActiveProfile(number))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Can't set the active profile to %d", number);
        return false;
    }

    CUsrConnProfile& cached = m_Profiles[size_t(number)];
    bool result = true;
    std::vector<const MIP_FIELD*> refused;
    for (const MIP_FIELD& field : MIP_FIELDS)
    {
        if (!Differs(field, local, cached))
            continue;
        CString command;
        bool safe = true;
        if (field.text == nullptr)
            command.Format(field.writeFormat, local.m_bMipReverseTunneling ? 1 : 0);
        else
        {
            const CString& value = local.*field.text;
            safe = value.IsEmpty() || CheckArgument(field.kind, value, field.what, field.quoting);
            if (field.option)
                command.Format(field.writeFormat, value.GetString(),
                               (local.*field.option & OPTION_SET_BIT) ? 1 : 0);
            else
                command.Format(field.writeFormat, value.GetString());
        }
        if (safe && Send(command, FIELD_WRITE_TIMEOUT_MS))
            CopyField(field, cached, local);
        else
        {
            refused.push_back(&field);
            result = false;
        }
    }
    if (!Send("AT$QCMIPEP=1\r", COMMIT_TIMEOUT_MS))
    {
        CDiagnostic::Log(LOG_CATEGORY, "Failed to send AT$QCMIPEP");
        result = false;
    }
    // The cache takes the profile, except the fields that the card refused: they keep what the card
    // holds, so that writing the profile again sends them again.
    const CUsrConnProfile before = cached;
    cached = local;
    for (const MIP_FIELD* field : refused)
        CopyField(*field, cached, before);

    if (current != number)
        result = SetActiveProfile(current) && result;
    return result;
}

bool CdmaModemGeneric::ReadProfile(int number)
{
    if (number < 0 || size_t(number) >= m_Profiles.size())
        return true;
    CString exchange;
    exchange.Format("AT$QCMIPGETP=%d", number);
    if (!QueryAt(exchange, IsATResponseCompleteGeneral, PROFILE_READ_TIMEOUT_MS))
    {
        m_Profiles[size_t(number)].m_bValid = false;
        CDiagnostic::Log(LOG_CATEGORY, "ReadProfile failed");
        return false;
    }
    FillProfile(m_Profiles[size_t(number)], number, exchange);
    return true;
}
