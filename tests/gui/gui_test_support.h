#pragma once

// What every window test leans on: waiting for a condition while Qt's events run, and the one
// folder the review pictures go to.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <chrono>
#include <functional>

namespace sorvikan::test {

// Runs Qt's events until the condition holds or the limit passes; false at the limit. The limit
// only bounds a failing test, so it is generous for a loaded machine.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Work on other threads (jobs, the browser engine) needs the processor meanwhile.
        QThread::msleep(1);
    }
    return true;
}

// The folder named by SORVIKAN_SHOTS_DIR, where the picture tests write their PNG files for
// review; empty when unset (those tests then skip).
inline QString screenshotFolder() {
    return qEnvironmentVariable("SORVIKAN_SHOTS_DIR");
}

}  // namespace sorvikan::test
