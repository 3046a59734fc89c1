#include "heap_check.h"

namespace rig
{

std::vector<HANDLE> FindCorruptHeaps()
{
    // Heaps may be made between the two calls; a few more slots than counted are asked for.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    heaps.resize(count < heaps.size() ? count : heaps.size());
    std::vector<HANDLE> corrupt;
    for (HANDLE heap : heaps)
        if (!HeapValidate(heap, 0, nullptr))
            corrupt.push_back(heap);
    return corrupt;
}

} // namespace rig
