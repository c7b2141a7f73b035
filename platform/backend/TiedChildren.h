// Processes this program forks on a thread's behalf that must not outlive
// it. SDL shows a message box from a process of its own (a fork on X11, a
// dialog program on Wayland) and waits for it; when the program is killed
// meanwhile (a second Ctrl+C or SIGTERM while the box is up), that process
// would stay on screen with the dead program's box.
#pragma once

namespace backend {

// While one lives, every process forked from this program is killed when
// the thread that forked it ends (the whole program ending included). A
// child whose parent is already gone by the time it starts ends at once.
class TiedChildren {
public:
    TiedChildren();
    ~TiedChildren();
    TiedChildren(const TiedChildren&) = delete;
    TiedChildren& operator=(const TiedChildren&) = delete;
};

} // namespace backend
