#include <QGuiApplication>

#include <gtest/gtest.h>

#include <clocale>

// Every test binary runs inside a Qt application so that event loops, timers, processes and images work.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Qt took the process locale from the environment; libmpv needs C numerics.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
