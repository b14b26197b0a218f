#pragma once
// What a save that writes several tables of the run (DataReplaceSamples with
// its other writes) puts back when it is refused: after its rollback it runs
// each of its other writes once more in taking-back mode, in which a write
// reads the program values it stores again from the file, so that the
// program holds what the file holds. A write in that mode writes nothing
// and never throws.

namespace tarvelin {

bool SaveTakingBack();

class SaveTakeBack {
public:
    SaveTakeBack();
    ~SaveTakeBack();
    SaveTakeBack(const SaveTakeBack&) = delete;
    SaveTakeBack& operator=(const SaveTakeBack&) = delete;
};

}  // namespace tarvelin
