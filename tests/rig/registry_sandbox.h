// Gives each test a clean registry: notes the keys under HKCU\Software and HKLM\Software, two levels
// deep, and deletes those that appeared since. So a test that creates the project's keys, or a
// vendor's key under a key of Wine's own (Software\Classes\...), leaves nothing for the next test.
//
// The rig's listener (rig_listener.h) wraps every test in one; a test may hold its own for a
// narrower scope. Values added to keys that existed before are left alone.
#pragma once

#include <windows.h>

#include <set>
#include <string>

namespace rig
{

class CRegistrySandbox
{
public:
    CRegistrySandbox();
    ~CRegistrySandbox();
    CRegistrySandbox(const CRegistrySandbox&) = delete;
    CRegistrySandbox& operator=(const CRegistrySandbox&) = delete;

    // Deletes the keys made since construction; the sandbox stays in force.
    void Clean();

private:
    std::set<std::wstring> m_before;
};

} // namespace rig
