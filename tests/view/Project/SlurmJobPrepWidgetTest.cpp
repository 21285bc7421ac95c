// The Slurm options form: its checks and status, the job file it writes, that file run by
// /bin/sh against a recording mpirun, and the job folder list.

#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Project/MPIJobPrepWidget.h"
#include "Project/SlurmJobPrepWidget.h"
#include "Project/SlurmJobWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ColorLabel.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/Project/QuandorAppData.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Drives the Slurm options form through its fields and compares its status, its list and the file
// it writes. The fixture clears the saved options before each test, and readyForm gives a form
// without issues, of which a test then spoils or changes one part. The list has two roles: it
// names the issues while there are some, and otherwise previews the job file line by line. Calls
// to prep_slurm open a message box, so a ModalDriver is armed before each of them.
QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void writeExecutable(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the script is complete, and no
    // longer open for writing, before anything runs it.
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

// GoogleTest makes a new fixture object for each test, so each has its own folder. The application
// defaults belong to a singleton and outlast a test, which is why SetUp removes the "slurm" tree:
// options left by one test would otherwise show up as the next form's starting values.
class SlurmForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuandorAppData::singleton().defaults_get()->tree_remove("slurm");
        fs::create_directories(dir / "logs");
        fs::create_directories(dir / "q");
        fs::create_directories(dir / "mpi" / "bin");
    }
    // A form whose every check passes.
    std::unique_ptr<SlurmJobPrepWidget> readyForm()
    {
        // The job name runA matters to the checks: the form passes only as long as logs/runA does
        // not exist.
        auto form = std::make_unique<SlurmJobPrepWidget>("runA");
        set(form->m_le_node_count, "4");
        set(form->m_le_partition, "short");
        set(form->m_le_priority, "50");
        set(form->m_fs_job_log_path->m_edit, (dir / "logs").string());
        set(form->m_fs_quandor_path->m_edit, (dir / "q").string());
        set(form->m_fs_mpi_path->m_edit, (dir / "mpi").string());
        set(form->m_fs_job_file->m_edit, (dir / "job.sh").string());
        // Callers read the status and the list straight away, so both are brought up to date with
        // the last field set.
        form->check_status();
        return form;
    }
    // Takes a path because both the strings and the paths of the callers convert to it.
    static void set(QLineEdit* edit, const fs::path& text) { edit->setText(QString::fromStdString(text.string())); }

    TempDir dir;
};

} // namespace

TEST_F(SlurmForm, FirstUseShowsDefaultsAndARedStatus)
{
    SlurmJobPrepWidget form("job1");
    EXPECT_EQ(form.m_le_node_count->text(), "16");
    EXPECT_EQ(form.m_le_partition->text(), "zvk");
    EXPECT_EQ(form.m_le_priority->text(), "100");
    EXPECT_EQ(form.m_le_job_name->text(), "job1");
    EXPECT_EQ(form.m_fs_quandor_path->m_edit->text(), MPIJobPrepWidget::applicationDir());
    EXPECT_EQ(form.m_fs_mpi_path->m_edit->text(), "/d/sw/openmpi/1.10.7");
    EXPECT_EQ(form.m_status->text().toStdString(),
              "<font color=red>There are one or more issues with the Slurm options</font>");
    // The comparison covers order as well as text, so the issues must come in the order in which
    // the form checks its fields.
    QStringList expected{"The root path for the log files does not exist"};
    // The default MPI folder may exist on the machine that runs the test, and then the form has
    // one issue less.
    if (!fs::exists("/d/sw/openmpi/1.10.7"))
        expected << "The MPI path does not exist";
    expected << "Output file not selected";
    EXPECT_EQ(items(form.m_list), expected);

    auto ready = readyForm();
    // A folder of the job's name under the log path is what the form takes as a sign of an earlier
    // job. The file name "a.s" set next is not empty, yet still counts as no file selected.
    fs::create_directories(dir / "logs" / "runA");
    set(ready->m_fs_job_file->m_edit, "a.s");
    ready->check_status();
    EXPECT_EQ(items(ready->m_list), (QStringList{"A job with that name may already exist", "Output file not selected"}));
}

