// A fresh directory below the system's temporary directory for one test, removed with its files after it.
#pragma once

#include <string>
#include <vector>

class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const char* name) const { return m_path + "\\" + name; }
    void Write(const char* name, const std::string& content) const;
    std::string Read(const char* name) const;
    bool Exists(const char* name) const;
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};
