#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <gtest/gtest.h>

// Widgets run offscreen; a QApplication exists for every test so windows and dialogs can be built.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Qt Multimedia's sample cache can deadlock in its exit-time destructor while a sound is still loading
    // (seen with the login chime); every result is written by now, so leave without static destructors.
    std::fflush(nullptr);
    std::_Exit(rc);
}
