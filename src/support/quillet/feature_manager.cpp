/*
 * Reads an INI-style file into a map from normalised key to list of values and answers typed
 * lookups from it. One static manager holds the table: the first GetInstance loads it, SetPath and
 * Reload load it again at once, and the getters search it, all under m_Lock. TableKey normalises
 * keys both when storing and when searching, so the two sides agree. The scalar getters use a
 * key's first value, while the list overload of GetValue copies them all.
 */
#include <support/quillet/feature_manager.h>

#include <support/pellum/app_settings.h>
#include <support/pellum/atomic_file.h>
#include <support/sondrel/diagnostic.h>

#include <platform/string_convert.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace
{

constexpr char kCategory[] = "QUILLET";
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

struct BOOLEAN_WORD
{
    const char* text;
    FEATURE_BOOLEAN answer;
};

constexpr BOOLEAN_WORD kBooleanWords[] = {
    {"1", FEATURE_TRUE},  {"true", FEATURE_TRUE},   {"yes", FEATURE_TRUE}, {"on", FEATURE_TRUE},
    {"0", FEATURE_FALSE}, {"false", FEATURE_FALSE}, {"no", FEATURE_FALSE}, {"off", FEATURE_FALSE},
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// "GROUP:Name" as the table's key; a key without a colon belongs to no group.
std::string TableKey(const char* key)
{
    std::string text = key ? key : "";
    // Only the first colon splits, so "WAN: Dial:Up" becomes "wan:dial:up". A key without one,
    // such as "Name", becomes ":name", the same key that Load stores for a line above the first
    // section.
    size_t colon = text.find(':');
    std::string group = colon == std::string::npos ? std::string() : text.substr(0, colon);
    std::string name = colon == std::string::npos ? text : text.substr(colon + 1);
    return Lower(Trim(group)) + ":" + Lower(Trim(name));
}

} // namespace

bool CFeatureValues::SetToHead()
{
    m_nCurrent = 0;
    return !m_values.empty();
}

bool CFeatureValues::NextElement()
{
    if (m_nCurrent < m_values.size())
        ++m_nCurrent;
    return m_nCurrent < m_values.size();
}

CString CFeatureValues::GetValue() const
{
    return m_nCurrent < m_values.size() ? CString(m_values[m_nCurrent].c_str()) : CString();
}

CFeatureManager& CFeatureManager::Shared()
{
    static CFeatureManager manager;
    return manager;
}

CFeatureManager* CFeatureManager::GetInstance()
{
    CFeatureManager& manager = Shared();
    CSingleLock guard(&manager.m_Lock, TRUE);
    // Load sets m_bLoaded even when it fails, so a missing file is not looked for on every call;
    // null is answered until SetPath or Reload succeeds.
    if (!manager.m_bLoaded)
        manager.m_bPresent = manager.Load();
    return manager.m_bPresent ? &manager : nullptr;
}

void CFeatureManager::SetPath(const char* path)
{
    CFeatureManager& manager = Shared();
    CSingleLock guard(&manager.m_Lock, TRUE);
    manager.m_strPath = path ? path : "";
    manager.m_bPresent = manager.Load();
}

void CFeatureManager::Reload()
{
    CFeatureManager& manager = Shared();
    CSingleLock guard(&manager.m_Lock, TRUE);
    manager.m_bPresent = manager.Load();
}

bool CFeatureManager::Load()
{
    m_bLoaded = true;
    // Cleared before the read, so after a failed one a manager handed out earlier finds no keys
    // rather than old ones.
    m_Keys.clear();
    std::string path = m_strPath;
    if (path.empty())
        path = std::string(GetExeDirectory()) + "\\" + FEATURE_FILE_NAME;
    std::vector<BYTE> bytes;
    if (!ReadFileBytes(MultiByteToWide(path).c_str(), bytes))
        return false;
    std::string text(bytes.begin(), bytes.end());
    if (text.starts_with(kUtf8Mark))
        text.erase(0, sizeof(kUtf8Mark) - 1);

    std::string group;
    size_t start = 0;
    // With "a=1\nb=2" (7 characters) start goes 0, 4, 8; the size + 1 set after the last line is
    // what ends the loop.
    for (int lineNumber = 1; start <= text.size(); ++lineNumber)
    {
        size_t end = text.find('\n', start);
        std::string line =
            Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            group = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        size_t equals = line.find('=');
        std::string name = equals == std::string::npos ? std::string() : Trim(line.substr(0, equals));
        if (name.empty())
        {
            CDiagnostic::Logf(kCategory, "CFeatureManager: %s line %d is no \"name = value\"; ignored",
                              path.c_str(), lineNumber);
            continue;
        }
        std::string value = Trim(line.substr(equals + 1));
        // One pair of quotes is removed after trimming, so blanks inside them are kept. The size
        // test stops a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A repeated name adds to its list. No list is ever stored empty, which lets the getters
        // call front() without a check.
        m_Keys[TableKey((group + ":" + name).c_str())].push_back(value);
    }
    CDiagnostic::Logf(kCategory, "CFeatureManager: %u keys from %s", static_cast<unsigned>(m_Keys.size()),
                      path.c_str());
    return true;
}

// The pointer leads into m_Keys, which Load clears, so callers hold m_Lock until they are done
// with it.
const std::vector<std::string>* CFeatureManager::Find(const char* key) const
{
    auto found = m_Keys.find(TableKey(key));
    return found == m_Keys.end() ? nullptr : &found->second;
}

FEATURE_BOOLEAN CFeatureManager::GetAsBool(const char* key)
{
    CSingleLock guard(&m_Lock, TRUE);
    const std::vector<std::string>* values = Find(key);
    if (!values)
        return FEATURE_NOT_FOUND;
    std::string word = Lower(values->front());
    for (const BOOLEAN_WORD& entry : kBooleanWords)
        if (word == entry.text)
            return entry.answer;
    return FEATURE_NOT_BOOLEAN;
}

CString CFeatureManager::GetValue(const char* key)
{
    CSingleLock guard(&m_Lock, TRUE);
    const std::vector<std::string>* values = Find(key);
    return values ? CString(values->front().c_str()) : CString();
}

int CFeatureManager::GetAsInt(const char* key, int defaultValue)
{
    CSingleLock guard(&m_Lock, TRUE);
    const std::vector<std::string>* values = Find(key);
    // strtol would read an empty text as 0 with no error, so it is caught here.
    if (!values || values->front().empty())
        return defaultValue;
    const std::string& text = values->front();
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(text.c_str(), &end, 0);
    // "0x10" gives 16 and "010" gives 8, while "12ms" stops at the m and gives the default, as
    // does 3000000000, which overflows the 32-bit long of Windows.
    if (errno != 0 || *end != '\0')
        return defaultValue;
    return static_cast<int>(number);
}

bool CFeatureManager::GetValue(CFeatureInformation& info)
{
    CSingleLock guard(&m_Lock, TRUE);
    const std::vector<std::string>* values = Find(info.GetNodePath());
    // Copied under the lock, so info can be walked later without it, even after a Reload. An
    // absent key empties what info held before.
    info.m_values = values ? *values : std::vector<std::string>();
    info.m_nCurrent = 0;
    return values != nullptr;
}
