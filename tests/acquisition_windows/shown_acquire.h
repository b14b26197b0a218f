#pragma once
// The Acquire! window as a test drives it: shown, its own timers stopped so
// that the test's ticks are the only ones, and the nominal beam question
// already answered.

#include <QApplication>

#include <memory>

#include "acquisition/windows/FormACQUIRE.h"

namespace tarvelin::test {

inline std::unique_ptr<FormACQUIRE> ShownAcquireWindow() {
    auto acquire = std::make_unique<FormACQUIRE>();
    acquire->TimerPositionCount->stop();
    acquire->TimerProcess->stop();
    acquire->Records().NominalBeamChecked = true;
    acquire->show();
    return acquire;
}

}  // namespace tarvelin::test
