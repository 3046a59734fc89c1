#include <support/pellum/reg_entry.h>

#include <platform/handles.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

// The registry's own limits on the length of names, in characters with the terminator.
constexpr DWORD kMaxKeyNameChars = 256;
constexpr DWORD kMaxValueNameChars = 16384;

std::string Describe(const char* operation, const std::string& key, const char* name = nullptr)
{
    std::string text = std::string(operation) + " " + key;
    if (name)
        text += std::string(" value \"") + name + "\"";
    return text;
}

// Opens key below root; an absent key gives an empty CRegKeyHandle, any other failure throws.
CRegKeyHandle OpenExisting(HKEY root, const std::string& key, REGSAM access)
{
    CRegKeyHandle opened;
    LONG result = RegOpenKeyExA(root, key.c_str(), 0, access, opened.Receive());
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND)
        return {};
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("RegOpenKeyEx", key), result);
    return opened;
}

CRegKeyHandle OpenOrCreate(HKEY root, const std::string& key, REGSAM access)
{
    CRegKeyHandle opened;
    LONG result = RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                  opened.Receive(), nullptr);
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("RegCreateKeyEx", key), result);
    return opened;
}

struct KEY_COUNTS
{
    DWORD subKeys = 0;
    DWORD values = 0;
};

// What a key holds; an absent key holds nothing.
KEY_COUNTS CountEntries(HKEY root, const std::string& key)
{
    KEY_COUNTS counts;
    CRegKeyHandle opened = OpenExisting(root, key, KEY_QUERY_VALUE);
    if (!opened.IsValid())
        return counts;
    LONG result = RegQueryInfoKeyA(opened.Get(), nullptr, nullptr, nullptr, &counts.subKeys, nullptr, nullptr,
                                   &counts.values, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("RegQueryInfoKey", key), result);
    return counts;
}

struct RawValue
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Reads a value; false when the key or the value is absent.
bool ReadRaw(HKEY root, const std::string& key, const char* name, RawValue& value)
{
    CRegKeyHandle opened = OpenExisting(root, key, KEY_QUERY_VALUE);
    if (!opened.IsValid())
        return false;
    for (;;)
    {
        DWORD size = static_cast<DWORD>(value.data.size());
        LONG result = RegQueryValueExA(opened.Get(), name, nullptr, &value.type,
                                       value.data.empty() ? nullptr : value.data.data(), &size);
        if (result == ERROR_FILE_NOT_FOUND)
            return false;
        if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && value.data.empty() && size > 0))
        {
            value.data.resize(size);
            continue;
        }
        if (result != ERROR_SUCCESS)
            throw CQDException(Describe("RegQueryValueEx", key, name), result);
        value.data.resize(size);
        return true;
    }
}

std::string TextOf(const RawValue& value)
{
    std::string text(value.data.begin(), value.data.end());
    if (size_t end = text.find('\0'); end != std::string::npos)
        text.resize(end);
    return text;
}

bool ParseNumber(const std::string& text, DWORD& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    number = static_cast<DWORD>(parsed);
    return true;
}

