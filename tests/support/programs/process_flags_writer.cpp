// A second running instance for the process flags test: sets flag INDEX of
// FILE to 1, 2, ... COUNT and reads each value back, while another instance
// does the same with its own flag. Exits with the number of failed reads
// (or boxes shown), so that a lost update or a torn file fails the test.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "instrument/process_flags.h"

namespace {

class CountingOperator final : public tarvelin::OperatorInterface {
public:
    int boxes = 0;
    tarvelin::MsgBoxAnswer MsgBox(std::string_view text, int, std::string_view title) override {
        ++boxes;
        std::cerr << title << ": " << text << "\n";
        return tarvelin::MsgBoxAnswer::Ok;
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void SetHourglass(bool) override {}
};

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvelin;
    if (argc != 4) return 100;
    Files.ProcessFile = argv[1];
    const auto index = static_cast<std::int16_t>(std::atoi(argv[2]));
    const int count = std::atoi(argv[3]);
    auto op = std::make_unique<CountingOperator>();
    CountingOperator& counter = *op;
    SetOperator(std::move(op));
    int failures = 0;
    for (int v = 1; v <= count; ++v) {
        try {
            RealtimeProcessFlagsSet(index, static_cast<std::int16_t>(v));
            if (!RealtimeProcessFlagsGet(index, static_cast<std::int16_t>(v))) {
                ++failures;
                std::cerr << "flag " << index << " lost value " << v << "\n";
            }
        } catch (const Abort&) {
            ++failures;
        }
    }
    failures += counter.boxes;
    return failures > 99 ? 99 : failures;
}
