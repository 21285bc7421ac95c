// The single-instance guard between processes: the stand-in holds a claim while the test looks.

#include "ViewTest.h"

#include "Shared/RunGuard.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// One key per test and build tree, the same in every run: a semaphore that a killed holder leaves
// behind is met again next time instead of piling up.
QString uniqueKey(const char* name)
{
    return QString("QuandorTestGuard_%1_%2").arg(qHash(standinPath())).arg(name);
}

// Starts the stand-in holding a guard on the key and waits until it reported both answers.
bool startHolder(QProcess& holder, const QString& key, const QStringList& before, QString& report,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::SeparateChannels);
    holder.start(standinPath(), before + QStringList{"--guard", key});
    if (!holder.waitForStarted(20000))
        return false;
    while (!report.contains("isAnotherRunning")) {
        if (!holder.waitForReadyRead(20000))
            return false;
        report += QString::fromUtf8(holder.readAllStandardOutput());
    }
    return true;
}

} // namespace

TEST(RunGuard, KeyHashesAreTheSha1OfKeyAndSuffix)
{
    struct Case {
        const char* key;
        const char* suffix;
        const char* hash;
    };
    const Case cases[] = {
        {"GravityProjectWindow", "_sharedmemKey", "d1d250ef1a6a8179bd9e92267efdd282c35dfb01"},
        {"GravityProjectWindow", "_memLockKey", "4541f6ce0ba056e8f655abc32956df9cd04b4986"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(generateKeyHash(c.key, c.suffix).toStdString(), c.hash) << c.key << c.suffix;
}

TEST(RunGuard, AHolderInAnotherProcessBlocksTheKeyUntilItLetsGo)
{
    const QString key = uniqueKey("hold");
    QProcess holder;
    QString report;
    ASSERT_TRUE(startHolder(holder, key, {}, report)) << report.toStdString();
    EXPECT_TRUE(report.contains("tryToRun 1")) << report.toStdString();
    EXPECT_TRUE(report.contains("isAnotherRunning 0")) << report.toStdString();

    {
        RunGuard second(key);
        EXPECT_TRUE(second.isAnotherRunning());
        EXPECT_FALSE(second.tryToRun());
        RunGuard other(uniqueKey("other"));
        EXPECT_TRUE(other.tryToRun());
    }

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(holder.readAllStandardOutput()).contains("released"));
    RunGuard after(key);
    EXPECT_TRUE(after.tryToRun());
    EXPECT_FALSE(after.isAnotherRunning());
}

TEST(RunGuard, AKilledHoldersSegmentIsClearedByTheNextGuard)
{
    const QString key = uniqueKey("killed");
    QProcess holder;
    QString report;
    ASSERT_TRUE(startHolder(holder, key, {}, report)) << report.toStdString();
    ASSERT_TRUE(report.contains("tryToRun 1"));
    holder.kill(); // SIGKILL: no chance to detach
    ASSERT_TRUE(holder.waitForFinished(20000));

    RunGuard next(key);
    EXPECT_TRUE(next.tryToRun());
}

TEST(RunGuard, AnotherUsersHolderDoesNotBlockThisUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start a holder as another user";
    const QString key = uniqueKey("otheruser");
    QProcess holder;
    QString report;
    ASSERT_TRUE(startHolder(holder, key, {"--as-user", "65534"}, report)) << report.toStdString();
    ASSERT_TRUE(report.contains("tryToRun 1")) << report.toStdString();

    {
        RunGuard mine(key);
        EXPECT_FALSE(mine.isAnotherRunning());
        EXPECT_TRUE(mine.tryToRun());
    }
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(20000));
}

// The test harness gives every test process a guard scope of its own, which its children inherit:
// a holder in this scope blocks the key here, one in the user's own scope (a program the user
// runs, without the variable) or in another test process's scope does not, and each holds the
// key in its own scope.
TEST(RunGuard, AGuardScopeKeepsItsClaimsApartFromTheUsersAndOtherScopes)
{
    const char* mine = std::getenv(RunGuard::ScopeVariable);
    ASSERT_TRUE(mine && *mine) << "the test main names no guard scope";
    const QString key = uniqueKey("scoped");
    struct Case {
        const char* name;
        const char* scope; // null: the user's own
        bool blocksHere;
    };
    const Case cases[] = {{"this test's scope", mine, true}, {"the user's own", nullptr, false},
                          {"another scope", "another-test-process", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(RunGuard::ScopeVariable);
        if (c.scope)
            env.insert(RunGuard::ScopeVariable, c.scope);
        QProcess holder;
        QString report;
        ASSERT_TRUE(startHolder(holder, key, {}, report, env)) << report.toStdString();
        EXPECT_TRUE(report.contains("tryToRun 1")) << report.toStdString();
        {
            RunGuard here(key);
            EXPECT_EQ(here.isAnotherRunning(), c.blocksHere);
            EXPECT_EQ(here.tryToRun(), !c.blocksHere);
        }
        // Seen from the holder's own scope, the key is held.
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(standinPath(), {"--probe", key});
        ASSERT_TRUE(probe.waitForFinished(20000));
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).toStdString(), "isAnotherRunning 1\n");
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(20000));
    }
}
