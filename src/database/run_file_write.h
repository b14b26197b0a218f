#pragma once
// A write of one table of the open run that belongs to a save touching
// several: it is made on the run file the save opened and inside the save's
// transaction, so that the save lands whole or not at all.

#include <functional>
#include <string_view>

namespace tarvelin {

class Database;

struct RunFileWrite {
    // The writer's own name: an engine error in its write is shown titled
    // with it.
    std::string_view Procedure;
    std::function<void(Database&)> Write;
};

}  // namespace tarvelin
