// Remembered file dialogs, folder helpers and string-list files. The first test needs a process
// whose settings hold no folder yet: each test runs in a process of its own under CTest, and it
// comes first when the whole executable runs.

#include "Capture.h"
#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Shared/Tools_Path.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

QString stored()
{
    return QSettings().value("CurrentPath", "<none>").toString();
}

// The temporary stream is closed at the end of the statement, so the text is in the file when
// touch returns. An existing file is overwritten, and a failure to open goes unreported.
void touch(const std::filesystem::path& file, const std::string& text = "x")
{
    std::ofstream(file) << text;
}

} // namespace

TEST(Tools_Path, NothingIsRememberedBeforeTheFirstChoice)
{
    // The remembered folder lives as long as the process: ctest runs each test alone, while a
    // run of the whole program may have chosen a file in an earlier test.
    if (QSettings().contains("CurrentPath"))
        GTEST_SKIP() << "an earlier test of this process chose a folder";
    Tools_Path* path = Tools_Path::instance();
    EXPECT_TRUE(path->rememberedPath().isEmpty());
    ModalDriver driver;
    // The answer is registered before the call, because the call blocks in its modal dialog until
    // something answers it.
    driver.expect("Open picks", cancel());
    EXPECT_EQ(path->getOpenFileName(nullptr, "Open picks", "*.csv"), "");
    driver.finish();
    // Asks for the key itself, so a cancel that wrote even an empty folder would fail here.
    EXPECT_FALSE(QSettings().contains("CurrentPath"));
    EXPECT_TRUE(path->rememberedPath().isEmpty());
}

TEST(Tools_Path, AChoiceIsRememberedAndACancelChangesNothing)
{
    TempDir dir;
    touch(dir / "picks.csv");
    const QString folder = QString::fromStdString(dir.str());
    Tools_Path* path = Tools_Path::instance();

    ModalDriver driver;
    // The dialog title picks the answer. The folder is captured by value, so the callback does not
    // depend on the lifetime of a local.
    driver.expect("Open picks", [folder](QWidget* dialog) {
        showAndGrab(dialog, "open-dialog");
        answerWith(folder + "/picks.csv", "Open")(dialog);
    });
    EXPECT_EQ(path->getOpenFileName(nullptr, "Open picks", "*.csv"), folder + "/picks.csv");
    // The file name is cut off: choosing picks.csv in the folder leaves the folder alone, both in
    // the object and in the settings.
    EXPECT_EQ(path->rememberedPath(), folder);
    EXPECT_EQ(stored(), folder);

    // Three answers are queued in the order of the three calls below, one for each kind of dialog.
    driver.expect("Save", cancel()).expect("Open many", cancel()).expect("Folder", cancel());
    EXPECT_EQ(path->getSaveFileName(nullptr, "Save", "csv"), "");
    EXPECT_TRUE(path->getOpenFileNames(nullptr, "Open many", "").isEmpty());
    EXPECT_EQ(path->getPath("Folder"), "");
    driver.finish();
    // A cancel that stored its empty result would show here, either in the object or in the
    // settings.
    EXPECT_EQ(path->rememberedPath(), folder);
    EXPECT_EQ(stored(), folder);
}

TEST(Tools_Path, AFileInTheRootFolderKeepsTheRememberedFolder)
{
    // This folder only has to differ from the root. It is chosen first so that there is something
    // to lose.
    TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    Tools_Path* path = Tools_Path::instance();
    ModalDriver driver;
    driver.expect("Folder", answerWith(folder, "Choose"));
    // For a folder dialog the chosen folder itself is remembered, not its parent.
    EXPECT_EQ(path->getPath("Folder"), folder);
    EXPECT_EQ(path->rememberedPath(), folder);

    // The last slash of this path is its first character, so the text before it is empty. That
    // empty text must not replace the remembered folder.
    driver.expect("Save in root", answerWith("/quandor-never-written", "Save"));
    EXPECT_EQ(path->getSaveFileName(nullptr, "Save in root", ""), "/quandor-never-written");
    driver.finish();
    EXPECT_EQ(path->rememberedPath(), folder);
    EXPECT_EQ(stored(), folder);
    // The save dialog gives back a name and creates no file. The empty suffix also left the name
    // as typed.
    EXPECT_FALSE(std::filesystem::exists("/quandor-never-written"));
}

TEST(Tools_Path, SeveralFilesRememberTheFirstOnesFolder)
{
    TempDir dir;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        touch(dir / name);
    const QString folder = QString::fromStdString(dir.str());
    ModalDriver driver;
    driver.expect("Open many", [folder](QWidget* dialog) {
        // The quoted names typed below carry no path, so the dialog must already stand in the
        // folder for them to be found.
        qobject_cast<QFileDialog*>(dialog)->setDirectory(folder);
        answerWith("\"a.txt\" \"b.txt\" \"c.txt\"", "Open")(dialog);
    });
    const QStringList chosen = Tools_Path::instance()->getOpenFileNames(nullptr, "Open many", "");
    driver.finish();
    // The result holds full paths in the order typed, although the user entered bare names.
    EXPECT_EQ(chosen, (QStringList{folder + "/a.txt", folder + "/b.txt", folder + "/c.txt"}));
    EXPECT_EQ(Tools_Path::instance()->rememberedPath(), folder);
}

