#pragma once

// Window tests that are run under a window manager (with-window-manager.sh) first wait until
// it frames windows; run on their own, they check what the platform gives.

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Whether the run is meant to have a window manager.
inline bool UnderWindowManager() {
    return qEnvironmentVariableIsSet("SALESMAN_WINDOW_MANAGER");
}

// Whether the run is CI's, where what cannot be tested is a failure, not a skip.
inline bool InContinuousIntegration() {
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// Under a window manager: true once it frames a probe window (it may still be starting; a
// loaded CI machine gets it a minute).
inline bool WindowManagerFrames() {
    QWidget probe;
    probe.resize(60, 40);
    probe.show();
    if (!QTest::qWaitForWindowExposed(&probe)) return false;
    return QTest::qWaitFor([&probe] { return !probe.windowHandle()->frameMargins().isNull(); },
                           InContinuousIntegration() ? 60000 : 5000);
}

// For initTestCase: skips the whole program when the window manager frames nothing, and
// fails it in CI.
#define WAIT_FOR_WINDOW_MANAGER()                                                       \
    do {                                                                                \
        if (UnderWindowManager() && !WindowManagerFrames()) {                           \
            if (InContinuousIntegration())                                              \
                QFAIL("the window manager framed no window within a minute");           \
            QSKIP("the window manager frames no window: frame sizes cannot be tested"); \
        }                                                                               \
    } while (false)
