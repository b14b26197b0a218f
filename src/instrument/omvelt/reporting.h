#pragma once
// How the Omvelt interface and its boards report a failure: through IOMsgBox
// (error file, e-mail during automation), titled with the failing procedure.
// The operation drivers blank the beam first, so that a failed operation
// never leaves the specimen under the beam; the board layers and the
// start-up leave the beam to their caller.

#include <exception>
#include <string_view>

#include "instrument/realtime_contract.h"

namespace tarvelin {

// IOMsgBox with the exclamation icon (or `style`), then Abort.
[[noreturn]] void BoardFail(std::string_view title, std::string_view text);
[[noreturn]] void BoardFault(std::string_view title, const std::exception& e);

// Blanks the beam through the interface's own output (OmveltFaraday 1; a
// failure of that is ignored: the report that asked for it still goes out),
// then reports as BoardFail / BoardFault.
[[noreturn]] void OmveltFail(std::string_view title, std::string_view text);
[[noreturn]] void OmveltFault(std::string_view title, const std::exception& e);

// A run-time fault inside `body` is shown with the stop icon titled `title`.
template <class F>
decltype(auto) BoardGuard(std::string_view title, F&& body) {
    return GuardedBy(BoardFault, title, std::forward<F>(body));
}
// The same, the beam blanked first.
template <class F>
decltype(auto) OmveltGuard(std::string_view title, F&& body) {
    return GuardedBy(OmveltFault, title, std::forward<F>(body));
}

// After a failure: closes an open handle (above 0) and forgets it. A close
// that fails says nothing over the failure that asked for it.
template <class Handle, class Close>
void CloseQuietly(Handle& handle, Close close) {
    if (handle > 0) {
        try {
            close(handle);
        } catch (const std::exception&) {
        }
    }
    handle = 0;
}

}  // namespace tarvelin
