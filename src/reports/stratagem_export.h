#pragma once
// The text import file of the StrataGem thin-film program: a group of
// samples measured on one spot at several voltages, one k-ratio block per
// element and voltage, and the compositions of the standards those blocks
// name. The dialog (FormOUTPUT5) shows the state below and lets the
// operator write one group after another.

#include <cstdint>
#include <string>

#include "analysis/analysis_context.h"
#include "analysis/sample_lists.h"
#include "base/sample_record.h"
#include "reports/export_common.h"

namespace tarvelin {

// The options, kept while the program runs.
struct StrataGemOptions {
    bool StrataGemStandardsFlag = false;
    std::int16_t StrataGemAllOrAverage = 0;   // 0 all data points, 1 averages only
    std::int16_t StrataGemSkipOrSetZero = 0;  // 0 skip k-ratios <= 0, 1 write them as 0.0001
    bool StrataGemNoStandardCompositions = false;
    std::string StrataGemCommentPrefix = "#";
};
inline StrataGemOptions StrataGem;

// What the dialog shows and the operator sets.
struct StrataGemView {
    SampleListBox ListSelected;
    std::int16_t OptionOutputType = 1;  // 0 standards, 1 unknowns
    std::int16_t OptionAllOrAverage = 0;
    std::int16_t OptionSkipOrSetZeroValues = 0;
    bool CheckDoNotExportStandardCompositions = false;
    std::string LabelStatus;
};

// Prepares the dialog; a run without unknowns and without standards is
// refused (warning, Abort).
void OutputStrataGemLoad(StrataGemView& view);
// Fills the list with the standards (0) or the unknowns (1) of the run.
void OutputStrataOutputType(std::int16_t option, StrataGemView& view);
// "Output": remembers the options, asks for the file and writes the
// selected samples. Nothing selected, or a selected sample without good
// lines, is refused before the file is asked for.
void OutputStrataGemSave(StrataGemView& view);

// True when channel `chan` has no k-ratio above 0 to write.
bool OutputStrataAllZero(int chan, const ChannelByLine<float>& kRatios, const SampleRecord& sample);

}  // namespace tarvelin
