// What every vendor dialect of the simulated card shares: a state of its own beside the card's, its
// own lock, and commands that work on both.
//
// A dialect's handler runs on the port's reader thread under the card's lock and takes the dialect's
// lock inside it; the test's thread takes only the dialect's lock (WithDialect), so the two never wait
// for each other in the opposite order.
#pragma once

#include "stand_in/slim_lock.h"
#include "sim_modem/sim_modem.h"

#include <functional>
#include <mutex>
#include <string>

namespace rig
{

template <typename STATE> class CSimDialect : public CSimModem
{
public:
    using CSimModem::CSimModem;
    using DialectHandler = std::function<void(const CAtCommand& command, CAtReply& reply, STATE& state)>;

    template <class F> auto WithDialect(F f)
    {
        std::lock_guard<rig::CSlimLock> guard(m_dialectLock);
        return f(m_dialect);
    }
    STATE Dialect()
    {
        return WithDialect([](STATE& s) { return s; });
    }

protected:
    void AddDialectCommand(const std::string& name, DialectHandler handler)
    {
        AddCommand(name,
                   [this, handler](const CAtCommand& command, CAtReply& reply)
                   {
                       std::lock_guard<rig::CSlimLock> guard(m_dialectLock);
                       handler(command, reply, m_dialect);
                   });
    }

private:
    rig::CSlimLock m_dialectLock;
    STATE m_dialect;
};

} // namespace rig
