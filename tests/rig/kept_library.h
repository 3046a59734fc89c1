// A library that the test program loads itself, before any serial port is opened, and holds until the
// program ends, so that the library under test only counts it up and down when it loads it.
//
// Wine 8 runs each overlapped WaitCommEvent on a thread of its own that ends itself without the
// loader's thread shutdown: the thread stays on the loader's list of threads with thread-local storage
// after it is gone, and once a new thread is given its memory, that list runs in a circle. The next
// module with a TLS directory that the process loads walks the circle for ever while it holds the
// loader lock: LoadLibrary never returns, and every thread that starts or ends waits behind it. Every
// stand-in built with MinGW has a TLS directory, so a program whose stories open ports before the
// library loads a stand-in keeps that stand-in loaded from the start.
#pragma once

#include <windows.h>

namespace rig
{

class CKeptLibrary
{
public:
    explicit CKeptLibrary(const wchar_t* name) : m_hModule(::LoadLibraryW(name)) {}
    ~CKeptLibrary()
    {
        if (m_hModule)
            ::FreeLibrary(m_hModule);
    }
    CKeptLibrary(const CKeptLibrary&) = delete;
    CKeptLibrary& operator=(const CKeptLibrary&) = delete;

    bool IsLoaded() const { return m_hModule != nullptr; }

private:
    HMODULE m_hModule;
};

} // namespace rig
