// Wraps every test of a rig program: a clean registry for each test, and a heap check at its end
// that fails the test whose code corrupted a heap. Installed by the rig's main (rig_main.cpp).
#pragma once

#include "registry_sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace rig
{

class CRigListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    // Runs before the result printer's (end events go to listeners in reverse order), so that a
    // failure added here is the test's own.
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    std::unique_ptr<CRegistrySandbox> m_sandbox;
    // A heap stays corrupt once overrun: only the test that did it fails, not every later one.
    std::set<HANDLE> m_reportedHeaps;
};

} // namespace rig
