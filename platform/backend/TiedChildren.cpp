// The fork hook behind TiedChildren: the child side asks the kernel for a
// kill signal on its parent's death. It runs in the child of a possibly
// multi-threaded program, so it calls only async-signal-safe functions.
#include "backend/TiedChildren.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace backend {
namespace {

std::atomic<int> g_tiedScopes{0};
// The forking process, written just before each fork.
std::atomic<pid_t> g_forkParent{0};
std::once_flag g_hookOnce;

void BeforeFork()
{
    g_forkParent.store(getpid());
}

void InChild()
{
    if (g_tiedScopes.load() == 0)
        return;
    // SIGKILL: the child keeps this program's handlers, and ours only ask
    // the program to quit.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request took effect.
    if (getppid() != g_forkParent.load())
        _exit(127);
}

} // namespace

TiedChildren::TiedChildren()
{
    std::call_once(g_hookOnce, [] { pthread_atfork(&BeforeFork, nullptr, &InChild); });
    g_tiedScopes.fetch_add(1);
}

TiedChildren::~TiedChildren()
{
    g_tiedScopes.fetch_sub(1);
}

} // namespace backend
