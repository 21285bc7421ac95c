// The cluster job file on a real scheduler: a one-node Slurm of the test's own (munged,
// slurmctld and slurmd as its children, every file in its folder) runs the file the form wrote
// with sbatch in place of the site's tool, and the stand-in worker records what it was given.

#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Project/SlurmJobPrepWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/Project/QuandorAppData.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Builds a one-node Slurm in a temporary folder and sends the form's job file through it. The
// daemons start in the order in which they depend on each other: munged first, then the controller
// and the node once the munge socket exists. The form's prep_slurm writes job.sh, sbatch waits for
// that job to end, and the line the worker leaves in record.txt is split and compared. SLURM_CONF
// ties the daemons and the client commands to the same configuration file.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A daemon started as a child and stopped by its own process id.
struct Daemon {
    QProcess process;
    Daemon(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
           const fs::path& output)
    {
        process.setProcessEnvironment(environment);
        // Both streams share one file: standard output starts it afresh, and Append keeps the
        // opening for the error stream from truncating it again.
        process.setStandardOutputFile(QString::fromStdString(output.string()));
        process.setStandardErrorFile(QString::fromStdString(output.string()), QIODevice::Append);
        process.start(program, arguments);
        process.waitForStarted(20000);
    }
    ~Daemon()
    {
        // QProcess gives 0 as the id of a process that is not running. The test also matters for
        // kill itself, which would signal the whole process group of the test for id 0.
        if (process.processId() > 0) {
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            if (!process.waitForFinished(20000))
                process.kill();
        }
    }
};

} // namespace

