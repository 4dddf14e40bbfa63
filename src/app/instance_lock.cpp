/*
 * Hands out instance numbers among copies of the program through two files and marks in the shared
 * settings. Each claim or release runs under an exclusive lock on the guard file, reading the
 * settings before and writing them after. Every living copy holds the lock file shared, so a copy
 * that gains it exclusively knows every mark is stale. The constructor claims at once, and release
 * does its work only once.
 */
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <array>
#include <cstdio>

#include "app/qt_settings.h"

namespace sorvikan::app {

namespace {

constexpr const char* kSection = "Instances";

std::string markKey(int number) {
    char key[16];
    // For example, number 3 gives "Instance03"; numbers up to 10 fit in the buffer.
    std::snprintf(key, sizeof key, "Instance%02d", number);
    return key;
}

int openLockFile(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

int lockRetrying(int fd, int operation) {
    int rc;
    // Retried when a signal interrupts the wait, so a claim or release does not go on unlocked
    // after EINTR.
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Holds the guard file locked exclusively for one claim or release.
class GuardLock {
public:
    explicit GuardLock(const QString& path) : m_fd(openLockFile(path)) {
        // When the guard file cannot be opened, the claim or release runs without the guard.
        if (m_fd >= 0) lockRetrying(m_fd, LOCK_EX);
    }
    ~GuardLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;

private:
    int m_fd;
};

}  // namespace

InstanceLock::InstanceLock(QtSettings& settings, const QString& folder)
    : m_settings(settings),
      m_guardPath(QDir(folder).filePath(QStringLiteral("sorvikan-instances.guard"))) {
    QDir().mkpath(folder);
    m_runFd = openLockFile(QDir(folder).filePath(QStringLiteral("sorvikan-instances.lock")));
    m_number = claim();
}

InstanceLock::~InstanceLock() {
    release();
}

int InstanceLock::claim() {
    GuardLock guard(m_guardPath);
    m_settings.sync();
    // Without the lock file nobody can tell whether other copies run; the marks are then
    // trusted as they are.
    if (m_runFd >= 0) {
        // The non-blocking exclusive lock succeeds only when no other copy holds the shared lock;
        // then every mark is reset to 0.
        if (::flock(m_runFd, LOCK_EX | LOCK_NB) == 0) {
            for (int n = 1; n <= kMaxInstances; ++n) m_settings.setInt(kSection, markKey(n), 0);
        }
        // Under the guard no other copy can slip in between the two locks.
        lockRetrying(m_runFd, LOCK_SH);
    }
    int number = 0;
    // The lowest free number is taken. When all ten are marked, number stays 0 and no mark is
    // written.
    for (int n = 1; n <= kMaxInstances; ++n) {
        if (m_settings.getInt(kSection, markKey(n), 0) == 0) {
            m_settings.setInt(kSection, markKey(n), 1);
            number = n;
            break;
        }
    }
    m_settings.sync();
    return number;
}

void InstanceLock::release() {
    if (m_released) return;
    m_released = true;
    {
        GuardLock guard(m_guardPath);
        if (m_number >= 1) {
            m_settings.sync();
            m_settings.setInt(kSection, markKey(m_number), 0);
            m_settings.sync();
        }
    }
    // Closing the descriptor drops the shared lock, so a copy starting later can find itself
    // alone.
    if (m_runFd >= 0) ::close(m_runFd);
    m_runFd = -1;
}

std::uint32_t InstanceLock::colour(int instanceNumber) {
    static constexpr std::array<std::uint32_t, 5> kColours = {0x8080FF, 0xFF8080, 0x80FF80,
                                                              0xFFFF80, 0x808080};
    if (instanceNumber < 1) return kColours[0];
    // For example, instance 7 gives (7 − 1) % 5 = 1, the second colour, the same as instance 2.
    // Numbers below 1 use the first.
    return kColours[static_cast<std::size_t>((instanceNumber - 1) % 5)];
}

}  // namespace sorvikan::app
