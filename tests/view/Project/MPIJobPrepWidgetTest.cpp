// The MPI options form: the script it builds from its fields, the file it writes and starts, and
// that script run by /bin/sh against a recording mpirun and against Debian's own.

#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Project/MPIJobPrepWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/Project/QuandorAppData.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary and closes at the end of its statement, so the text is on disk before
// the mode changes and before a test runs the file. Linux refuses to execute a file that is still
// open for writing.
void writeExecutable(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

// Records its arguments one per line, then LD_LIBRARY_PATH.
void writeRecordingMpirun(const fs::path& path, const fs::path& record)
{
    // The quoted "$@" keeps an argument with blanks on one line. The first redirection starts the
    // record afresh and the second appends, so the library path is its last line.
    writeExecutable(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + record.string() +
                              "\"\necho \"$LD_LIBRARY_PATH\" >> \"" + record.string() + "\"\n");
}

// Blank lines are kept, and a line break at the end adds no extra entry. A missing file gives an
// empty list, which then fails the comparison.
std::vector<std::string> lines(const fs::path& path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Builds an install folder with a small shell script as ZVK_MPI and a form whose fields all have
// known values. The tests change one field or another, then call check_status() to rebuild
// m_script, or prep_mpi() to write and start it as well.
class MPIForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form keeps typed values under "mpi" in the defaults. They are dropped before the
        // form is built, so that an earlier test's entries can't appear in it.
        QuandorAppData::singleton().defaults_get()->tree_remove("mpi");
        install = dir / "q";
        fs::create_directories(install);
        // OMPI_COMM_WORLD_RANK is set by Open MPI for each process it starts. The script appends,
        // since several workers share the one file.
        writeExecutable(install / "ZVK_MPI", "#!/bin/sh\necho \"$OMPI_COMM_WORLD_RANK $LD_LIBRARY_PATH\" >> \"" +
                                                 (dir / "ranks.txt").string() + "\"\n");
        form = std::make_unique<MPIJobPrepWidget>(false);
        set(form->m_fs_quandor_path->m_edit, install.string());
        set(form->m_fs_mpi_path->m_edit, (dir / "run.sh").string());
        set(form->m_le_options, "-bind-to none");
        set(form->m_le_processes, "4");
        set(form->m_le_lib_paths, "");
    }
    void set(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }
    // The script ends with either the mpirun command or an error line, so this is the line that
    // tells the outcome. It needs a script that has been built already.
    std::string last() { return form->m_script.back(); }
    std::string I() const { return install.string(); }

    // Declared before the form, so it is destroyed after it and the folder outlasts the widget.
    TempDir dir;
    fs::path install;
    std::unique_ptr<MPIJobPrepWidget> form;
};

} // namespace

TEST_F(MPIForm, LocalCommandLineAndLibrarySetting)
{
    form->check_status();
    ASSERT_GE(form->m_script.size(), 2u);
    EXPECT_EQ(form->m_script[form->m_script.size() - 2], " ");
    EXPECT_EQ(last(), "LD_LIBRARY_PATH=" + I() + " mpirun -bind-to none -np 4 " + I() + "/ZVK_MPI");
    EXPECT_EQ(form->m_list->count(), int(form->m_script.size()));

    // "Libs" lies beside the install folder, not inside it. The path is resolved first because the
    // form writes the resolved one, which differs if the temporary folder is reached through a
    // link.
    fs::create_directories(dir / "Libs");
    const std::string parent = fs::canonical(dir.path()).string();
    set(form->m_le_lib_paths, "/usr/lib64/mpi");
    form->check_status();
    // Cutting at the first blank leaves the assignment alone. The order is the install folder,
    // then Libs, then the typed paths.
    EXPECT_EQ(last().substr(0, last().find(' ')),
              "LD_LIBRARY_PATH=" + I() + ":" + parent + "/Libs:/usr/lib64/mpi");
    set(form->m_le_lib_paths, "/u");
    // The entry "/u" is left out, and no empty part or trailing colon remains in its place.
    form->check_status();
    EXPECT_EQ(last().substr(0, last().find(' ')), "LD_LIBRARY_PATH=" + I() + ":" + parent + "/Libs");
}

TEST_F(MPIForm, ProcessCountIsClampedWhileTheTypedTextIsKept)
{
    // Pairs of typed and shown text. The range is 2 to 32: "1" rises to 2, "99" falls to 32, and
    // "x", which is no number, gives the lower end.
    const std::pair<const char*, const char*> cases[] = {{"1", "2"}, {"99", "32"}, {"x", "2"}};
    for (const auto& [typed, shown] : cases) {
        set(form->m_le_processes, typed);
        form->check_status();
        EXPECT_EQ(form->m_le_processes->text().toStdString(), shown);
        // The defaults hold what was typed, "99" for instance, though the field already shows
        // "32".
        EXPECT_EQ(QuandorAppData::singleton().defaults_get()->tree_get("mpi")->value_get("m_le_processes"), typed);
        // The blank after the number keeps "-np 2" from matching a longer count such as "-np 20".
        EXPECT_NE(last().find(std::string("-np ") + shown + " "), std::string::npos) << last();
    }
}

