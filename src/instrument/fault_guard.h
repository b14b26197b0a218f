#pragma once
// The guard of the EDS and imaging drivers and of the EDS dispatchers: a
// run-time fault is shown through IOMsgBox with the stop icon, titled with
// the procedure's name, and raises the refusal. None of them blanks the beam.

#include <string_view>
#include <utility>

#include "base/message_boxes.h"
#include "base/operator.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

template <class F>
decltype(auto) IOMsgBoxGuard(std::string_view title, F&& body) {
    return GuardedBy([](std::string_view t, const std::exception& e) { IOMsgBox(e.what(), MsgBoxStyle::Stop, t); },
                     title, std::forward<F>(body));
}

}  // namespace tarvelin