void CopyTree(HKEY source, HKEY target, const std::string& where)
{
    std::vector<char> name(kMaxValueNameChars);
    std::vector<BYTE> data;
    for (DWORD index = 0;; ++index)
    {
        DWORD nameChars = kMaxValueNameChars;
        DWORD type = 0;
        DWORD size = 0;
        LONG result = RegEnumValueA(source, index, name.data(), &nameChars, nullptr, &type, nullptr, &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            throw CQDException(Describe("RegEnumValue", where), result);
        data.resize(size);
        nameChars = kMaxValueNameChars;
        result = RegEnumValueA(source, index, name.data(), &nameChars, nullptr, &type, data.data(), &size);
        if (result == ERROR_SUCCESS)
            result = RegSetValueExA(target, name.data(), 0, type, data.data(), size);
        if (result != ERROR_SUCCESS)
            throw CQDException(Describe("copy", where, name.data()), result);
    }
    char subkey[kMaxKeyNameChars];
    for (DWORD index = 0;; ++index)
    {
        DWORD chars = kMaxKeyNameChars;
        LONG result = RegEnumKeyExA(source, index, subkey, &chars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            throw CQDException(Describe("RegEnumKeyEx", where), result);
        std::string path = where + "\\" + subkey;
        CRegKeyHandle from = OpenExisting(source, subkey, KEY_READ);
        CRegKeyHandle to = OpenOrCreate(target, subkey, KEY_ALL_ACCESS);
        if (from.IsValid())
            CopyTree(from.Get(), to.Get(), path);
    }
}

// Deletes name below parent with everything under it; the registry deletes only leaf keys itself.
LONG DeleteTree(HKEY parent, const char* name)
{
    CRegKeyHandle key;
    LONG result = RegOpenKeyExA(parent, name, 0, KEY_READ | KEY_WRITE, key.Receive());
    if (result != ERROR_SUCCESS)
        return result;
    char subkey[kMaxKeyNameChars];
    for (;;)
    {
        DWORD chars = kMaxKeyNameChars;
        result = RegEnumKeyExA(key.Get(), 0, subkey, &chars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            return result;
        result = DeleteTree(key.Get(), subkey);
        if (result != ERROR_SUCCESS)
            return result;
    }
    key.Close();
    return RegDeleteKeyA(parent, name);
}

std::string JoinKey(const std::string& key, const char* name)
{
    return key.empty() ? std::string(name) : key + "\\" + name;
}

} // namespace

CQDRegEntry::CQDRegEntry(HKEY root) : m_hRoot(root ? root : HKEY_CURRENT_USER) {}

CQDRegEntry::CQDRegEntry(const char* key, HKEY root, bool bCreate)
    : m_hRoot(root ? root : HKEY_CURRENT_USER), m_strKey(key ? key : "")
{
    if (bCreate)
        OpenOrCreate(m_hRoot, m_strKey, KEY_WRITE);
}

void CQDRegEntry::Initialize(const char* key, const char* valueName, const char* defaultValue, HKEY root)
{
    m_hRoot = root ? root : HKEY_CURRENT_USER;
    m_strKey = key ? key : "";
    m_strValueName = valueName ? valueName : "";
    m_strDefault = defaultValue ? defaultValue : "";
}

bool CQDRegEntry::GetValue(const char* name, CString& value) const
{
    RawValue raw;
    if (!ReadRaw(m_hRoot, m_strKey, name, raw))
        return false;
    if (raw.type == REG_SZ || raw.type == REG_EXPAND_SZ)
        value = TextOf(raw).c_str();
    else if (raw.type == REG_DWORD && raw.data.size() == sizeof(DWORD))
        value.Format("%lu", *reinterpret_cast<const DWORD*>(raw.data.data()));
    else
        throw CQDException(Describe("read text", m_strKey, name), ERROR_DATATYPE_MISMATCH);
    return true;
}

bool CQDRegEntry::GetValue(const char* name, DWORD& value) const
{
    RawValue raw;
    if (!ReadRaw(m_hRoot, m_strKey, name, raw))
        return false;
    if (raw.type == REG_DWORD && raw.data.size() == sizeof(DWORD))
    {
        value = *reinterpret_cast<const DWORD*>(raw.data.data());
        return true;
    }
    DWORD parsed = 0;
    if ((raw.type == REG_SZ || raw.type == REG_EXPAND_SZ) && ParseNumber(TextOf(raw), parsed))
    {
        value = parsed;
        return true;
    }
    throw CQDException(Describe("read number", m_strKey, name), ERROR_DATATYPE_MISMATCH);
}

bool CQDRegEntry::GetValue(const char* name, int& value) const
{
    DWORD number = 0;
    if (!GetValue(name, number))
        return false;
    value = static_cast<int>(number);
    return true;
}

CString CQDRegEntry::GetString() const
{
    CString value(m_strDefault.c_str());
    GetValue(m_strValueName.empty() ? nullptr : m_strValueName.c_str(), value);
    return value;
}

void CQDRegEntry::SetValue(const char* name, const char* value)
{
    CRegKeyHandle key = OpenOrCreate(m_hRoot, m_strKey, KEY_SET_VALUE);
    const char* text = value ? value : "";
    LONG result = RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(strlen(text) + 1));
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("RegSetValueEx", m_strKey, name), result);
}

void CQDRegEntry::SetValue(const char* name, DWORD value)
{
    CRegKeyHandle key = OpenOrCreate(m_hRoot, m_strKey, KEY_SET_VALUE);
    LONG result =
        RegSetValueExA(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("RegSetValueEx", m_strKey, name), result);
}

