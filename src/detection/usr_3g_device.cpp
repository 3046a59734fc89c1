// The user device file 3GDevice.xml and the "Wan\DeviceList" history. Both formats are described in
// docs/data-files.md.
#include <wan/wan_usr_3g_device.h>

#include <support/pellum/app_settings.h>
#include <support/pellum/encryption.h>
#include <support/pellum/reg_entry.h>

#include <cstdlib>
#include <cstring>

namespace
{

constexpr char kElementName[] = "device";
constexpr char kCardElement[] = "card";
constexpr char kFileVersion[] = "1.0.0";
constexpr char kMatchFriendlyName[] = "FriendlyName";
constexpr char kMatchGeneric[] = "generic";
constexpr char kDefaultClass[] = "Modem";

// The connection types, fastest first; a type's rank is its position in this text.
constexpr char kConnectionTypes[] = "pccard,usb,bluetooth,serial,infrared,unknown";
constexpr char kConnectionPcCard[] = "pccard";
constexpr char kConnectionUnknown[] = "unknown";

// Enumerator prefixes of device ids and the connection each stands for, tried in this order.
constexpr struct
{
    const char* Enumerator;
    const char* Connection;
} kEnumerators[] = {
    {"serenum\\", "serial"},  {"usb\\", "usb"},    {"bthenum\\", "bluetooth"},
    {"irenum\\", "infrared"}, {"pci\\", "pccard"}, {"mf\\", "pccard"},
};

// History values.
constexpr char kValueConnection[] = "Connection";
constexpr char kValueMatch[] = "Match";
constexpr char kValueDeviceId[] = "DeviceId";
constexpr char kValueDevInstance[] = "DevInstance";
constexpr char kValueTechnology[] = "Technology";
constexpr char kValueInterface[] = "Interface";
constexpr char kValueCardType[] = "CardType";
constexpr char kValueServices[] = "Services";
constexpr DWORD kDefaultHistoryInterface = 1;

int RankOf(const char* connection)
{
    if (!connection || !*connection)
        return CUsr3GDevice::RANK_UNKNOWN;
    const char* found = std::strstr(kConnectionTypes, connection);
    return found ? static_cast<int>(found - kConnectionTypes) : CUsr3GDevice::RANK_UNKNOWN;
}

CString Upper(const char* text)
{
    CString upper(text ? text : "");
    upper.MakeUpper();
    return upper;
}

CString Lower(const char* text)
{
    CString lower(text ? text : "");
    lower.MakeLower();
    return lower;
}

bool StartsWith(const CString& text, const CString& prefix)
{
    return text.Left(prefix.GetLength()) == prefix;
}

// The system's own keys lie below HKEY_CURRENT_USER unless the host chose another root.
CQDRegEntry OpenHistoryKey(const char* key)
{
    CQDRegEntry entry(key, HKEY_CURRENT_USER);
    const HKEY root = CAppSettings::RegRoot();
    if (root && root != HKEY_CURRENT_USER)
        entry.Initialize(key, nullptr, nullptr, root);
    return entry;
}

CQDRegEntry OpenHistoryItem(DWORD item)
{
    CString key;
    key.Format("%s\\%d", CUsr3GDevice::HISTORY_KEY, static_cast<int>(item));
    return OpenHistoryKey(key.GetString());
}

// Registry failures are not reported: they read as absent values.
template <typename VALUE> VALUE ReadValue(const CQDRegEntry& entry, const char* name, VALUE fallback)
{
    VALUE value = fallback;
    try
    {
        entry.GetValue(name, value);
    }
    catch (const CQDException&)
    {
        value = fallback;
    }
    return value;
}

DWORD CountItems()
{
    try
    {
        return OpenHistoryKey(CUsr3GDevice::HISTORY_KEY).GetSubKeyCount();
    }
    catch (const CQDException&)
    {
        return 0;
    }
}

// The item whose "DeviceId" occurs in the same kind of text of the device, or 0.
DWORD FindHistoryItem(const char* deviceId, const char* friendlyName)
{
    const DWORD items = CountItems();
    for (DWORD item = 1; item <= items; ++item)
    {
        const CQDRegEntry entry = OpenHistoryItem(item);
        const CString stored = Upper(ReadValue(entry, kValueDeviceId, CString()).GetString());
        const bool byName = ReadValue(entry, kValueMatch, CString()) == kMatchFriendlyName;
        const CString text = Upper(byName ? friendlyName : deviceId);
        if (!stored.IsEmpty() && text.Find(stored.GetString()) >= 0)
            return item;
    }
    return 0;
}

bool WriteHistoryItem(DWORD item, const char* connection, const char* deviceId, const char* friendlyName,
                      const char* devInstance, const char* match, const char* technology, DWORD interfaceType,
                      DWORD cardType, DWORD services)
{
    try
    {
        CQDRegEntry entry = OpenHistoryItem(item);
        const bool byName = match && std::strcmp(match, kMatchFriendlyName) == 0;
        entry.SetValue(kValueConnection, connection);
        entry.SetValue(kValueMatch, match ? match : "");
        const char* stored = byName ? friendlyName : deviceId;
        entry.SetValue(kValueDeviceId, stored ? stored : "");
        entry.SetValue(kValueDevInstance, devInstance ? devInstance : "");
        entry.SetValue(kValueTechnology, technology ? technology : "");
        entry.SetValue(kValueInterface, interfaceType);
        entry.SetValue(kValueCardType, cardType);
        entry.SetValue(kValueServices, services);
        return true;
    }
    catch (const CQDException&)
    {
        return false;
    }
}

CString DefaultPath()
{
    return CBaseXML::GetExeDir() + "\\" + CUsr3GDevice::FILE_NAME;
}

DWORD ParseServices(const CString& text)
{
    return static_cast<DWORD>(std::strtoul(text.GetString(), nullptr, 0));
}

// A device element's technology and interface number.
void ReadDeviceAttributes(CBaseXML& file, IXMLDOMElement* device, CString& technology, int& interfaceType)
{
    file.GetElementAttributeString(device, "technology", technology);
    CString number;
    file.GetElementAttributeString(device, "interface", number);
    interfaceType = std::atoi(number.GetString());
}

// A card element's type and, where it names them, its services (left as they were otherwise).
void ReadCardAttributes(CBaseXML& file, IXMLDOMElement* card, int& cardType, DWORD& services)
{
    CString number;
    file.GetElementAttributeString(card, "cardtype", number);
    cardType = std::atoi(number.GetString());
    CString mask;
    file.GetElementAttributeString(card, "services", mask);
    if (!mask.IsEmpty())
        services = ParseServices(mask);
}

} // namespace

