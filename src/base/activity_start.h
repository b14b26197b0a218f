#pragma once
// Whether an activity of the acquisition window's tick runs, or the
// operator's start of one is under way: the one test every command that
// starts an activity, or closes, replaces or rewrites the run, makes.

namespace tarvelin {

struct ActivityStartState {
    // The operator's start of an activity runs (from the click until its
    // activity flag is set, or the start failed): no other start may begin.
    bool ActivityStarting = false;
};

inline ActivityStartState ActivityStart;

// Whether an activity the acquisition window's tick serves runs: a move, an
// acquisition, a scan, a peak centering, the nominal beam or the automation.
bool AnyTickActivity();
// ... or the operator's start of one is under way.
bool AnyActivityOrStart();

}  // namespace tarvelin
