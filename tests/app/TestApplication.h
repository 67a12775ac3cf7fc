#pragma once
// The one Qt application of a view test program, made on first use.
#include <QApplication>

namespace kelmo::test {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "kelmo-view-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

}  // namespace kelmo::test