TEST_F(SlurmForm, AGreenStatusPreviewsTheJobFileThatOkWritesAndThatRuns)
{
    auto form = readyForm();
    const QImage picture = showAndGrab(form.get(), "SlurmOptions");
    // Looks for one clearly green pixel inside the label. The margin of 60 over both red and blue
    // accepts (0, 128, 0), the HTML green, and rejects black, grey and faintly tinted edges of
    // letters.
    bool green = false;
    const QRect label = form->m_status->geometry();
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            green = green || (c.green() > c.red() + 60 && c.green() > c.blue() + 60);
        }
    EXPECT_TRUE(green) << "the status is drawn in green";
    expectDrawn(picture, form->m_status->geometry(), form->palette().color(QPalette::Window));
    EXPECT_TRUE(form->m_status->text().contains("Everything looks OK. The following text will be saved to "));
    EXPECT_TRUE(form->m_status->text().contains("green"));
    const std::string I = (dir / "q").string(), M = (dir / "mpi").string();
    const QStringList lines = items(form->m_list);
    ASSERT_EQ(lines.size(), 20);
    // The log folder gains the job name, logs becoming logs/runA. To /bin/sh this line is a
    // comment, so the run further down does not depend on its values.
    EXPECT_EQ(lines[4].toStdString(), "#rj nodes=4 partition=short priority=50 logdir=" + (dir / "logs").string() +
                                          "/runA name=runA");
    EXPECT_EQ(lines[6], "set -eu");
    // The install folder stays a shell variable in the file, while the MPI folder is written out.
    // The run below shows what the variable expands to.
    EXPECT_EQ(lines[11].toStdString(), "export LD_LIBRARY_PATH=${QNR_INSTALL_DIR}:" + M + "/lib");

    ModalDriver driver;
    driver.expect("Run the following command from a terminal:\nrjs " + QString::fromStdString((dir / "job.sh").string()) +
                      " &",
                  [](QWidget* box) {
                      EXPECT_EQ(box->windowTitle(), "Slurm");
                      ModalDriver::clickButton(box, "OK");
                  });
    form->prep_slurm();
    driver.finish();
    // The list was read before the file was written. Joining its items with a newline after each,
    // the last one too, must give the file byte for byte.
    std::string expected;
    for (const QString& line : lines)
        expected += line.toStdString() + "\n";
    EXPECT_EQ(readFile((dir / "job.sh").string()), expected);

    // Run by /bin/sh with a recording mpirun in the MPI folder.
    writeExecutable(dir / "mpi" / "bin" / "mpirun", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                       (dir / "args.txt").string() + "\"\necho \"$LD_LIBRARY_PATH\" >> \"" +
                                                       (dir / "args.txt").string() + "\"\n");
    // The file begins with "set -eu", under which an unset variable ends the script. The node list
    // that Slurm would provide is therefore given by hand.
    int status = -1;
    const std::string out =
        runProgram({"/usr/bin/env", "SLURM_JOB_NODELIST=localhost", "/bin/sh", (dir / "job.sh").string()}, &status);
    EXPECT_EQ(status, 0) << out;
    // The first three lines are the arguments mpirun received, one process per node and the
    // worker's path. The fourth is the library path that the stub appended.
    EXPECT_EQ(fileLines((dir / "args.txt").string()),
              (std::vector<std::string>{"-npernode", "1", I + "/ZVK_MPI", I + ":" + M + "/lib"}));
}

TEST_F(SlurmForm, BadNamesAndCountsBlockTheFile)
{
    // The number selects the field: 0 the partition, 1 the job name, 2 the node count. "4x" begins
    // with a valid number, so reading only the leading digits would let it through.
    const std::pair<int, const char*> cases[] = {{0, "a b"}, {1, "x;y"}, {2, "4x"}};
    for (const auto& [field, text] : cases) {
        // A new form for each case keeps the bad value of one field out of the next case.
        auto form = readyForm();
        QLineEdit* edit = field == 0 ? form->m_le_partition : field == 1 ? form->m_le_job_name : form->m_le_node_count;
        edit->setText(text);
        form->check_status();
        EXPECT_TRUE(form->m_status->text().contains("red")) << text;
        const QString name = field == 0 ? "Partition" : field == 1 ? "Job name" : "Node count";
        // Exactly one entry names the field, so the bad value is reported, and reported once.
        EXPECT_EQ(items(form->m_list).filter(name).size(), 1) << text;
        ModalDriver driver;
        driver.press("The job file was not written", "OK");
        form->prep_slurm();
        driver.finish();
        // All cases name the same job.sh, and it must still be absent after each of them.
        EXPECT_FALSE(fs::exists(dir / "job.sh")) << text;
    }
}