TEST_F(MPIForm, ExportLinesHostListsAndErrors)
{
    form->m_chk_ld_command_line->setChecked(false);
    form->check_status();
    // A reference to the form's member, so it shows the new script after each check_status().
    // Lines are counted from the end because the head isn't of interest here.
    const auto& s = form->m_script;
    ASSERT_GE(s.size(), 6u);
    EXPECT_EQ(s[s.size() - 6], "echo $LD_LIBRARY_PATH");
    EXPECT_EQ(s[s.size() - 5], "LD_LIBRARY_PATH=" + I());
    EXPECT_EQ(s[s.size() - 4], "export LD_LIBRARY_PATH");
    EXPECT_EQ(s[s.size() - 3], "echo $LD_LIBRARY_PATH");
    EXPECT_EQ(s[s.size() - 2], " ");
    EXPECT_EQ(last(), "mpirun -bind-to none -np 4 " + I() + "/ZVK_MPI");

    form->m_rad_hosts->setChecked(true);
    set(form->m_le_hosts, " a, b ,,c");
    form->check_status();
    // The list is split at commas, blanks are trimmed and the empty entry is dropped: " a, b ,,c"
    // becomes a,b,c. The process count is then the number of hosts, 3, and not the 4 in the field.
    EXPECT_EQ(last(), "mpirun -bind-to none -host a,b,c -np 3 " + I() + "/ZVK_MPI");
    EXPECT_EQ(s[s.size() - 2], "echo $LD_LIBRARY_PATH");
    form->m_chk_ld_command_line->setChecked(true);
    form->check_status();
    // Searching backwards from position 0 tests for a prefix; the date after it varies. With the
    // setting back on the command line, the export lines are gone from in between.
    EXPECT_EQ(s[s.size() - 3].rfind("# MPI executable modification date: ", 0), 0u); // then the " " of that block

    set(form->m_le_hosts, "a;b");
    form->check_status();
    // The error takes the place of the command, so a script with a bad host name has no mpirun
    // line at its end.
    EXPECT_EQ(last(), "# ERROR - bad host name a;b");

    fs::remove(install / "ZVK_MPI");
    form->check_status();
    // Without the worker the script stops at the error, leaving five lines in all.
    EXPECT_EQ(form->m_script, (std::vector<std::string>{"#!/bin/sh", " ", "#    NOTE - automatically generated by Quandor",
                                                        " ", "# ERROR - ZVK_MPI not found! "}));
}

TEST_F(MPIForm, PrepMpiWritesAnOwnerOnlyScriptThatRunsTheWorker)
{
    form->check_status();
    const QImage picture = showAndGrab(form.get(), "MPIOptions");
    expectDrawn(picture, form->m_list->geometry(), form->m_list->palette().color(QPalette::Base));

    RecordingStarter starter;
    form->prep_mpi();
    const fs::path script = dir / "run.sh";
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].program, "/bin/sh");
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{QString::fromStdString(script.string())});
    struct stat st {};
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    // The mask takes off the file type bits. 0700 lets the owner read, write and run the script
    // and gives others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(lines(script), form->m_script);

    // A recording mpirun first on PATH receives the words one by one.
    fs::create_directories(dir / "bin");
    writeRecordingMpirun(dir / "bin" / "mpirun", dir / "args.txt");
    int status = -1;
    // The test's folder comes first on PATH, so the plain name mpirun in the script finds the
    // recording one even where a real one is installed.
    runProgram({"/usr/bin/env", "PATH=" + (dir / "bin").string() + ":/usr/bin:/bin", "/bin/sh", script.string()},
               &status);
    EXPECT_EQ(status, 0);
    // The last entry is the library path: the assignment ahead of the command reached mpirun
    // through its environment and isn't among the arguments.
    EXPECT_EQ(lines(dir / "args.txt"),
              (std::vector<std::string>{"-bind-to", "none", "-np", "4", I() + "/ZVK_MPI", I()}));
}

