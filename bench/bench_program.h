#pragma once
// What the benchmarks that start the program share: a silent operator that
// still says what it showed, and a started program in a temporary copy of
// the built program folder.

#include <QTemporaryDir>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "base/operator.h"

namespace tarvelin::bench {

// Answers every box with its first button, and says what it showed, so a
// failing set-up tells why.
class PrintingOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        std::cerr << title << ": " << text << "\n";
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
};

// Copies the built program folder into `dir`, keeping the files' times, and starts the program there
// (the silent operator declines the instrument). Returns the folder, ending in "/".
inline std::string StartProgramIn(const QTemporaryDir& dir) {
    namespace fs = std::filesystem;
    SetOperator(std::make_unique<PrintingOperator>());
    const std::string folder = dir.path().toStdString() + "/";
    for (const auto& entry : fs::directory_iterator(TARVELIN_PROGRAM_FOLDER))
        if (entry.is_regular_file() && entry.path().has_extension()) {
            const std::string copy = folder + entry.path().filename().string();
            fs::copy_file(entry.path(), copy);
            // As an installation leaves them: written well before the program starts.
            fs::last_write_time(copy, entry.last_write_time());
        }
    FormMAINStartUp(folder + "tarvelin", "");
    return folder;
}

}  // namespace tarvelin::bench