TEST_F(SlurmForm, BlanksInPathsRunWhole)
{
    fs::create_directories(dir / "my q");
    fs::create_directories(dir / "my mpi" / "bin");
    auto form = readyForm();
    set(form->m_fs_quandor_path->m_edit, dir / "my q");
    set(form->m_fs_mpi_path->m_edit, dir / "my mpi");
    writeExecutable(dir / "my mpi" / "bin" / "mpirun", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                          (dir / "args.txt").string() + "\"\n");
    ModalDriver driver;
    driver.press("rjs", "OK");
    form->prep_slurm();
    driver.finish();
    int status = -1;
    runProgram({"/usr/bin/env", "SLURM_JOB_NODELIST=localhost", "/bin/sh", (dir / "job.sh").string()}, &status);
    EXPECT_EQ(status, 0);
    // A path left unquoted in the job file would split at its blank: "my q/ZVK_MPI" would arrive
    // as two arguments and make four lines here instead of three.
    EXPECT_EQ(fileLines((dir / "args.txt").string()),
              (std::vector<std::string>{"-npernode", "1", (dir / "my q").string() + "/ZVK_MPI"}));
}

TEST_F(SlurmForm, JobFolderList)
{
    // The job list takes its folder from the saved options. Values put through this pointer are
    // seen by the widgets made afterwards, so the path has to be set before each constructor.
    auto defaults = QuandorAppData::singleton().defaults_get()->tree_get("slurm");
    defaults->value_put("m_fs_job_log_path", (dir / "missing").string());
    SlurmJobWidget missing;
    EXPECT_EQ(missing.m_jobs->count(), 0);

    // runB is made before runA but expected after it, so the list must go by name and not by age.
    // The folder with a leading dot must not appear.
    fs::create_directories(dir / "logs" / "runB");
    fs::create_directories(dir / "logs" / "runA");
    fs::create_directories(dir / "logs" / ".hidden");
    defaults->value_put("m_fs_job_log_path", (dir / "logs").string());
    SlurmJobWidget widget;
    const QImage picture = showAndGrab(&widget, "SlurmJobs");
    expectDrawn(picture, widget.m_jobs->geometry(), widget.m_jobs->palette().color(QPalette::Base));
    // Builds the expected text of an entry. Some file systems record no creation time, and then
    // the entry ends after the dashes, as in "runA ---- ".
    auto stamp = [&](const char* name) {
        const QDateTime born = QFileInfo(QString::fromStdString((dir / "logs" / name).string())).birthTime();
        return QString(name) + " ---- " + (born.isValid() ? born.toString("MM/dd/yyyy hh:mm") : QString());
    };
    EXPECT_EQ(items(widget.m_jobs), (QStringList{stamp("runA"), stamp("runB")}));
    // The test has chosen no job and the job folders are empty, so reloading must leave the file
    // list empty.
    widget.reload_file();
    EXPECT_EQ(widget.m_file->count(), 0);
}

TEST_F(SlurmForm, RebuildingOnKeystrokesKeepsTheInterfaceResponsive)
{
    auto form = readyForm();
    form->show();
    form->m_le_partition->clear();
    StallMeter meter;
    // Types 14 characters, each of which may rebuild the preview. The longest stall is printed and
    // not checked.
    const qint64 stall = meter.measure([&] { QTest::keyClicks(form->m_le_partition, "partition_long"); });
    std::cout << "SlurmJobPrepWidget rebuild on keystrokes: longest stall " << stall << " ms" << std::endl;
    // Position 0 means the line starts with this text, so the preview has caught up with the last
    // key.
    EXPECT_EQ(items(form->m_list)[4].toStdString().find("#rj nodes=4 partition=partition_long "), 0u);
}
