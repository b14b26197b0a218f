#pragma once
// How the procedures of the per-run tables reach the open run: a blank run
// name is refused with a warning titled with the procedure's name; otherwise
// the run file is opened (exclusive as the run database's option says, never
// read-only) with the hourglass shown, the body works on it, and the file is
// closed again. An engine or run-time error inside the body is shown with the
// stop icon titled with the procedure's name; a transaction the body began
// and did not commit is rolled back on the way out (TransactionGuard), and a
// body that began none rolls nothing back.
//
// A body refuses its input by throwing RunRefusal: the warning is shown
// after the database was closed and the pointer restored.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "database/engine.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/operator.h"
#include "shell/program_data.h"

namespace tarvelin {

inline constexpr std::string_view kRunNameBlank = "Tarvelin database file name is blank";

struct RunRefusal {
    std::string text;
};

// Fails with `blankText` titled `title` when no run is open.
inline void RunNameRequired(std::string_view title, std::string_view blankText = kRunNameBlank) {
    if (Files.RunFileName.empty()) Fail(title, blankText);
}

inline Database OpenRunDatabase() {
    return Database::Open(Files.RunFileName, ProgramData.RunDatabaseExclusive, false);
}

// Runs `body(Database&)` on the open run as described above. With `busy`
// false the body shows the hourglass itself (a procedure that asks a question
// before it works).
template <class F>
void WithRunDatabase(std::string_view title, F&& body, bool busy = true) {
    std::optional<std::string> refusal;
    RunTimeGuard(title, [&] {
        std::optional<Hourglass> pointer;
        if (busy) pointer.emplace();
        Database db = OpenRunDatabase();
        try {
            std::forward<F>(body)(db);
        } catch (RunRefusal& r) {
            refusal = std::move(r.text);
        }
    });
    if (refusal) Fail(title, *refusal);
}

}  // namespace tarvelin
