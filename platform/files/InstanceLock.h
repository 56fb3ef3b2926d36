#pragma once
// One running station per user: an advisory lock on a file in the runtime folder.
// The kernel drops the lock when the process ends, so a crashed station never blocks the next start.
#include <QString>

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock; false when another process holds it.
    bool acquire(const QString& name = QStringLiteral("kestova"));
    void release();
    static QString lockPath(const QString& name);

private:
    int m_fd = -1;
};
