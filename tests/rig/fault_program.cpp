// A program with the faults that the rig must turn into named failures; run by runner_test.sh,
// one case at a time, never as a test of its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace
{

TEST(Fault, HeapOverrun)
{
    constexpr SIZE_T BLOCK_SIZE = 24;
    auto* block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    std::memset(block + BLOCK_SIZE, 0, 4);
}

TEST(Fault, PassesAfterAnOverrun) {}

TEST(Fault, Hangs)
{
    Sleep(INFINITE);
}

TEST(Fault, Crashes)
{
    *static_cast<volatile int*>(nullptr) = 1;
}

} // namespace
