#pragma once
// The matrix-correction tests work on the shipped X-ray data and MAC files,
// copied into the temporary program folder, and on small samples built here.

#include <initializer_list>
#include <string>
#include <vector>

#include "base/analysis_record.h"
#include "base/globals.h"
#include "base/sample_record.h"
#include "physics/fluorescence.h"
#include "physics/physics_fixture.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_setup.h"

namespace tarvelin::test {

// One channel of a test sample; an empty x-ray makes it a specified channel.
struct Channel {
    const char* symbol;
    const char* xray;
    float percent;
    int cations = 1;
    int oxygens = 0;
};

class MatrixTest : public PhysicsTest {
protected:
    void SetUp() override;

    // A sample of the channels, analysed ones first, its element data loaded.
    // oxide: 1 oxide mode, 2 elemental.
    SampleRecord Sample(std::initializer_list<Channel> channels, float kiloVolts = 15, float takeOff = 40,
                        int oxide = 2);
    SampleRecord Sample(const std::vector<Channel>& channels, float kiloVolts = 15, float takeOff = 40, int oxide = 2);

    // The standard's k-factors and factors for `unknown`, whose analysed
    // channels are assigned to it (standard number 1).
    AnalysisRecord Standardize(SampleRecord& unknown, SampleRecord standard);

    // Selects the component expressions.
    static void Select(int imip, int ibsc, int iphi, int iabs, int ized, int ibks, int iflu = 1);

private:
    Restore<ProgramFlags> savedFlags_{Flags};
};

}  // namespace tarvelin::test
