#pragma once
// The sockets and ports of the link tests need an event loop of their own
// thread: a core application made once, unless one exists.

#include <QCoreApplication>

namespace tarvelin::test {

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "tarvelin_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

}  // namespace tarvelin::test
