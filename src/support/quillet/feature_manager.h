// Quillet: the feature keys, read once from "Features.ini" in the executable's directory (the format is
// described in docs/configuration.md, section "Feature keys"). Without that file there is no feature
// manager: GetInstance answers null and every caller keeps its defaults.
//
// Keys have the form "GROUP:Name", the group being the file's section; both parts are compared without
// case. Thread-safe: the keys are read under one lock and replaced whole by Reload.
#pragma once

#include <support/pellum/critical_section_lock.h>

#include <wan/wan_export.h>
#include <wan/wan_string.h>

#include <map>
#include <string>
#include <vector>

// The answer of GetAsBool. 0 is the one answer that means "on", so callers test for == FEATURE_TRUE
// (== 0); every other answer counts as off.
enum FEATURE_BOOLEAN : int
{
    FEATURE_TRUE = 0,        // "1", "true", "yes" or "on"
    FEATURE_FALSE = 1,       // "0", "false", "no" or "off"
    FEATURE_NOT_FOUND = 2,   // no such key
    FEATURE_NOT_BOOLEAN = 3, // any other text
};

// The values of a list key, walked with a cursor:
//     for (bool more = values.SetToHead(); more; more = values.NextElement()) use(values.GetValue());
class CFeatureValues
{
public:
    // Puts the cursor on the first value; false when there is none.
    bool SetToHead();
    // Moves the cursor on; false when it has passed the last value.
    bool NextElement();
    // The text at the cursor; empty when the cursor stands on no value.
    CString GetValue() const;
    int GetCount() const { return static_cast<int>(m_values.size()); }

protected:
    friend class CFeatureManager;
    std::vector<std::string> m_values;
    size_t m_nCurrent = 0;
};

// A list key to read: the key ("GROUP:Name") set as the node path, and its values once read.
class CFeatureInformation : public CFeatureValues
{
public:
    void SetNodePath(const char* key) { m_strNodePath = key ? key : ""; }
    const char* GetNodePath() const { return m_strNodePath.c_str(); }
    CFeatureValues& GetValues() { return *this; }

private:
    std::string m_strNodePath;
};

class CFeatureManager
{
public:
    static constexpr char FEATURE_FILE_NAME[] = "Features.ini";

    // The manager, or null when the feature file does not exist. The first call reads the file.
    static CFeatureManager* GetInstance();
    // Reads the keys again from path (null: the file beside the executable). For tests and hosts that
    // keep their keys elsewhere; a manager handed out earlier stays valid.
    static void SetPath(const char* path);
    static void Reload();

    FEATURE_BOOLEAN GetAsBool(const char* key);
    // The key's text (its first value when it is a list); empty when absent.
    CString GetValue(const char* key);
    // The key's number in C notation (decimal, 0x hexadecimal, 0 octal); defaultValue when the key is
    // absent, empty or no number.
    int GetAsInt(const char* key, int defaultValue = 0);
    // Fills info with every value of its node path, in file order; false when the key is absent.
    bool GetValue(CFeatureInformation& info);

private:
    CFeatureManager() = default;
    static CFeatureManager& Shared();
    // Reads the file into the key table; false when it cannot be read. Under m_Lock.
    bool Load();
    const std::vector<std::string>* Find(const char* key) const;

    CCriticalSectionLock m_Lock;                            // guards every member
    bool m_bLoaded = false;                                 // the file has been looked for
    bool m_bPresent = false;                                // and was read
    std::string m_strPath;                                  // empty: beside the executable
    std::map<std::string, std::vector<std::string>> m_Keys; // "group:name" in lower case
};

// True when the key is set to an "on" value; without a feature manager every key is off.
inline bool FeatureOn(CFeatureManager* features, const char* key)
{
    return features && features->GetAsBool(key) == FEATURE_TRUE;
}
