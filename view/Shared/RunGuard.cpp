#include "Shared/RunGuard.h"

#include "Shared/Utf8.h"

#include <QCryptographicHash>

#include <cstdlib>

#include <unistd.h>

namespace Velmora {

QString generateKeyHash(const QString& key, const QString& suffix)
{
    QByteArray data;
    data.append(key.toUtf8());
    data.append(suffix.toUtf8());
    // Hexadecimal digits: ASCII.
    return QString::fromUtf8(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

namespace {

// Without a scope the names stay those of every earlier program, so that one still running and
// this one keep one claim.
QString userKey(const QString& key)
{
    QString user = key + "@" + QString::number(static_cast<qulonglong>(getuid()));
    const char* scope = std::getenv(RunGuard::ScopeVariable);
    if (scope && *scope)
        user += "#" + Utf8::toQt(scope);
    return user;
}

} // namespace

RunGuard::RunGuard(const QString& key)
    : m_key(key),
      m_memLockKey(generateKeyHash(userKey(key), "_memLockKey")),
      m_sharedmemKey(generateKeyHash(userKey(key), "_sharedmemKey")),
      m_sharedMem(m_sharedmemKey),
      m_memLock(m_memLockKey, 1, QSystemSemaphore::Open)
{
    // The last detach from a segment whose owner died without detaching removes it.
    m_memLock.acquire();
    {
        QSharedMemory fix(m_sharedmemKey);
        if (fix.attach())
            fix.detach();
    }
    m_memLock.release();
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::isAnotherRunning()
{
    if (m_sharedMem.isAttached())
        return false;
    m_memLock.acquire();
    const bool running = m_sharedMem.attach();
    if (running)
        m_sharedMem.detach();
    m_memLock.release();
    return running;
}

bool RunGuard::tryToRun()
{
    if (isAnotherRunning())
        return false;
    m_memLock.acquire();
    const bool created = m_sharedMem.create(8);
    m_memLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void RunGuard::release()
{
    m_memLock.acquire();
    if (m_sharedMem.isAttached())
        m_sharedMem.detach();
    m_memLock.release();
}

} // namespace Velmora
