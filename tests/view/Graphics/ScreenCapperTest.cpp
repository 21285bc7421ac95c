// Screen captures: the clipboard, the numbered automatic files and the dialog.

#include "ViewTest.h"
#include "Capture.h"

#include "Graphics/ScreenCapper.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A shown 120 × 40 label to capture, a folder for the files and a fixed date. setToday() is called
// on the class, not on one capper, so the destructor puts the null date back; otherwise 5 March
// 2024 would carry over into later tests.
struct Target {
    QLabel label{"capture me"};
    fs::path folder = fs::path(getenv("HOME")) / "caps";
    Target()
    {
        label.resize(120, 40);
        label.show();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and can't be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&label));
        fs::create_directories(folder);
        ScreenCapper::setToday(QDate(2024, 3, 5));
    }
    ~Target() { ScreenCapper::setToday(QDate()); }
};

} // namespace

TEST(ScreenCapper, AutomaticCapturesAreNumbered)
{
    Target t;
    ScreenCapper capper(&t.label);
    capper.OutputDirectory = t.folder.string();
    capper.ImageName = "Pic";
    for (int i = 0; i < 3; ++i)
        capper.screenshot_justclip();
    for (int n = 1; n <= 3; ++n) {
        // The date gives 24_03_05 and the count starts at 1, so the three calls must leave V1, V2
        // and V3.
        const fs::path file = t.folder / ("Pic_24_03_05_V" + std::to_string(n) + ".png");
        ASSERT_TRUE(fs::exists(file)) << file;
        QImage image(QString::fromStdString(file.string()));
        EXPECT_EQ(image.size(), t.label.size());
    }
    EXPECT_EQ(QApplication::clipboard()->pixmap().size(), t.label.size());

    // Without the date the stem changes, so numbering starts again at V1 although three dated
    // files lie in the folder.
    capper.m_AddDate = false;
    capper.screenshot_justclip();
    capper.screenshot_justclip();
    EXPECT_TRUE(fs::exists(t.folder / "Pic_V1.png"));
    EXPECT_TRUE(fs::exists(t.folder / "Pic_V2.png"));
}

TEST(ScreenCapper, ShortFolderOrNameSavesNothing)
{
    Target t;
    ScreenCapper capper(&t.label);
    // One condition fails at a time: first a two-character folder with a good name, then a good
    // folder with a one-character name.
    capper.OutputDirectory = "/t";
    capper.ImageName = "Pic";
    capper.screenshot_justclip();
    capper.OutputDirectory = t.folder.string();
    capper.ImageName = "Q";
    capper.screenshot_justclip();
    // This needs a folder with no files left from other tests.
    EXPECT_TRUE(fs::is_empty(t.folder));
    EXPECT_FALSE(QApplication::clipboard()->pixmap().isNull());
}

TEST(ScreenCapper, CancelledDialogStillSavesAutomatically)
{
    Target t;
    ScreenCapper capper(&t.label);
    capper.OutputDirectory = t.folder.string();
    capper.ImageName = "Pic";
    {
        ModalDriver driver;
        // The answer is set up before screenshot(), since the modal dialog holds that call until
        // it is closed.
        driver.press("Save file name", "Cancel");
        capper.screenshot();
        driver.finish();
    }
    EXPECT_TRUE(fs::exists(t.folder / "Pic_24_03_05_V1.png"));

    const fs::path chosen = t.folder / "chosen.png";
    {
        ModalDriver driver;
        driver.press("Save file name", "Save", [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // A failure here leaves the lambda only; the test itself goes on.
            ASSERT_TRUE(dialog);
            dialog->selectFile(QString::fromStdString(chosen.string()));
        });
        capper.screenshot();
        driver.finish();
    }
    EXPECT_TRUE(fs::exists(chosen));
    // The dialog's file comes on top of the automatic one, whose number goes on from V1.
    EXPECT_TRUE(fs::exists(t.folder / "Pic_24_03_05_V2.png"));
}

TEST(ScreenCapper, AFailedWriteIsPrintedOnce)
{
    Target t;
    // A directory under the very name the first capture will use makes the write fail without
    // changing permissions.
    fs::create_directories(t.folder / "Pic_V1.png");
    ScreenCapper capper(&t.label);
    capper.OutputDirectory = t.folder.string();
    capper.ImageName = "Pic";
    capper.m_AddDate = false;
    const Captured c = capture([&] { capper.screenshot_justclip(); });
    const std::string name = (t.folder / "Pic_V1.png").string();
    EXPECT_TRUE(c.printed("ScreenCapper::tryToSave() could not write " + name));
    EXPECT_EQ(c.linesStartingWith("ScreenCapper::tryToSave() could not write"), 1);
    EXPECT_EQ(c.reports, 0);
}
