#pragma once
// A walk over the run's samples (an analysis, an export, a Plot! load) reads
// the run file as it goes: while one runs, no file command may close, replace,
// compact or rewrite the run under it. The walk's owner holds a RunWalkScope
// for as long as it reads; the file commands and the menu that offers them ask
// RunWalkRunning().

namespace tarvelin {

inline int RunWalksRunning = 0;

inline bool RunWalkRunning() { return RunWalksRunning > 0; }

// The first walk started or the last one ended: the main window's menu
// shows the file commands as they are now (base/main_form.cpp). Never
// throws: it runs as a walk unwinds.
void RunWalkChanged() noexcept;

// Held by a walk for its whole length; nests (an export that analyses each
// sample holds two).
class RunWalkScope {
public:
    RunWalkScope() {
        if (++RunWalksRunning == 1) RunWalkChanged();
    }
    ~RunWalkScope() {
        if (--RunWalksRunning == 0) RunWalkChanged();
    }
    RunWalkScope(const RunWalkScope&) = delete;
    RunWalkScope& operator=(const RunWalkScope&) = delete;
};

}  // namespace tarvelin
