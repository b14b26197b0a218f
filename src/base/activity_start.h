#pragma once
// Whether an activity of the acquisition window's tick runs, or the
// operator's start of one is under way: the one test every command that
// starts an activity, or closes, replaces or rewrites the run, makes.

namespace tarvelin {

struct ActivityStartState {
    // The operator's start of an activity runs (from the click until its
    // activity flag is set, or the start failed): no other start may begin.
    bool ActivityStarting = false;
    // The program is closing: the system ends it (a termination signal, the
    // end of the desktop session), or a close came through the events a wait
    // or loop let run beneath it. Every wait ends on it as on Stop, nobody is
    // left to answer, and nothing may start. An operator's close the operator
    // then keeps clears it.
    bool ProgramClosing = false;
    // The close itself runs (asks whether to keep a pending transaction,
    // closes the run, leaves the instrument safe): its own questions are
    // answered as their boxes give way, and its own waits run.
    bool CloseAsking = false;
};

inline ActivityStartState ActivityStart;

// The close's own work for the object's lifetime (CloseAsking): its
// questions are asked and its waits run, though the program is closing.
class CloseOwnWork {
public:
    CloseOwnWork() : was_(ActivityStart.CloseAsking) { ActivityStart.CloseAsking = true; }
    ~CloseOwnWork() { ActivityStart.CloseAsking = was_; }
    CloseOwnWork(const CloseOwnWork&) = delete;
    CloseOwnWork& operator=(const CloseOwnWork&) = delete;

private:
    bool was_;
};

// Whether an activity the acquisition window's tick serves runs: a move, an
// acquisition, a scan, a peak centering, the nominal beam or the automation.
bool AnyTickActivity();
// ... or the operator's start of one is under way.
bool AnyActivityOrStart();

// Whether the program's close ends what runs now: the program is closing,
// and what runs is not the close's own work (its questions, its waits, its
// instrument steps). The one test of every wait and every question.
bool CloseEndsWhatRuns();

// Once the program is closing, whatever asks the operator goes no further
// than its question (an activity, a start, a command under way): wherever
// the operator is asked (a box, a dialog, a window), before the question is
// put and again once it has been answered, whatever the answer, this ends it
// (Abort). Every answer is thus "stop", and nothing starts, moves or sends
// after the question. The close's own questions are the close's.
void StopAtQuestionWhenClosing();

}  // namespace tarvelin