TEST_F(MPIForm, OddCharactersArriveWholeAndRunNothing)
{
    const fs::path blank = dir / "my q";
    fs::create_directories(blank);
    // The form looks for ZVK_MPI in the chosen folder; without this copy the script would end in
    // the "not found" error.
    fs::copy_file(install / "ZVK_MPI", blank / "ZVK_MPI");
    set(form->m_fs_quandor_path->m_edit, blank.string());
    // Two of the option words would create this file if the shell interpreted them, so its absence
    // shows that they stayed text.
    const std::string marker = (dir / "ran").string();
    set(form->m_le_options, "-x A;touch$IFS" + marker + " -y $(touch " + marker + ") 'q");
    fs::create_directories(dir / "bin");
    writeRecordingMpirun(dir / "bin" / "mpirun", dir / "args.txt");
    RecordingStarter starter;
    form->prep_mpi();
    int status = -1;
    runProgram({"/usr/bin/env", "PATH=" + (dir / "bin").string() + ":/usr/bin:/bin", "/bin/sh",
                (dir / "run.sh").string()},
               &status);
    EXPECT_EQ(status, 0);
    // Options are split at blanks and nowhere else. "$(touch" and the path with its closing
    // bracket are therefore two separate words, while the folder "my q" stays whole.
    EXPECT_EQ(lines(dir / "args.txt"),
              (std::vector<std::string>{"-x", "A;touch$IFS" + marker, "-y", "$(touch", marker + ")", "'q", "-np", "4",
                                        blank.string() + "/ZVK_MPI", blank.string()}));
    EXPECT_FALSE(fs::exists(marker));

    set(form->m_le_options, "-x\nreboot");
    form->check_status();
    // A line break in the options would otherwise begin a second line of the script. The message
    // names the field by its label.
    EXPECT_EQ(last(), "# ERROR - control character in Command line options");
}

TEST_F(MPIForm, AFailedStartIsReported)
{
    // With false the recorder makes the start fail, which brings up the message box that the
    // driver answers.
    RecordingStarter starter(false);
    ModalDriver driver;
    driver.press("Cannot start program", "OK");
    testing::internal::CaptureStdout();
    form->prep_mpi();
    const std::string out = testing::internal::GetCapturedStdout();
    driver.finish();
    EXPECT_NE(out.find("MPIJobPrepWidget::prep_mpi() cannot start program /bin/sh"), std::string::npos) << out;
}

// Runs the written script with a real mpirun, once for each set of options. The worker script
// reports the rank and library path it was given.
TEST_F(MPIForm, DebianMpirunStartsTwoWorkers)
{
    if (!fs::exists("/usr/bin/mpirun"))
        GTEST_SKIP() << "OpenMPI's mpirun is not installed";
    for (const std::string& options : {std::string("--oversubscribe -bind-to none"),
                                      std::string("--mca btl_tcp_if_exclude virbr0 -bind-to none")}) {
        // The workers append, so lines left from the first round would make four instead of two.
        fs::remove(dir / "ranks.txt");
        set(form->m_le_options, options + (geteuid() == 0 ? " --allow-run-as-root --oversubscribe" : ""));
        set(form->m_le_processes, "2");
        // Keeps prep_mpi() from running the script itself; the call below is then its one run.
        RecordingStarter starter;
        form->prep_mpi();
        int status = -1;
        const std::string out = runProgram({"/bin/sh", (dir / "run.sh").string()}, &status);
        EXPECT_EQ(status, 0) << out;
        auto ranks = lines(dir / "ranks.txt");
        // Two processes finish in no fixed order, so their lines are sorted before they are
        // compared.
        std::sort(ranks.begin(), ranks.end());
        EXPECT_EQ(ranks, (std::vector<std::string>{"0 " + I(), "1 " + I()})) << options;
    }
}

// Passing true makes the form show the job saved in zvk_mpi.data. QLabel may treat text with tags
// as rich text, so the model name has to arrive escaped to be seen as typed.
TEST_F(MPIForm, TheCurrentJobIsShownAsText)
{
    auto job = DataStore::instance();
    job->value_put("ProcessMPI", "ProcessMPI_VNS");
    job->value_put("ModelName_VNS", "<b>v1</b>");
    const std::string file = QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data";
    QuandorFileSystem::singleton().dataStore_save(file, job);
    MPIJobPrepWidget shown(true);
    QStringList texts;
    for (QLabel* label : shown.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts.filter("ProcessMPI_VNS").size(), 1);
    EXPECT_EQ(texts.filter("Unused").size(), 1);
    EXPECT_EQ(texts.filter("&lt;b&gt;v1&lt;/b&gt;").size(), 1) << texts.join('|').toStdString();
    EXPECT_EQ(texts.filter("Model name").size(), 1);
    // With the file gone, a form built the same way has fewer labels. Removing it also keeps later
    // tests from finding this job.
    fs::remove(file);
    MPIJobPrepWidget plain(true);
    EXPECT_TRUE(plain.findChildren<QLabel*>().size() < shown.findChildren<QLabel*>().size());
}

// The longest stall is printed for the reader and has no limit here. What can fail is the last
// line: the test never calls check_status() itself, so "-np 5" proves that typing and Return
// rebuild the script.
TEST_F(MPIForm, RebuildingOnKeystrokesKeepsTheInterfaceResponsive)
{
    form->show();
    StallMeter meter;
    const qint64 stall = meter.measure([&] {
        for (const char* text : {"2", "3", "4", "5"}) {
            form->m_le_processes->clear();
            QTest::keyClicks(form->m_le_processes, text);
            QTest::keyClick(form->m_le_processes, Qt::Key_Return);
        }
    });
    std::cout << "MPIJobPrepWidget rebuild on keystrokes: longest stall " << stall << " ms" << std::endl;
    EXPECT_NE(last().find("-np 5 "), std::string::npos);
}
