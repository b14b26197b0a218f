#pragma once
// For the window test programs: acting on a modal window once it is up.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QTimer>

namespace tarvelin::test {

// Runs `act` on the modal window of that kind as soon as it is up.
template <class Window>
void WhenShown(std::function<void(Window*)> act) {
    QTimer::singleShot(0, [act] {
        auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

}  // namespace tarvelin::test
