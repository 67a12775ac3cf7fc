#pragma once
// The one Qt application of a view test program, made on first use and never
// destroyed: Qt keeps objects for the whole run (the input devices that simulated
// clicks and keys use) whose teardown at exit would otherwise follow the
// application's.
#include <QApplication>

namespace kelmo::test {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "kelmo-view-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace kelmo::test
