#pragma once
// The Analyze window's commands on a run built by the test: samples stored
// in the run file, and a stand-in for the window that records what it is
// asked to show.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/sample_data.h"
#include "analysis_fixture.h"
#include "base/run_lists.h"
#include "database/run_fixture.h"
#include "database/samples.h"

namespace tarvelin::test {

class FakeAnalyzeView : public AnalyzeView {
public:
    SampleListBox list;
    std::vector<int> selectedLines;  // rows selected in the data grid
    bool shown = true;
    int refreshes = 0;
    std::vector<SampleGridTable> tables;  // every table shown, in order
    std::string description;
    std::vector<std::string> lineStatus;  // the status column as last written
    std::map<std::string, std::string> labels;
    std::vector<std::size_t> pausedAfter;  // tables shown at each pause between samples

    const SampleListBox& AnalyzeList() override { return list; }
    bool DataLineSelected(int line) override {
        for (int l : selectedLines)
            if (l == line) return true;
        return false;
    }
    void ShowDescription(std::string_view text) override { description = text; }
    void ShowLineStatus(const SampleRecord& sample) override {
        GridCells column;
        SampleLoadLineStatus(column, sample);
        lineStatus.clear();
        for (const auto& row : column) lineStatus.push_back(row[0]);
    }
    bool IsShown() override { return shown; }
    void RefreshList() override {
        ++refreshes;
        AnalyzeUpdateList(1, SampleTypeOptions{}, list);
    }
    void ShowSampleGrid(const SampleGridTable& table) override {
        tables.push_back(table);
        description = table.Description;
    }
    void PauseBetweenSamples() override { pausedAfter.push_back(tables.size()); }
    void SetLabelCaption(std::string_view label, std::string_view caption) override {
        labels[std::string(label)] = caption;
    }

    // Selects the items of these run rows only.
    void Select(std::initializer_list<int> rows) {
        for (std::size_t k = 0; k < list.ListCount(); ++k) {
            list.Selected[k] = false;
            for (int r : rows) list.Selected[k] = list.Selected[k] || list.ItemData[k] == r;
        }
    }
};

class AnalyzeWindowTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        NoCorrections();
    }

    // Stores a sample of `lines` good lines at the next run row: type 1
    // standard, 2 unknown, 3 wavescan.
    std::int16_t Add(int type, int number, int lines = 3, const std::string& name = "") {
        auto s = SmallSample(2, lines);
        s->Types = static_cast<std::int16_t>(type);
        s->Numbers = static_cast<std::int16_t>(number);
        s->Sets = 1;
        s->Names = name.empty() ? "Sample" + std::to_string(number) : name;
        for (int j = 1; j <= lines; ++j) {
            s->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            for (int i = 1; i <= 2; ++i) s->OnCountTime[i][j] = 10;
        }
        const auto row = static_cast<std::int16_t>(++rows);
        DataReplaceAddSample(0, row, *s);
        DataGetMDBIndex(Files.RunFileName);
        return row;
    }

    // The statuses of the stored lines of a row, in line order.
    std::vector<int> StoredStatuses(std::int16_t row) {
        SampleRecord s;
        DataGetMDBSample(row, s);
        std::vector<int> statuses;
        for (int j = 1; j <= s.DataRows; ++j) statuses.push_back(s.Status[j] != 0 ? 1 : 0);
        return statuses;
    }

    // Lists every sample of the run, the last one selected.
    void ListAll() { AnalyzeUpdateList(0, SampleTypeOptions{}, view.list); }

    std::string Logged() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    int rows = 0, lineNumbers = 0;
    FakeAnalyzeView view;
    std::shared_ptr<AnalyzeRecords> records = std::make_shared<AnalyzeRecords>();

private:
    AnalysisGlobalsGuard globals_;
};

}  // namespace tarvelin::test
