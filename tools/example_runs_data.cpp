/*
 * Holds the fixed make-up of both example runs and turns an unknown's percents into what the
 * simulator is fed. In the oxide run the percents are of oxides and are converted through each
 * element's cations and oxygens; in the alloy run they pass unchanged. The tables are tied
 * together by plain values: a percent finds its element by symbol, and an element its standard by
 * number, so each standard number named by an element is also in that run's standards list.
 */
#include "example_runs.h"

#include "physics/conversions.h"

namespace tarvelin::examples {

// The table is built on the first call and lasts until the program ends, so callers may keep the
// reference. Silicon and calcium share standard 206, which is why nine oxide elements need only
// eight standards. Each unknown's percents add up to 100, so a change to one value needs a
// matching change in another.
const std::vector<ExampleRun>& ExampleRuns() {
    // Silicates on their usual crystals, calibrated on silicate and oxide
    // standards; the unknowns' make-ups are typical analyses of each mineral.
    static const std::vector<ExampleRun> runs = {
        {"JEOLOX.MDB",
         "Silicate minerals (example run)",
         true,
         {{"Na", "ka", "Sp1", "TAP", 212, 2, 1},
          {"Mg", "ka", "Sp1", "TAP", 200, 1, 1},
          {"Al", "ka", "Sp4", "TAP", 102, 2, 3},
          {"Si", "ka", "Sp4", "TAP", 206, 1, 2},
          {"K", "ka", "Sp2", "PET", 213, 2, 1},
          {"Ca", "ka", "Sp2", "PET", 206, 1, 1},
          {"Ti", "ka", "Sp3", "PET", 104, 1, 2},
          {"Mn", "ka", "Sp5", "LIF", 211, 1, 1},
          {"Fe", "ka", "Sp5", "LIF", 201, 1, 1}},
         {212, 200, 102, 206, 213, 104, 211, 201},
         {{"Garnet",
           "Pyrope-almandine garnet",
           {{"Si", 40.5f}, {"Al", 22.8f}, {"Fe", 17.5f}, {"Mg", 15.2f}, {"Ca", 3.5f}, {"Mn", 0.5f}}},
          {"Feldspar",
           "Labradorite",
           {{"Si", 53.0f}, {"Al", 29.5f}, {"Ca", 12.0f}, {"Na", 4.7f}, {"K", 0.3f}, {"Fe", 0.5f}}},
          {"Olivine",
           "Forsterite 90",
           {{"Si", 40.8f}, {"Mg", 49.4f}, {"Fe", 9.5f}, {"Mn", 0.15f}, {"Ca", 0.15f}}},
          {"Pyroxene",
           "Augite",
           {{"Si", 51.0f},
            {"Ti", 0.8f},
            {"Al", 4.0f},
            {"Fe", 7.5f},
            {"Mn", 0.2f},
            {"Mg", 15.0f},
            {"Ca", 21.0f},
            {"Na", 0.5f}}},
          {"Glass",
           "Basaltic glass",
           {{"Si", 50.5f},
            {"Ti", 1.9f},
            {"Al", 14.5f},
            {"Fe", 11.8f},
            {"Mn", 0.2f},
            {"Mg", 7.1f},
            {"Ca", 11.3f},
            {"Na", 2.4f},
            {"K", 0.3f}}}}},
        // Transition metals on the LIF crystals, calibrated on pure metals.
        {"JEOLEL.MDB",
         "Alloys (example run)",
         false,
         {{"Cr", "ka", "Sp2", "LIF", 24, 1, 0},
          {"Mn", "ka", "Sp2", "LIF", 25, 1, 0},
          {"Fe", "ka", "Sp3", "LIF", 26, 1, 0},
          {"Co", "ka", "Sp3", "LIF", 27, 1, 0},
          {"Ni", "ka", "Sp5", "LIF", 28, 1, 0},
          {"Cu", "ka", "Sp5", "LIF", 29, 1, 0},
          {"Zn", "ka", "Sp5", "LIF", 30, 1, 0}},
         {24, 25, 26, 27, 28, 29, 30},
         {{"Stainless steel", "Austenitic stainless steel", {{"Fe", 70.0f}, {"Cr", 18.5f}, {"Ni", 9.5f}, {"Mn", 2.0f}}},
          {"Brass", "Cartridge brass", {{"Cu", 64.0f}, {"Zn", 35.5f}, {"Fe", 0.5f}}},
          {"Nickel alloy", "Nickel-chromium alloy", {{"Ni", 60.0f}, {"Cr", 16.0f}, {"Fe", 14.0f}, {"Co", 10.0f}}}}},
    };
    return runs;
}

// The result keeps the unknown's order and adds no entry for oxygen, so in an oxide run it sums to
// less than 100: garnet's 40.5 % SiO2 becomes about 18.9 % Si.
std::vector<std::pair<std::string, float>> GivenElementPercents(const ExampleRun& run, const ExampleUnknown& unknown) {
    std::vector<std::pair<std::string, float>> percents;
    for (const auto& [symbol, percent] : unknown.percents) {
        float element = percent;
        // The conversion starts from the listed percent, and a symbol the run does not analyse
        // keeps that percent unconverted.
        if (run.oxide)
            for (const ExampleElement& e : run.elements)
                if (symbol == e.symbol) element = ConvertOxdToElm(percent, e.symbol, e.cations, e.oxygens);
        percents.emplace_back(symbol, element);
    }
    return percents;
}

}  // namespace tarvelin::examples
