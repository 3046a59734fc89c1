// Started by the runner in a test's fresh prefix before the test program: returns once the prefix's
// desktop is up.
//
// A program's first window makes Wine start the desktop process and wait ten seconds for it. On a
// loaded machine, the emulated 32-bit one above all, the desktop takes longer, the window is never
// made and the test fails for nothing it did. Asking here, again until the desktop is there, takes
// that wait out of the test.
#include <windows.h>

namespace
{

// Far above the slowest start seen, so that only a desktop that cannot start ends the wait.
constexpr DWORD DESKTOP_WAIT_LIMIT_MS = 300000;
// Between two tries, should one fail at once rather than after Wine's own wait.
constexpr DWORD RETRY_PAUSE_MS = 100;

} // namespace

int main()
{
    const DWORD start = GetTickCount();
    // Each call that finds no desktop starts its process again and waits for it.
    while (!GetDesktopWindow())
    {
        if (GetTickCount() - start >= DESKTOP_WAIT_LIMIT_MS)
            return 1;
        Sleep(RETRY_PAUSE_MS);
    }
    return 0;
}
