#pragma once

// Claims an instance number (1 to 10, 0 when all are taken) among the copies of the program
// that share one settings store. Every running copy holds a shared lock on a lock file next to
// the settings; a copy that can lock it exclusively runs alone and clears the marks that copies
// which ended abnormally left behind. A second file serialises claiming and releasing, so that
// two copies starting at once never take the same number.

#include <QString>
#include <cstdint>

namespace sorvikan::app {

class QtSettings;

class InstanceLock {
public:
    static constexpr int kMaxInstances = 10;

    // folder holds the lock files (the settings' folder).
    InstanceLock(QtSettings& settings, const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    int number() const { return m_number; }
    // Gives the number back; also done by the destructor.
    void release();

    // 0x00RRGGBB of the colour that marks this copy's windows.
    static std::uint32_t colour(int instanceNumber);

private:
    int claim();

    QtSettings& m_settings;
    QString m_guardPath;
    int m_runFd = -1;
    int m_number = 0;
    bool m_released = false;
};

}  // namespace sorvikan::app
