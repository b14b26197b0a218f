#pragma once
// A walk over the run's samples (an analysis, an export, a Plot! load) reads
// the run file as it goes: while one runs, no file command may close, replace,
// compact or rewrite the run under it. The walk's owner holds a RunWalkScope
// for as long as it reads; the file commands and the menu that offers them ask
// RunWalkRunning().

namespace tarvelin {

inline int RunWalksRunning = 0;

inline bool RunWalkRunning() { return RunWalksRunning > 0; }

// Held by a walk for its whole length; nests (an export that analyses each
// sample holds two).
class RunWalkScope {
public:
    RunWalkScope() { ++RunWalksRunning; }
    ~RunWalkScope() { --RunWalksRunning; }
    RunWalkScope(const RunWalkScope&) = delete;
    RunWalkScope& operator=(const RunWalkScope&) = delete;
};

}  // namespace tarvelin
