// The folder of the running program, where a caller's data files lie beside it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace rig
{

// The program's folder, without the closing backslash.
inline std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path);
    return program.substr(0, program.find_last_of('\\'));
}

// Writes a file of that text beside the program; false when it cannot be written.
inline bool WriteBesideProgram(const char* name, const char* text)
{
    FILE* file = std::fopen((ProgramFolder() + "\\" + name).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written;
}

} // namespace rig
