#pragma once
// What a kill -9 during an acquisition leaves in the run file: the child test
// `filter` (see support/killed_child.h) writes the path of its run file into
// "run" of its folder before it starts; after each kill the run must open
// whole, and no line may be stored without counts (it would read as zeros).
// `kills` kills, at moments drawn with a fixed seed. With `channels` above 0
// every stored line must hold counts for exactly that many channels (a line
// stored whole).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "database/position_fixture.h"
#include "support/killed_child.h"

namespace tarvelin::test {

inline void ExpectEveryKilledRunHasCountsOnEachLine(const std::string& filter, const std::string& folder, int kills,
                                                   int channels = 0) {
    int lines = 0;
    RunKilledChildren(filter, folder, kills, 68, [&](const std::string& child, long) {
        std::string run;
        std::ifstream(child + "run") >> run;
        ASSERT_FALSE(run.empty()) << "the child named no run file";
        PlainSqlite db(run);
        EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(db.One("SELECT COUNT(*) FROM Line WHERE NOT EXISTS (SELECT 1 FROM Count WHERE "
                         "Count.CountToRow = Line.LineToRow AND Count.LineOrder = Line.LineOrder)"),
                  "0");
        if (channels > 0) {
            EXPECT_EQ(db.One("SELECT COUNT(*) FROM Line WHERE (SELECT COUNT(*) FROM Count WHERE "
                             "Count.CountToRow = Line.LineToRow AND Count.LineOrder = Line.LineOrder) <> " +
                             std::to_string(channels)),
                      "0")
                << "lines without the counts of every channel";
        }
        lines += std::stoi(db.One("SELECT COUNT(*) FROM Line"));
    });
    // Kills that all came before the first line would prove nothing.
    EXPECT_GT(lines, 0);
}

}  // namespace tarvelin::test