TEST(SlurmCluster, OneNodeSchedulerRunsTheJobFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the one-node scheduler runs its daemons as root; not root here";
    // Checked before anything is created, and GTEST_SKIP leaves the test at once, so a machine
    // without Slurm reports a skip and not a failure.
    for (const char* program : {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch"})
        if (!fs::exists(program))
            GTEST_SKIP() << program << " is not installed";

    // Declared before the daemons and so destroyed after them: their sockets, logs and state still
    // have a folder while they shut down.
    TempDir dir;
    const fs::path d = dir.path();
    fs::permissions(d, fs::perms::owner_all);
    for (const char* sub : {"state", "spool", "logs", "q"})
        fs::create_directories(d / sub);
    {
        // The inner block closes the stream, so all 1024 bytes are in the file before munged reads
        // it.
        std::random_device random;
        std::ofstream key(d / "munge.key", std::ios::binary);
        for (int i = 0; i < 1024; ++i)
            key.put(static_cast<char>(random() & 0xff));
    }
    fs::permissions(d / "munge.key", fs::perms::owner_read);
    const std::string socket = (d / "munge.socket").string();
    const std::string conf = (d / "slurm.conf").string();
    {
        // Partition zvk is the form's own default, so the job finds it without the test setting
        // one. ReturnToService=2 lets a node that was marked down come back once it registers with
        // a valid configuration.
        std::ofstream out(conf);
        out << "ClusterName=quandortest\nSlurmctldHost=localhost(127.0.0.1)\n"
            << "SlurmctldPort=" << freePort() << "\nSlurmdPort=" << freePort() << "\n"
            << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << socket << "\n"
            << "SlurmUser=root\nSlurmdUser=root\n"
            << "StateSaveLocation=" << (d / "state").string() << "\nSlurmdSpoolDir=" << (d / "spool").string() << "\n"
            << "SlurmctldPidFile=" << (d / "slurmctld.pid").string() << "\nSlurmdPidFile="
            << (d / "slurmd.pid").string() << "\n"
            << "SlurmctldLogFile=" << (d / "slurmctld.log").string() << "\nSlurmdLogFile="
            << (d / "slurmd.log").string() << "\n"
            << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nJobAcctGatherType=jobacct_gather/none\n"
            << "AccountingStorageType=accounting_storage/none\nSchedulerType=sched/builtin\nSelectType=select/linear\n"
            << "MpiDefault=none\nReturnToService=2\n"
            << "NodeName=localhost NodeAddr=127.0.0.1 CPUs=1 State=UNKNOWN\n"
            << "PartitionName=zvk Nodes=localhost Default=YES MaxTime=INFINITE State=UP\n";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SLURM_CONF", QString::fromStdString(conf));

    // -F keeps munged in the foreground, as -D does for the Slurm daemons below. A daemon that
    // detached would have another process id than the one the destructor signals.
    Daemon munged("/usr/sbin/munged",
                  {"-F", "-f", "--key-file=" + QString::fromStdString((d / "munge.key").string()),
                   "--socket=" + QString::fromStdString(socket),
                   "--pid-file=" + QString::fromStdString((d / "munged.pid").string()),
                   "--seed-file=" + QString::fromStdString((d / "munged.seed").string()),
                   "--log-file=" + QString::fromStdString((d / "munged.log").string())},
                  environment, d / "munged.out");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(socket); })) << readFile((d / "munged.out").string());
    Daemon controller("/usr/sbin/slurmctld", {"-D"}, environment, d / "slurmctld.out");
    // -N gives the node the name of the NodeName line, whatever the host is called.
    Daemon node("/usr/sbin/slurmd", {"-D", "-N", "localhost"}, environment, d / "slurmd.out");
    // Only the exact state "idle" ends the wait. A node that does not respond is shown with a
    // star, as "idle*", and does not match.
    ASSERT_TRUE(waitUntil(
        [&] {
            return runProgram({"/usr/bin/env", "SLURM_CONF=" + conf, "sinfo", "-h", "-o", "%t", "-n", "localhost"}) ==
                   "idle\n";
        },
        std::chrono::seconds(60)))
        << readFile((d / "slurmctld.log").string());

    const std::string install = (d / "q").string();
    {
        std::ofstream worker(d / "q" / "ZVK_MPI");
        // The escaped dollar signs leave the variables for the shell to expand when the job runs,
        // while the record path is written in now. Each process appends one line, so the number of
        // lines is the number of workers started.
        worker << "#!/bin/sh\necho \"$OMPI_COMM_WORLD_RANK $SLURM_JOB_NODELIST $LD_LIBRARY_PATH\" >> \""
               << (d / "record.txt").string() << "\"\n";
    }
    fs::permissions(d / "q" / "ZVK_MPI", fs::perms::owner_all);
    QuandorAppData::singleton().defaults_get()->tree_remove("slurm");
    SlurmJobPrepWidget form("runA");
    // The form's default is 16 nodes, which this one-node cluster could not supply.
    form.m_le_node_count->setText("1");
    form.m_fs_job_log_path->m_edit->setText(QString::fromStdString((d / "logs").string()));
    form.m_fs_quandor_path->m_edit->setText(QString::fromStdString(install));
    form.m_fs_mpi_path->m_edit->setText("/usr");
    form.m_fs_job_file->m_edit->setText(QString::fromStdString((d / "job.sh").string()));
    // Armed before prep_slurm, whose message box has to be answered before the call returns.
    ModalDriver driver;
    driver.press("rjs", "OK");
    form.prep_slurm();
    driver.finish();

    // With --wait, sbatch ends with the job's own exit code, so 0 covers both submission and run.
    // The job inherits the two OMPI variables, without which mpirun refuses to run as root.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/timeout", "120", "/usr/bin/env", "SLURM_CONF=" + conf,
                                        "OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1", "sbatch",
                                        "--wait", "-o", (d / "job.out").string(), (d / "job.sh").string()},
                                       &status);
    EXPECT_EQ(status, 0) << out << readFile((d / "job.out").string());
    const auto records = fileLines((d / "record.txt").string());
    ASSERT_EQ(records.size(), 1u) << readFile((d / "job.out").string());
    std::istringstream fields(records[0]);
    std::string rank, nodes, libraries;
    fields >> rank >> nodes >> libraries;
    EXPECT_EQ(rank, "0");
    EXPECT_EQ(nodes, "localhost");
    // Colons at both ends make the folder match only as a whole entry: "/t/q" is found in
    // ":/t/q:/usr/lib:" but not in ":/t/q2:".
    EXPECT_NE((":" + libraries + ":").find(":" + install + ":"), std::string::npos) << libraries;
}
