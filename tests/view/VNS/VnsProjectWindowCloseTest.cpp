// Closing the project window, which ends its program, while an import of one of its VNS windows
// runs: the user is asked what to do with the import. "Cancel" keeps the window and the import,
// which lands; "Close once it has ended" closes the window by itself once the import is saved
// whole, and the program's loop ends then, nothing of the import left half made in the model.

#include "VnsWorkbench.h"
#include "../TomoWindows.h"

#include "Refraction/ModelSaveSet.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Base/DataStore.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The project window of the workbench's merge with "Line1" opened in a tab, as its "VNS" tool
// opens it, and its text import of velocity 4000 everywhere started and held half-way.
struct ImportingProject {
    VnsWorkbench w;
    std::unique_ptr<TabbedWindow> project;
    VNSMapWidget* vns = nullptr;
    std::unique_ptr<ProgressHold> halfWay;
    ModalDriver driver;
    std::string error;

    ImportingProject()
    {
        if (!w.ok()) {
            error = "no workbench: " + w.f.built.out;
            return;
        }
        auto options = DataStore::instance();
        options->value_put("Merge_Name", w.f.merge->name());
        options->value_put("QuandorPath", w.f.root);
        capture([&] { project = std::make_unique<TabbedWindow>(options, false); });
        project->resize(1400, 900);
        project->show();
        driver.expect("", [](QWidget* d) {
            for (QRadioButton* r : d->findChildren<QRadioButton*>())
                if (r->text() == "Open display in tab")
                    r->setChecked(true);
            ModalDriver::clickButton(d, "OK");
        });
        auto model = DataStore::instance();
        model->value_put("ModelName_VNS", "Line1");
        capture([&] {
            project->add_vns(model);
            vns = project->findChild<VNSMapWidget*>();
            const bool opened = QTest::qWaitFor([&] { return vns && vns->model(); }, 60000);
            (void)opened; // told below
        });
        driver.finish();
        if (!vns || !vns->model()) {
            error = "the VNS window did not open";
            return;
        }
        const std::string file = w.f.root + "/points.csv";
        writeConstantPoints(file);
        halfWay = std::make_unique<ProgressHold>();
        answerImport(driver, file);
        capture([&] {
            vns->m_analysisWidget->menu_Import_ASCII();
            const bool held = QTest::qWaitFor([&] { return halfWay->held() > 0; }, 60000);
            (void)held; // told below
        });
        if (halfWay->held() == 0)
            error = "the import did not start";
    }

    // Whether the model's folder holds the import (velocity 4000 at every covered node) whole,
    // with no staging folder of a save left in it.
    std::string folderSays() const
    {
        const std::string folder = w.modelPath();
        int staging = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            staging += entry.path().filename().string().rfind(ModelSaveSet::StagingPrefix, 0) == 0 ||
                       entry.path().filename() == ModelSaveSet::CommittedName;
        std::shared_ptr<TomoVNS> read;
        capture([&] { read = w.read(); });
        const bool imported = read && everywhere(*read, 0.25f, 1e-4f);
        return std::string("import saved: ") + (imported ? "yes" : "no") + ", staging left: " + std::to_string(staging);
    }
};

const char* const Asked = "A work is still running\nThe ASCII import of Line1 is still running.\nClosing the project "
                          "window now ends the program, and what is still running is lost.";

} // namespace

TEST(VnsProjectWindowClose, ClosingDuringAnImportAsksAndCancelKeepsTheWindowAndTheImport)
{
    ImportingProject p;
    ASSERT_TRUE(p.error.empty()) << p.error;
    QString asked;
    p.driver.press("A work is still running", "Cancel", [&](QWidget* box) {
        asked = ModalDriver::titleOrText(box);
        showAndGrab(box, "TheCloseQuestion");
    });
    // Closed from within a loop, as the program's: a close that ends the program ends this loop
    // (rather than the test's process) and is seen.
    bool closed = true;
    QEventLoop program;
    QTimer::singleShot(0, [&] {
        closed = p.project->close();
        program.quit();
    });
    capture([&] { program.exec(); });
    EXPECT_FALSE(closed) << "the window closed, and its program ended";
    EXPECT_EQ(asked.toStdString(), Asked);
    EXPECT_TRUE(p.project->isVisible());
    EXPECT_TRUE(p.vns->m_analysisWidget->working()) << "the import went with the close";
    p.driver.press("into model Line1.", "OK");
    capture([&] {
        p.halfWay->open();
        EXPECT_TRUE(waitForEdit(p.vns->m_analysisWidget));
    });
    p.driver.finish();
    EXPECT_EQ(p.folderSays(), "import saved: yes, staging left: 0");
    EXPECT_TRUE(p.project->isVisible()) << "the window closed by itself after a cancelled close";
}

TEST(VnsProjectWindowCloseDeathTest, ClosingOnceTheImportHasEndedEndsTheProgramWithTheImportSavedWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child plays the program: its loop runs until the project window's close ends it, and
    // it says what the model's folder held when the import ended, and then what it held when the
    // loop ended.
    EXPECT_EXIT(
        {
            ImportingProject p;
            if (!p.error.empty()) {
                std::fprintf(stderr, "%s\n", p.error.c_str());
                std::_Exit(2);
            }
            QImage waiting;
            p.driver.press("A work is still running", "Close once it has ended");
            p.driver.press("into model Line1.", "OK");
            QEventLoop program;
            QTimer::singleShot(0, [&] {
                if (p.project->close()) {
                    std::fprintf(stderr, "closed at once\n");
                    std::_Exit(3);
                }
                // Still open, saying that it closes later.
                std::fprintf(stderr, "window: %s; status: %s\n", p.project->isVisible() ? "open" : "closed",
                             p.project->statusBar()->currentMessage().toStdString().c_str());
                // Drawn once the status bar, new to the window, has its place at the window's foot.
                const QStatusBar* bar = p.project->statusBar();
                const bool placed = QTest::qWaitFor(
                    [&] { return bar->isVisible() && bar->geometry().bottom() == p.project->height() - 1; }, 20000);
                waiting = showAndGrab(p.project.get(), "ClosesOnceTheImportHasEnded");
                const QRect said(bar->mapTo(p.project.get(), QPoint(0, 0)), bar->size());
                std::fprintf(stderr, "status drawn: %s\n", placed && countDark(waiting, said) > 0 ? "yes" : "no");
                p.halfWay->open();
            });
            const int status = program.exec();
            std::fprintf(stderr, "loop ended with %d, %s\n", status, p.folderSays().c_str());
            std::fflush(nullptr);
            std::_Exit(waiting.isNull() ? 4 : 0);
        },
        testing::ExitedWithCode(0),
        "window: open; status: The window closes once the ASCII import of Line1 has ended.\n"
        "(.|\n)*status drawn: yes\n(.|\n)*loop ended with 0, import saved: yes, staging left: 0\n");
}
