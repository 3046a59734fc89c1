// The structured-exception guard that the COM port puts around its setup calls.
#include "platform/seh_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// Deeper than any thread's stack reaches.
volatile int g_unreachableDepth = 1 << 30;

// Each call takes a page of stack, so that the recursion reaches the guard page quickly.
int Recurse(int depth)
{
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    if (depth == g_unreachableDepth)
        return page[0];
    return Recurse(depth + 1) + page[0];
}

TEST(SehGuard, AFaultEndsTheBlockWithItsCode)
{
    EXPECT_EQ(RunSehGuarded([] {}), 0u);
    EXPECT_EQ(RunSehGuarded([] { RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr); }),
              static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

TEST(SehGuard, AStackOverflowIsCaughtAgainOnceTheGuardPageIsBack)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(RunSehGuarded([] { Recurse(0); }), static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW));
        EXPECT_TRUE(RestoreStackGuard());
    }
}

TEST(SehGuard, GuardsNestAndLeaveOtherExceptionsAlone)
{
    DWORD inner = 1;
    const DWORD outer = RunSehGuarded(
        [&]
        {
            inner = RunSehGuarded([] { RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr); });
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
        });
    EXPECT_EQ(inner, static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO));
    EXPECT_EQ(outer, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_THROW(RunSehGuarded([] { throw std::runtime_error("passes through"); }), std::runtime_error);
}

} // namespace