TEST(Tools_Path, ASavedNameGetsItsSuffixAndTheFolderReachesTheNextProcessAtOnce)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    ModalDriver driver;
    driver.expect("Export", answerWith(folder + "/out", "Save"));
    // The typed name "out" has no suffix, so "csv" is appended and the caller receives out.csv.
    EXPECT_EQ(Tools_Path::instance()->getSaveFileName(nullptr, "Export", "csv"), folder + "/out.csv");
    driver.finish();

    // Needs XDG_CONFIG_HOME to be set, since QSettings places its file below that folder. Reading
    // the raw file shows that the value has reached the disk, which a QSettings in this process
    // could hide by answering from memory.
    const std::string conf = qgetenv("XDG_CONFIG_HOME").toStdString() + "/Ostrelka/Quandor.conf";
    EXPECT_NE(readFile(conf).find("CurrentPath=" + dir.str()), std::string::npos) << readFile(conf);
    // What a process started now reads when it makes its Tools_Path.
    EXPECT_EQ(QSettings(QString::fromStdString(conf), QSettings::IniFormat).value("CurrentPath").toString(), folder);

    // The next dialog opens there.
    driver.expect("Export again", [folder](QWidget* dialog) {
        // Checked inside the callback, because the folder a dialog opened in can only be seen
        // while it is open.
        EXPECT_EQ(qobject_cast<QFileDialog*>(dialog)->directory().absolutePath(), folder);
        ModalDriver::clickButton(dialog, "Cancel");
    });
    Tools_Path::instance()->getSaveFileName(nullptr, "Export again", "csv");
}

TEST(Tools_Path, FolderHelpers)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    // The entries are picked to trip the filters: a directory ending in a dot, a directory with a
    // matching suffix, hidden entries, and a suffix in capitals.
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_directory(dir / "name.");
    std::filesystem::create_directory(dir / "x.csv");
    std::filesystem::create_directory(dir / ".hidden");
    touch(dir / "a.csv");
    touch(dir / "B.CSV");
    touch(dir / "c.txt");
    touch(dir / ".d.csv");

    // An existing subfolder is returned as it is, and a missing one is created, provided that the
    // parent exists.
    EXPECT_EQ(Tools_Path::createSubPath(folder, "sub"), folder + "/sub");
    EXPECT_EQ(Tools_Path::createSubPath(folder, "new"), folder + "/new");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new"));
    QString missing;
    // With the parent absent the answer is the text "ERROR", not an empty string, and neither
    // level is created.
    const Captured c = capture([&] { missing = Tools_Path::createSubPath(folder + "/absent", "child"); });
    EXPECT_EQ(missing, "ERROR");
    EXPECT_TRUE(c.has("parentPath does not exist: " + dir.str() + "/absent"));
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));

    // The suffix matches in either case. The directory x.csv and the hidden .d.csv are left out,
    // and a.csv comes before B.CSV, which a plain byte order would reverse.
    EXPECT_EQ(Tools_Path::files(folder, "CSV"), (QStringList{"a.csv", "B.CSV"}));
    EXPECT_EQ(Tools_Path::files(folder, ""), (QStringList{"a.csv", "B.CSV", "c.txt"}));
    // Besides .hidden, the directory "name." is also left out of the list, though its name does
    // not start with a dot.
    EXPECT_EQ(Tools_Path::subdirectories(folder), (QStringList{"new", "sub", "x.csv"}));
    // The name is what follows the last slash, so a trailing slash gives an empty name and a path
    // without any slash comes back whole.
    EXPECT_EQ(Tools_Path::getNameFromFullPath("a/b/"), "");
    EXPECT_EQ(Tools_Path::getNameFromFullPath("a/b"), "b");
    EXPECT_EQ(Tools_Path::getNameFromFullPath("name"), "name");
    EXPECT_TRUE(Tools_Path::pathExists(folder));
    // The file a.csv exists, but the answer is true only for a folder.
    EXPECT_FALSE(Tools_Path::pathExists(folder + "/a.csv"));
    EXPECT_FALSE(Tools_Path::pathExists(""));
}

TEST(Tools_Path, StringListFiles)
{
    TempDir dir;
    const QString file = QString::fromStdString((dir / "list.txt").string());
    QStringList list{"a", "", "b"};
    Tools_Path::saveStringList(list, file);
    // The empty entry is dropped on writing, so three entries become two lines and the list read
    // back is shorter than the one saved.
    EXPECT_EQ(readFile((dir / "list.txt").string()), "a\nb\n");
    EXPECT_EQ(Tools_Path::readStringList(file), (QStringList{"a", "b"}));

    const QString missing = QString::fromStdString((dir / "missing.txt").string());
    EXPECT_TRUE(Tools_Path::readStringList(missing).isEmpty());
    // Reading a missing list has a side effect that callers may rely on: the file exists
    // afterwards, with no bytes in it.
    EXPECT_TRUE(std::filesystem::exists(dir / "missing.txt"));
    EXPECT_EQ(std::filesystem::file_size(dir / "missing.txt"), 0u);
}

TEST(Tools_Path, AListThatTheUserMayOnlyReadIsReadWhole)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to read as another user";
    // Root may open any file for writing, so only another user shows how the list is opened; that
    // user cannot enter the private folder, so the list lies in a folder of its own under /tmp.
    char pattern[] = "/tmp/quandor-list-XXXXXX";
    // mkdtemp writes the generated name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    // mkdtemp creates the folder for its owner alone; without this the other user could not reach
    // the list inside.
    chmod(pattern, 0755);
    const auto file = folder / "list.txt";
    touch(file, "first\nsecond\n");
    // Nobody but root can open the file for writing now, so a reader that asks for write access as
    // well would fail.
    chmod(file.c_str(), 0444);

    // Starts at a failing value, so a run that leaves the status unset cannot pass.
    int status = -1;
    const std::string out =
        runProgram({standinPath().toStdString(), "--as-user", "65534", "--read-list", file.string()}, &status);
    std::error_code ec;
    // Cleaned up before the checks and without throwing, because this folder has no TempDir to
    // remove it.
    std::filesystem::remove_all(folder, ec);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "entries 2\nfirst\nsecond\n");
}
