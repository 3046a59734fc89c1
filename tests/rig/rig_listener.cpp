#include "rig_listener.h"

#include "heap_check.h"

namespace rig
{

void CRigListener::OnTestStart(const ::testing::TestInfo&)
{
    m_sandbox = std::make_unique<CRegistrySandbox>();
}

void CRigListener::OnTestEnd(const ::testing::TestInfo&)
{
    for (HANDLE heap : FindCorruptHeaps())
        if (m_reportedHeaps.insert(heap).second)
            ADD_FAILURE() << "heap " << heap << " is corrupt at the end of the test (HeapValidate failed)";
    m_sandbox.reset();
}

} // namespace rig
