#pragma once
// The plot window's data file (TAB-separated X, (middle), Y columns) and,
// for stage maps, the Surfer script that grids it and the Surfer boundary
// file of a digitized outline.

#include <cstdint>
#include <string>
#include <vector>

#include "reports/plot_graph_data.h"

namespace tarvelin {

struct PlotSampleRow;

// One file output: the gathered values (for 3-D the middle values in
// Data.Middle[0]), the sample table and the flags of the plot window.
struct PlotFileData {
    int Code = 9;
    bool SampleNames = false, ColumnLabels = false, RunInfo = false, Surfer = false;
    PlotGraphData Data;
    std::vector<PlotSampleRow> Samples;
    // The selected run rows, whose first digitized outline becomes the boundary file.
    std::vector<std::int16_t> BoundaryRows;
};

// Asks for the data file (the last name, or the run's name with ".dat"),
// writes it and, with Surfer set, the script and boundary files beside it.
// A cancelled dialog stops quietly (Abort).
void PlotDoFile(const PlotFileData& file);

// The Surfer scripts (version 6 and 7): the preamble naming the data file,
// the sample and the column labels, then the site's template from the
// program folder (GRIDBB.BAS, GRIDCC.BAS).
void PlotOutputBASFile(const std::string& scriptName, const std::string& sampleLabel, const std::string& xLabel,
                       const std::string& yLabel, const std::vector<std::string>& zLabels);
void PlotOutputBASFile2(const std::string& scriptName, const std::string& sampleLabel, const std::string& xLabel,
                        const std::string& yLabel, const std::vector<std::string>& zLabels);

// Writes the outline of the first of `rows` that has digitized points;
// returns whether a file was written.
bool PlotOutputBLNFile(const std::string& boundaryName, const std::vector<std::int16_t>& rows);

}  // namespace tarvelin
