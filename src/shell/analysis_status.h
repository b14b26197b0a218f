#pragma once
// The analysis status window: the step a long calculation is at, and the
// flags its buttons set. Core code shows a step with StatusAnalysisStep,
// which lets pending window events run so that a press of Cancel is seen;
// the window shows StatusAnalysis.Label1 and sets the flags.

#include <string>
#include <string_view>

namespace tarvelin {

struct StatusAnalysisState {
    std::string Label1;               // the step shown
    bool AnalysisCancelFlag = false;  // Cancel was pressed, or the window closed
    bool AnalyzeNextFlag = false;     // Next was pressed
};

inline StatusAnalysisState StatusAnalysis;

// Shows `text` as the current step and lets pending window events run once.
void StatusAnalysisStep(std::string_view text);

}  // namespace tarvelin
