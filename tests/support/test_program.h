#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

// The tests of one folder of tests/ share one program; each test file registers its test class
// under the file's name, and CTest runs one class per process: `tests_core tst_api_service
// [QtTest options]`. A class keeps a process of its own, so no test sees another's state.
//
// In place of QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN, a test file ends with
// VELMO_TEST_MAIN, VELMO_TEST_GUILESS_MAIN or VELMO_TEST_APPLESS_MAIN; a class that must set
// something up before the application exists (the graphics API) does it in a static
// initMain(), as with QtTest's own macros.

namespace velmo::testing {

using TestRun = int (*)(int argc, char** argv);

// Registers `run` under the base name of `file` ("tst_api_service" for ".../tst_api_service.cpp").
bool registerTest(const char* file, TestRun run);

}  // namespace velmo::testing

#define VELMO_TEST_REGISTER(TestObject, ...)                           \
    namespace {                                                        \
    int velmoRun##TestObject(int argc, char** argv) {                  \
        QTest::Internal::callInitMain<TestObject>();                   \
        __VA_ARGS__                                                    \
        TestObject tc;                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        return QTest::qExec(&tc, argc, argv);                          \
    }                                                                  \
    [[maybe_unused]] const bool velmoRegistered##TestObject =          \
        velmo::testing::registerTest(__FILE__, &velmoRun##TestObject); \
    }

#define VELMO_TEST_APP(Application) \
    Application app(argc, argv);    \
    app.setAttribute(Qt::AA_Use96Dpi, true);

#define VELMO_TEST_MAIN(TestObject) VELMO_TEST_REGISTER(TestObject, VELMO_TEST_APP(QGuiApplication))
#define VELMO_TEST_GUILESS_MAIN(TestObject) \
    VELMO_TEST_REGISTER(TestObject, VELMO_TEST_APP(QCoreApplication))
#define VELMO_TEST_APPLESS_MAIN(TestObject) VELMO_TEST_REGISTER(TestObject)
