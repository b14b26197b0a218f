/*
 * Shows failures in message boxes and, for the Omvelt pair, blanks the beam before handing over to
 * the board pair.
 */
#include "instrument/omvelt/reporting.h"

#include "base/errors.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "instrument/omvelt/omvelt.h"

namespace tarvelin {

void BoardFail(std::string_view title, std::string_view text) {
    IOMsgBox(text, MsgBoxStyle::Exclamation, title);
}

void BoardFault(std::string_view title, const std::exception& e) { IOMsgBox(e.what(), MsgBoxStyle::Stop, title); }

namespace {
void BlankFirst() {
    // Catching Abort here keeps a failed blanking from replacing the caller's own failure, which
    // would otherwise never be shown.
    try {
        OmveltFaraday(1);
    } catch (const Abort&) {
        // Its own box told why the beam could not be blanked.
    }
}
}  // namespace

void OmveltFail(std::string_view title, std::string_view text) {
    BlankFirst();
    BoardFail(title, text);
}

void OmveltFault(std::string_view title, const std::exception& e) {
    BlankFirst();
    BoardFault(title, e);
}

}  // namespace tarvelin
