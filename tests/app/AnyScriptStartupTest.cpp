// The program's start without a launch code, in a child process whose data root (QUANDOR_HOME)
// lies in a folder of one name of the table: the project window opens and lists the merges of
// that root, the merge of that name as itself.

#include "AnyScriptNames.h"
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

class StartupAnyScriptNames : public ::testing::TestWithParam<AnyScriptName> {};

void writeMerge(const std::string& root, const std::string& name)
{
    fs::create_directories(fs::path(root) / "Merges" / name);
    auto description = DataStore::instance();
    description->value_put(WG::DatasetMethod, "DatasetMethod_PDS");
    description->value_putInt64(WG::ShotCount, 3);
    QuandorFileSystem::singleton().dataStore_save(root + "/Merges/" + name + "/Description.file", description);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Table, StartupAnyScriptNames, ::testing::ValuesIn(anyScriptNames()), AnyScriptLabel());

TEST_P(StartupAnyScriptNames, TheProjectWindowOpensAndListsTheMergesOfThatRoot)
{
    const AnyScriptName& name = GetParam();
    TempDir home;
    TempDir dir;
    const std::string root = (dir / name.bytes / "QuandorData").string();
    fs::create_directories(root);
    writeMerge(root, name.bytes);
    writeMerge(root, "keep");
    // The child's environment is written in this process's encoding, which Qt keeps UTF-8.
    ASSERT_EQ(QString::fromUtf8(root.c_str()).toLocal8Bit().toStdString(), root);

    QProcess child;
    child.setProcessEnvironment(childEnvironment(home.str(), root, freeLoopbackPort()));
    QProcessEnvironment env = child.processEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    const QString picture = QString::fromStdString((outputFolder() / (std::string("startup_") + name.label + ".png")).string());
    QFile::remove(picture);
    child.start(QUANDOR_STARTUP_PROBE, {"--project-window", picture});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the project window did not close";
    const std::string out = child.readAllStandardOutput().toStdString();
    const std::string err = child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(child.exitCode(), 0) << err;

    // Each row: merge name | data root | ...
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("merge row: ", 0) != 0)
            continue;
        const std::string cells = line.substr(11);
        const size_t bar = cells.find('|');
        const size_t next = cells.find('|', bar + 1);
        rows.push_back({cells.substr(0, bar), cells.substr(bar + 1, next - bar - 1)});
    }
    std::sort(rows.begin(), rows.end());
    auto expected = std::vector<std::pair<std::string, std::string>>{{"keep", root}, {name.bytes, root}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected) << out;

    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << out;
    // The program's 1100 x 700, fitted inside the screen's available area (less the frame).
    const QSize fitted = QSize(1100, 700).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size());
    EXPECT_LE(image.width(), fitted.width());
    EXPECT_LE(image.height(), fitted.height());
    EXPECT_GE(image.width(), fitted.width() - 16);
    EXPECT_GE(image.height(), fitted.height() - 40);
    expectDrawn(image, image.rect(), image.pixelColor(0, 0));
}
