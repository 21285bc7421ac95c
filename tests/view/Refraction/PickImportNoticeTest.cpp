// The project window's text pick import as a user meets its boxes: the notice that the import
// runs in batch comes first, and when the job's result comes the result box stands alone, with
// no notice left behind it, whether or not the user answered the notice first.

#include "ProjectWindowFixture.h"

#include "Project/IPC_Controller.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Base/DataStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The finished event of a pick import of the merge, as the job runner sends it.
std::shared_ptr<DataStore> importFinished(const std::string& merge)
{
    auto ds = DataStore::instance();
    ds->value_put("Merge_Name", merge);
    ds->value_put("Status", "Finished");
    ds->value_put("ClassName", "PickImport_XYP_Job");
    ds->value_put("Result", "Success");
    ds->list_put("Comments", {"Lines read: 2", "Picks written: 2 into \"Pick_User\"", "Lines unmatched: 0",
                              "Lines unreadable: 0", "Traces no line matched: 0 (their picks kept)"});
    return ds;
}

// The running notices shown anywhere in the program.
int noticesShown()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            n += box->isVisible() && box->text() == "Pick import running in batch" ? 1 : 0;
    return n;
}

} // namespace

TEST(PickImportNotice, TheRunningNoticeComesFirstAndNeverStandsBehindTheResult)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    const std::string picks = p.f.root + "/picks.txt";
    std::ofstream(picks) << "0,0,25,0,100\n";
    RecordingStarter starter;
    const std::string merge = p.f.merge()->name();

    for (const bool answeredFirst : {false, true}) {
        SCOPED_TRACE(answeredFirst ? "the user answers the notice, then the result comes"
                                   : "the result comes while the notice is open");
        std::vector<std::string> seen;
        QPointer<QWidget> notice;
        ModalDriver driver;
        driver.press("ASCII import", "OK", [&](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(picks));
        });
        driver.expect("Pick import running in batch", [&](QWidget* box) {
            seen.push_back("notice");
            notice = box;
            if (!answeredFirst) {
                const QImage image = showAndGrab(box, "PickImportRunning");
                expectDrawn(image, image.rect(), image.pixelColor(1, 1));
            } else {
                ModalDriver::clickButton(box, "OK");
            }
        });
        const size_t started = starter.starts().size();
        capture([&] { menuEntry(subMenu(w.m_menuPicks, "Import picks"), "(sx, sy, rx, ry, p ) file")->trigger(); });
        // The job started and the notice is up before any result can come.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 5000));
        EXPECT_EQ(starter.starts().size(), started + 1);
        EXPECT_EQ(noticesShown(), answeredFirst ? 0 : 1);

        int noticesBehind = -1;
        driver.press("Pick import finished", "OK", [&](QWidget* box) {
            seen.push_back("result");
            noticesBehind = noticesShown();
            const QImage image = showAndGrab(box, answeredFirst ? "PickImportFinishedAfterAnswer" : "PickImportFinished");
            expectDrawn(image, image.rect(), image.pixelColor(1, 1));
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Picks written: 2 into \"Pick_User\""));
        });
        capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(importFinished(merge)); });
        driver.finish();
        EXPECT_EQ(seen, (std::vector<std::string>{"notice", "result"}));
        EXPECT_EQ(noticesBehind, 0);
        EXPECT_EQ(noticesShown(), 0);
        // Closed boxes are deleted once the loop turns: none is left to come back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice.isNull(); }, 5000));
    }
}
