#pragma once
// A walk over the run's samples (an analysis, an export, a Plot! load) reads
// the run file as it goes: while one runs, no file command may close, replace,
// compact or rewrite the run under it. The walk's owner holds a RunWalkScope
// for as long as it reads; the file commands and the menu that offers them ask
// RunWalkRunning().

namespace tarvelin {

inline int RunWalksRunning = 0;

inline bool RunWalkRunning() { return RunWalksRunning > 0; }

// Told when the first walk starts and when the last one ends, so that what
// offers the file commands (the main window's menu) shows them as they are
// now. It must not throw: it runs as a walk unwinds.
inline void (*RunWalkChanged)() noexcept = nullptr;

// Held by a walk for its whole length; nests (an export that analyses each
// sample holds two).
class RunWalkScope {
public:
    RunWalkScope() {
        if (++RunWalksRunning == 1 && RunWalkChanged) RunWalkChanged();
    }
    ~RunWalkScope() {
        if (--RunWalksRunning == 0 && RunWalkChanged) RunWalkChanged();
    }
    RunWalkScope(const RunWalkScope&) = delete;
    RunWalkScope& operator=(const RunWalkScope&) = delete;
};

}  // namespace tarvelin