void CQDRegEntry::DeleteValue(const char* name)
{
    CRegKeyHandle key = OpenExisting(m_hRoot, m_strKey, KEY_SET_VALUE);
    if (!key.IsValid())
        return;
    LONG result = RegDeleteValueA(key.Get(), name);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        throw CQDException(Describe("RegDeleteValue", m_strKey, name), result);
}

DWORD CQDRegEntry::GetValueCount() const
{
    return CountEntries(m_hRoot, m_strKey).values;
}

CString CQDRegEntry::GetValueNameAt(DWORD index) const
{
    CRegKeyHandle key = OpenExisting(m_hRoot, m_strKey, KEY_QUERY_VALUE);
    if (!key.IsValid())
        throw CQDException(Describe("RegEnumValue", m_strKey), ERROR_FILE_NOT_FOUND);
    std::vector<char> name(kMaxValueNameChars);
    DWORD chars = kMaxValueNameChars;
    LONG result = RegEnumValueA(key.Get(), index, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("RegEnumValue", m_strKey), result);
    return CString(name.data());
}

DWORD CQDRegEntry::GetSubKeyCount() const
{
    return CountEntries(m_hRoot, m_strKey).subKeys;
}

CString CQDRegEntry::GetSubKeyNameAt(DWORD index) const
{
    CRegKeyHandle key = OpenExisting(m_hRoot, m_strKey, KEY_ENUMERATE_SUB_KEYS);
    if (!key.IsValid())
        throw CQDException(Describe("RegEnumKeyEx", m_strKey), ERROR_FILE_NOT_FOUND);
    char name[kMaxKeyNameChars];
    DWORD chars = kMaxKeyNameChars;
    LONG result = RegEnumKeyExA(key.Get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("RegEnumKeyEx", m_strKey), result);
    return CString(name);
}

void CQDRegEntry::MoveSubKey(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to)
        throw CQDException(Describe("MoveSubKey", m_strKey), ERROR_INVALID_PARAMETER);
    const std::string fromPath = JoinKey(m_strKey, from);
    const std::string toPath = JoinKey(m_strKey, to);
    // A key cannot be copied into its own subtree (names compare without case, as the registry's do).
    const std::string fromPrefix = std::string(from) + "\\";
    const std::string toPrefix = std::string(to) + "\\";
    if (toPrefix.size() >= fromPrefix.size() &&
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, toPrefix.c_str(),
                       static_cast<int>(fromPrefix.size()), fromPrefix.c_str(),
                       static_cast<int>(fromPrefix.size())) == CSTR_EQUAL)
        throw CQDException(Describe("MoveSubKey to", toPath), ERROR_INVALID_PARAMETER);
    CRegKeyHandle parent = OpenExisting(m_hRoot, m_strKey, KEY_ALL_ACCESS);
    if (!parent.IsValid())
        throw CQDException(Describe("MoveSubKey", m_strKey), ERROR_FILE_NOT_FOUND);
    CRegKeyHandle source = OpenExisting(parent.Get(), from, KEY_READ);
    if (!source.IsValid())
        throw CQDException(Describe("MoveSubKey from", fromPath), ERROR_FILE_NOT_FOUND);
    CRegKeyHandle target;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(parent.Get(), to, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, target.Receive(), &disposition);
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("MoveSubKey to", toPath), result);
    if (disposition != REG_CREATED_NEW_KEY)
        throw CQDException(Describe("MoveSubKey to", toPath), ERROR_ALREADY_EXISTS);
    try
    {
        CopyTree(source.Get(), target.Get(), fromPath);
    }
    catch (const CQDException&)
    {
        target.Close();
        DeleteTree(parent.Get(), to);
        throw;
    }
    source.Close();
    result = DeleteTree(parent.Get(), from);
    if (result != ERROR_SUCCESS)
        throw CQDException(Describe("MoveSubKey remove", fromPath), result);
}

void CQDRegEntry::DeleteSubKey(const char* name)
{
    CRegKeyHandle parent = OpenExisting(m_hRoot, m_strKey, KEY_ALL_ACCESS);
    if (!parent.IsValid())
        return;
    LONG result = DeleteTree(parent.Get(), name);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        throw CQDException(Describe("DeleteSubKey", JoinKey(m_strKey, name)), result);
}
