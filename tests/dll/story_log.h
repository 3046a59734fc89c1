// The library's log as the caller's environment sends it to a file (VELNOR_WAN_LOG_FILE): what was
// written to it since a point in the story.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class StoryLog
{
public:
    // Marks the end of what is in the file now.
    StoryLog() : m_start(Size()) {}

    // The lines written since the mark.
    std::string Since() const
    {
        HANDLE file = Open();
        if (file == INVALID_HANDLE_VALUE)
            return {};
        LARGE_INTEGER offset;
        offset.QuadPart = m_start;
        std::string text;
        if (SetFilePointerEx(file, offset, nullptr, FILE_BEGIN))
        {
            std::vector<char> buffer(65536);
            DWORD read = 0;
            while (ReadFile(file, buffer.data(), DWORD(buffer.size()), &read, nullptr) && read > 0)
                text.append(buffer.data(), read);
        }
        CloseHandle(file);
        return text;
    }
    bool Contains(const std::string& text) const { return Since().find(text) != std::string::npos; }

private:
    static std::string Path()
    {
        char path[MAX_PATH] = {};
        GetEnvironmentVariableA("VELNOR_WAN_LOG_FILE", path, MAX_PATH);
        return path;
    }
    static HANDLE Open()
    {
        return CreateFileA(Path().c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }
    static LONGLONG Size()
    {
        HANDLE file = Open();
        LARGE_INTEGER size{};
        if (file != INVALID_HANDLE_VALUE)
        {
            GetFileSizeEx(file, &size);
            CloseHandle(file);
        }
        return size.QuadPart;
    }

    LONGLONG m_start;
};
