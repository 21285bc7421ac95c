// The synthetic-survey dialogs: the job each accepted dialog saves and starts, the remembered
// output folder, and Cancel leaving everything as it was.

#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Drives the 2-D and 3-D synthetic-survey dialogs through their buttons and checks what is left
// behind: the job in the execution file, the program start noted by the starter, and the folder in
// the defaults file. SetUp puts the temporary folder into the saved defaults and removes any old
// job before each test, so a job read later was written by that test. The dialogs are modal, so
// every answer is queued on a ModalDriver before the dialog is opened.
class Synthetic : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv(QuandorAppData::ExecutionDataVariable);
        QuandorAppData::singleton().defaults_get()->value_put("synthetics_dir", folder.str());
        QuandorAppData::singleton().defaults_save();
        std::filesystem::remove(executionFile());
    }
    std::string executionFile() const { return QuandorAppData::singleton().m_quandorPath + "/execution.data"; }
    std::string defaultsFile() const { return QuandorAppData::singleton().m_home + "/quandor_defaults.ds"; }
    std::shared_ptr<DataStore> job() { return QuandorFileSystem::singleton().dataStore_read(executionFile()); }

    TempDir folder;
    RecordingStarter starter;
};

QStringList labelTexts(QWidget* dialog)
{
    // findChildren also searches nested widgets, so labels inside group boxes or other containers
    // are included.
    QStringList out;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        out << label->text();
    return out;
}

} // namespace

TEST_F(Synthetic, The3DDialogAcceptedUnchangedStartsItsJob)
{
    // Filled inside the callback, as the dialog can be examined only while it is open, and checked
    // after it has closed.
    QStringList labels;
    int editPoints = 0;
    ModalDriver driver;
    driver.press("Generate synthetic picks", "OK", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Generate synthetic picks");
        const QImage picture = showAndGrab(dialog, "Synthetic3D");
        expectDrawn(picture, QRect(0, 0, picture.width(), picture.height() / 2),
                    dialog->palette().color(QPalette::Window));
        labels = labelTexts(dialog);
        // Widgets are looked up by object name. The same names are the keys in the job store, so
        // renaming a widget changes the saved job as well.
        editPoints = dialog->findChild<QLineEdit*>("leName")->font().pointSize();
    });
    Tools_Qt::create_synthetic_3D();
    driver.finish();
    // filter() matches substrings, so a size of 1 means that exactly one label contains the text.
    EXPECT_EQ(labels.filter("Survey dimemsions").size(), 1);
    EXPECT_EQ(labels.filter("Acquistion geometry").size(), 1);
    EXPECT_EQ(labels.filter("NOTE - bin size is 25m").size(), 1);
    // The 3-D dialog shows its fields one point smaller than the application font; the 2-D dialog
    // keeps the full size.
    EXPECT_EQ(editPoints, QApplication::font().pointSize() - 1);

    // Must stop the test when nothing was started, since the next lines read element 0.
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].program, QCoreApplication::applicationDirPath() + "/Quandor_SingleCPU");
    EXPECT_TRUE(starter.starts()[0].arguments.isEmpty());
    auto store = job();
    EXPECT_EQ(store->value_get("ClassName"), "SyntheticExport");
    EXPECT_EQ(store->value_get("leName"), "H7_W10");
    // The fallback is true, so a missing key fails here just as a ticked box would.
    EXPECT_FALSE(store->value_getBool("chkGLI", true));
    EXPECT_FALSE(store->value_getBool("chkSegy", true));
    EXPECT_EQ(store->value_get("fs"), folder.str());
    // Values are compared as text, exactly as the fields show them.
    const std::pair<const char*, const char*> defaults[] = {
        {"leChunks", "3"}, {"leDigi", "4"}, {"leWidth", "10000"}, {"leHeight", "7000"}, {"leNoise", "0.25"},
        {"leLineSpacing", "6"}, {"leActiveLines", "12"}, {"leActiveChannelsPerLine", "160"},
        {"leSurfaceElev", "1500"}, {"leSurfaceSineAmp", "30"}, {"leSurfaceSineLength", "1000"},
        {"leSurfaceSineAzimuth", "45"}, {"leSurfaceElevChange", "0"}, {"leV0", "1000"}, {"leZ1", "1400"},
        {"leV1", "1800"}, {"leZ2", "800"}, {"leV2", "2500"}, {"leZ3", "-2000"}, {"leV3", "2600"}};
    for (const auto& [key, text] : defaults)
        EXPECT_EQ(store->value_get(key), text) << key;
    // leCountGLI is a key of the 2-D job and must not turn up in the 3-D one.
    EXPECT_FALSE(store->value_exists("leCountGLI"));
    EXPECT_FALSE(store->value_exists("leLineLength"));
    // Read back from the file, which shows that the folder was saved and not only changed in
    // memory.
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(defaultsFile())->value_get("synthetics_dir"), folder.str());
}

TEST_F(Synthetic, The2DDialogKeepsItsFontAndNamesItsOwnKeys)
{
    int editPoints = 0;
    ModalDriver driver;
    driver.press("Generate synthetic picks", "OK", [&](QWidget* dialog) {
        showAndGrab(dialog, "Synthetic2D");
        editPoints = dialog->findChild<QLineEdit*>("leName")->font().pointSize();
        EXPECT_EQ(labelTexts(dialog).filter("NOTE - bin size is 25m").size(), 1);
        // Changed while the dialog is open, before OK is pressed, so the accepted dialog carries
        // this folder.
        dialog->findChild<QLineEdit*>("fs")->setText("/chosen/in/2d");
    });
    Tools_Qt::create_synthetic_2D();
    driver.finish();
    EXPECT_EQ(editPoints, QApplication::font().pointSize());
    auto store = job();
    EXPECT_EQ(store->value_get("ClassName"), "SyntheticExport_2D");
    EXPECT_EQ(store->value_get("leName"), "GLI3D_Synthetic");
    // Keys that the 3-D job does store, here required to be absent.
    EXPECT_FALSE(store->value_exists("leChunks"));
    EXPECT_FALSE(store->value_exists("leDigi"));
    EXPECT_EQ(store->value_get("leCountGLI"), "20");
    EXPECT_FALSE(store->value_getBool("chk_orthogonal", true));

    // The folder chosen here is offered by the 3-D dialog next time.
    QString offered;
    // Cancel is enough, because the offered folder is already in the field when the dialog opens.
    driver.press("Generate synthetic picks", "Cancel",
                 [&](QWidget* dialog) { offered = dialog->findChild<QLineEdit*>("fs")->text(); });
    Tools_Qt::create_synthetic_3D();
    driver.finish();
    EXPECT_EQ(offered, "/chosen/in/2d");
}

TEST_F(Synthetic, CancelChangesNothing)
{
    // SetUp removed the execution file, so an empty job is written first to give the comparison
    // below a real file.
    QuandorAppData::singleton().executionData_Save(DataStore::instance());
    const std::string execution = readFile(executionFile());
    const std::string defaults = readFile(defaultsFile());
    ModalDriver driver;
    // Both dialogs have the same title, so two answers are queued, one for each call below.
    for (int i = 0; i < 2; ++i)
        driver.press("Generate synthetic picks", "Cancel");
    Tools_Qt::create_synthetic_3D();
    Tools_Qt::create_synthetic_2D();
    driver.finish();
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_EQ(readFile(executionFile()), execution);
    EXPECT_EQ(readFile(defaultsFile()), defaults);
}