CUsr3GDevice::CUsr3GDevice() : CBaseXML(DefaultPath().GetString(), kElementName, kFileVersion) {}

CUsr3GDevice::CUsr3GDevice(const char* path)
    : CBaseXML(path && *path ? path : DefaultPath().GetString(), kElementName, kFileVersion)
{
}

CUsr3GDevice::CUsr3GDevice(const CUsr3GDevice& other) = default;

CUsr3GDevice& CUsr3GDevice::operator=(const CUsr3GDevice& other) = default;

CUsr3GDevice::~CUsr3GDevice() = default;

const char* CUsr3GDevice::GetConnectionType(const char* deviceId)
{
    const CString id = Lower(deviceId);
    for (const auto& row : kEnumerators)
    {
        if (StartsWith(id, row.Enumerator))
            return row.Connection;
    }
    return kConnectionUnknown;
}

bool CUsr3GDevice::GetUsr3GDevice(CString deviceId, CString friendlyName, CString deviceClass)
{
    m_nInterface = 0;
    m_nCardType = 0;
    m_dwServices = 0;
    CDefaultEncryption encryption;
    const CString path = GetFilePath();
    if (!LoadXMLFromFile(path.GetString(), &encryption))
        return false;

    // The text that an entry's id or a card's subkey is looked for in, chosen by its "match".
    auto textFor = [&](IXMLDOMElement* element)
    {
        CString match;
        GetElementAttributeString(element, "match", match);
        return Upper(match == kMatchFriendlyName ? friendlyName.GetString() : deviceId.GetString());
    };
    for (const TComPtr<IXMLDOMElement>& device : GetElementsByName(kElementName))
    {
        CString id;
        GetElementAttributeString(device.Get(), "id", id);
        id.MakeUpper();
        if (textFor(device.Get()).Find(id.GetString()) < 0)
            continue;
        CString entryClass = kDefaultClass;
        GetElementAttributeString(device.Get(), "class", entryClass);
        if (entryClass != deviceClass)
            continue;

        ReadDeviceAttributes(*this, device.Get(), m_strTechnologyName, m_nInterface);
        for (const TComPtr<IXMLDOMElement>& card : GetElementsByName(kCardElement, device.Get()))
        {
            CString subkey;
            GetElementAttributeString(card.Get(), "subkey", subkey);
            subkey.MakeUpper();
            if (textFor(card.Get()).Find(subkey.GetString()) < 0)
                continue;
            ReadCardAttributes(*this, card.Get(), m_nCardType, m_dwServices);
            break;
        }
        break;
    }
    EncryptXML(path.GetString());
    ReleaseXMLDocument();
    if (m_nInterface == 0)
        return false;
    m_strConnectionType = kConnectionPcCard;
    m_nConnectionRank = RankOf(kConnectionPcCard);
    return true;
}

