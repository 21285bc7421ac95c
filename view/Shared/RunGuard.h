#pragma once

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

namespace Velmora {

// 40 lower-case hexadecimal digits: the SHA-1 of the key's UTF-8 bytes followed by the suffix's.
QString generateKeyHash(const QString& key, const QString& suffix);

// Lets a window run only once at a time for one user: the claim is a small shared-memory segment
// whose existence is the signal, looked at only while holding a system semaphore. The operating
// system shares these objects between users, so the names derive from the key joined with the
// user id: another user's window never blocks this user's. A segment left by a process that died
// is cleared by the next guard built with the same key. A process whose environment names a guard
// scope (ScopeVariable, which a test harness sets for its processes and their children) narrows
// every guard to that scope: its windows and the user's own program never meet.
class RunGuard {
public:
    static constexpr const char* ScopeVariable = "QUANDOR_GUARD_SCOPE";

    explicit RunGuard(const QString& key);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // False when this guard holds the claim; otherwise whether another process holds it.
    bool isAnotherRunning();
    // Claims the slot; false when another process holds it.
    bool tryToRun();
    void release();

private:
    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedmemKey;
    QSharedMemory m_sharedMem;
    QSystemSemaphore m_memLock;
};

} // namespace Velmora
