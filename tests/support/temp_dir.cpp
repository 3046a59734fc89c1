#include "temp_dir.h"

#include <windows.h>

#include <fstream>
#include <sstream>

CTempDir::CTempDir()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    // Wine reuses process ids, and a run that crashed leaves its folders behind: a name already
    // taken is passed over, so that a test never starts with another run's files.
    static LONG counter = 0;
    do
    {
        m_path = std::string(base) + "wan-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(InterlockedIncrement(&counter));
    } while (!CreateDirectoryA(m_path.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
}

CTempDir::~CTempDir()
{
    for (const std::string& name : Names())
    {
        std::string path = File(name.c_str());
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    RemoveDirectoryA(m_path.c_str());
}

void CTempDir::Write(const char* name, const std::string& content) const
{
    std::ofstream(File(name), std::ios::binary) << content;
}

std::string CTempDir::Read(const char* name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool CTempDir::Exists(const char* name) const
{
    return GetFileAttributesA(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> CTempDir::Names() const
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}
