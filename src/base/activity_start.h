#pragma once
// Whether an activity of the acquisition window's tick runs, or the
// operator's start of one is under way: the one test every command that
// starts an activity, or closes, replaces or rewrites the run, makes.

namespace tarvelin {

struct ActivityStartState {
    // The operator's start of an activity runs (from the click until its
    // activity flag is set, or the start failed): no other start may begin.
    bool ActivityStarting = false;
    // The system is ending the program (a termination signal, the end of the
    // desktop session): nobody is left to answer, and nothing may start.
    bool ProgramClosing = false;
    // The close itself is asking (whether to keep a pending transaction):
    // its own questions are answered as their boxes give way.
    bool CloseAsking = false;
};

inline ActivityStartState ActivityStart;

// Whether an activity the acquisition window's tick serves runs: a move, an
// acquisition, a scan, a peak centering, the nominal beam or the automation.
bool AnyTickActivity();
// ... or the operator's start of one is under way.
bool AnyActivityOrStart();

// Once the program is closing, whatever asks the operator goes no further
// than its question (an activity, a start, a command under way): wherever
// the operator is asked (a box, a dialog, a window), before the question is
// put and again once it has been answered, whatever the answer, this ends it
// (Abort). Every answer is thus "stop", and nothing starts, moves or sends
// after the question. The close's own questions are the close's.
void StopAtQuestionWhenClosing();

}  // namespace tarvelin
