// Finds corrupt heaps of this process. The runners turn Wine's heap tail and free checks on
// (WINEDEBUG warn+heap), so that an overrun of a heap block shows here, not in a later crash.
#pragma once

#include <windows.h>

#include <vector>

namespace rig
{

// The process's heaps that fail HeapValidate.
std::vector<HANDLE> FindCorruptHeaps();

} // namespace rig
