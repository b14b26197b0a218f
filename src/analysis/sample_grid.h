#pragma once
// One table of a sample as the Analyze window shows it: the data grid with a
// row per data line, the statistics grid with seven statistics of the same
// columns over the good lines, and the texts of the two labels above them.
// Built here as text so that the window only has to show it.

#include <string>
#include <vector>

#include "base/analysis_record.h"
#include "base/sample_record.h"
#include "physics/line_results.h"

namespace tarvelin {

// The tables (SampleLoadGrid's first argument).
namespace GridTable {
inline constexpr int KRaws = -1;        // raw k-ratios, from LineConvertedPercents of ConvertWeight mode 5
inline constexpr int Intensities = 0;   // corrected counts per second and the beam
inline constexpr int Elemental = 1;
inline constexpr int Oxide = 2;
inline constexpr int Atomic = 3;
inline constexpr int Formula = 4;
}  // namespace GridTable

inline constexpr int kGridDataRows = 51;
inline constexpr int kGridStatRows = 8;
inline constexpr int kGridColumns = 44;

struct SampleGridTable {
    std::string Description;  // the sample's conditions and description
    std::string DataType;     // what the data grid shows
    // Cells [row][column]: row 0 the headings, column 0 the row labels.
    std::vector<std::vector<std::string>> Data;  // kGridDataRows x kGridColumns
    std::vector<std::vector<std::string>> Stat;  // kGridStatRows x kGridColumns
};

// Builds table `table` (GridTable) of the sample. Tables 1 to 4 read the
// results of the sample's last calculation from `analysis` and `results`;
// tables -1 and 2 to 4 the conversion in AnalysisRecord.LineConvertedPercents.
// A standard's elemental table needs the standard in the run's standard list:
// otherwise the warning "Standard weight percent data was not found" titled
// "SampleLoadGrid" and a refusal. Other failures are shown titled
// "SampleLoadGrid" and raise a refusal.
SampleGridTable SampleGridBuild(int table, const AnalysisRecord& analysis, const AnalysisLineResults& results,
                                const SampleRecord& sample);

// Where SampleLoadGrid puts a table: the Analyze window's grids and labels.
class SampleGridView {
public:
    virtual ~SampleGridView() = default;
    virtual void ShowSampleGrid(const SampleGridTable& table) = 0;
};

// Builds the table and shows it; a failure leaves the view as it was.
void SampleLoadGrid(int table, SampleGridView& view, const AnalysisRecord& analysis,
                    const AnalysisLineResults& results, const SampleRecord& sample);

}  // namespace tarvelin