bool CUsr3GDevice::DeviceMatchingAlgorithm(CString pattern, const char* first, const char* second)
{
    // X:Y, where X must begin the first text and Y the second; after a second ':' nothing counts.
    CString x = pattern;
    CString y;
    const int colon = pattern.Find(':');
    if (colon >= 0)
    {
        x = pattern.Left(colon);
        y = pattern.Mid(colon + 1);
        const int secondColon = y.Find(':');
        if (secondColon >= 0)
            y = y.Left(secondColon);
    }
    x.MakeLower();
    y.MakeLower();
    return StartsWith(Lower(first), x) && StartsWith(Lower(second), y);
}

bool CUsr3GDevice::GetGenericDevice(const char* first, const char* second)
{
    m_nInterface = 0;
    CDefaultEncryption encryption;
    if (!LoadXMLFromFile(GetFilePath().GetString(), &encryption))
        return true;
    bool haveGeneric = false;
    bool matched = false;
    for (const TComPtr<IXMLDOMElement>& device : GetElementsByName(kElementName))
    {
        CString id, match;
        GetElementAttributeString(device.Get(), "id", id);
        GetElementAttributeString(device.Get(), "match", match);
        if (Lower(match.GetString()) != kMatchGeneric)
            continue;
        haveGeneric = true;
        if (DeviceMatchingAlgorithm(id, first, second))
        {
            ParseDeviceNode(device.Get());
            matched = true;
            break;
        }
    }
    ReleaseXMLDocument();
    m_nConnectionRank = RANK_GENERIC_READ;
    return !haveGeneric || matched;
}

void CUsr3GDevice::ParseDeviceNode(IXMLDOMElement* element)
{
    ReadDeviceAttributes(*this, element, m_strTechnologyName, m_nInterface);
    for (const TComPtr<IXMLDOMElement>& card : GetElementsByName(kCardElement, element))
    {
        CString match;
        GetElementAttributeString(card.Get(), "match", match);
        if (Lower(match.GetString()) != kMatchGeneric)
            continue;
        ReadCardAttributes(*this, card.Get(), m_nCardType, m_dwServices);
        return;
    }
}

bool CUsr3GDevice::CheckHistory(const char* deviceId, const char* friendlyName, const char*)
{
    const DWORD item = FindHistoryItem(deviceId, friendlyName);
    if (!item)
        return false;
    const CQDRegEntry entry = OpenHistoryItem(item);
    m_strTechnologyName = ReadValue(entry, kValueTechnology, CString());
    m_nInterface = static_cast<int>(ReadValue(entry, kValueInterface, kDefaultHistoryInterface));
    m_nCardType = static_cast<int>(ReadValue(entry, kValueCardType, DWORD(0)));
    m_dwServices = ReadValue(entry, kValueServices, DWORD(0));
    m_strConnectionType = ReadValue(entry, kValueConnection, CString());
    m_nConnectionRank = RankOf(m_strConnectionType.GetString());
    return true;
}

bool CUsr3GDevice::AddToHistory(const char* deviceId, const char* friendlyName, const char* devInstance,
                                const char* match, const char* technology, DWORD interfaceType,
                                DWORD cardType, DWORD services)
{
    const char* connection = GetConnectionType(deviceId);
    if (CheckHistory(deviceId, friendlyName, devInstance))
        return UpdateExistingHistoryItem(deviceId, friendlyName, devInstance, match, technology,
                                         interfaceType, cardType, services);
    // Items stay in the order of their connection's rank; a new item goes before those of its own rank.
    const DWORD items = CountItems();
    const int rank = RankOf(connection);
    DWORD position = items + 1;
    for (DWORD item = 1; item <= items; ++item)
    {
        const CString itemConnection =
            ReadValue(OpenHistoryItem(item), kValueConnection, CString(kConnectionUnknown));
        if (RankOf(itemConnection.GetString()) >= rank)
        {
            position = item;
            break;
        }
    }
    try
    {
        CQDRegEntry list = OpenHistoryKey(HISTORY_KEY);
        for (DWORD item = items; item >= position && item > 0; --item)
        {
            CString from, to;
            from.Format("%d", static_cast<int>(item));
            to.Format("%d", static_cast<int>(item + 1));
            list.MoveSubKey(from.GetString(), to.GetString());
        }
    }
    catch (const CQDException&)
    {
        return false;
    }
    return WriteHistoryItem(position, connection, deviceId, friendlyName, devInstance, match, technology,
                            interfaceType, cardType, services);
}

bool CUsr3GDevice::UpdateExistingHistoryItem(const char* deviceId, const char* friendlyName,
                                             const char* devInstance, const char* match,
                                             const char* technology, DWORD interfaceType, DWORD cardType,
                                             DWORD services)
{
    const DWORD item = FindHistoryItem(deviceId, friendlyName);
    if (!item)
        return false;
    return WriteHistoryItem(item, GetConnectionType(deviceId), deviceId, friendlyName, devInstance, match,
                            technology, interfaceType, cardType, services);
}
