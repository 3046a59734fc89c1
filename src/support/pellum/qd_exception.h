// The one exception type of the library. The registry classes throw it; whoever catches it logs its text.
// It never leaves the library: every exported operation catches it and answers with its own result.
#pragma once

#include <wan/wan_export.h>

#include <windows.h>

#include <exception>
#include <string>

class CQDException : public std::exception
{
public:
    // The text is the context followed by the system's own wording of the error, e.g.
    // "RegOpenKeyEx Wan\DeviceList: Access is denied. (5)".
    CQDException(const std::string& context, LONG error);

    const char* GetErrorText() const noexcept { return m_text.c_str(); }
    LONG GetErrorCode() const noexcept { return m_error; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
    LONG m_error;
};
