// The "running in batch" notices of the jobs the project window and its trend tab start, as a
// user meets their boxes: the pick import, the pick export and the trend window's pick kill each
// show their notice at once, before the job's result can come; when the result comes it stands
// alone, with no notice left behind it, whether the user answered the notice, closed it, or left
// it open meanwhile. Another job's result leaves the notice open, and a job that could not be
// started shows no notice that it runs.

#include "ProjectWindowFixture.h"

#include "Graphics/MouseClickUIH.h"
#include "Project/IPC_Controller.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendWidget.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Base/DataStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const char* const ImportNotice = "Pick import running in batch";
const char* const ExportNotice = "Pick export running in batch";
const char* const KillNotice = "Pick kill running in batch";

// The finished event of a job of the merge, as the job runner sends it.
std::shared_ptr<DataStore> finished(const std::string& merge, const std::string& className,
                                    const std::vector<std::string>& comments)
{
    auto ds = DataStore::instance();
    ds->value_put("Merge_Name", merge);
    ds->value_put("Status", "Finished");
    ds->value_put("ClassName", className);
    ds->value_put("Result", "Success");
    ds->list_put("Comments", comments);
    return ds;
}

// The visible message boxes of the program with that text (all three notices when null).
int noticesShown(const char* text = nullptr)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            const QString said = box->text();
            const bool notice = text ? said == text : (said == ImportNotice || said == ExportNotice || said == KillNotice);
            n += box->isVisible() && notice ? 1 : 0;
        }
    return n;
}

// Everything that is not a line edit of a combo box: the dialogs' file fields.
void setFileFields(QWidget* dialog, const std::string& path)
{
    for (auto* edit : dialog->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parentWidget()))
            edit->setText(QString::fromStdString(path));
}

// Every tab page on the way from the window to the widget made current, as a user clicks them.
void showTabsHolding(QWidget* widget)
{
    for (QWidget* w = widget; w && w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
            if (tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
}

// A batch job as the user starts it: the dialogs before it, the action, the notice it shows and
// the result box that its finished event brings.
struct Launch {
    const char* name;
    const char* picture; // the pictures' names start with it
    const char* notice;
    const char* className;
    const char* resultTitle;
    std::vector<std::string> comments; // the job's counts; the result box says the first
    std::function<void(ModalDriver&)> dialogs;
    std::function<void()> start;
};

// How the user meets the notice before the job's own result comes.
enum class Meets { LeavesItOpen, AnswersIt, ClosesIt };

// "LineA" in the project window with its moveout trend in a tab, the trend holding one location
// with a point, so that its "Kill bad picks" button works.
struct Window {
    ProjectWindowFixture p;
    std::unique_ptr<TabbedWindow> w;
    MoveoutTrendWidget* trend = nullptr;
    std::string merge;
    std::string picks;

    Window()
    {
        if (!p.ok())
            return;
        w = std::make_unique<TabbedWindow>(p.f.options(), false);
        merge = p.f.merge()->name();
        picks = p.f.root + "/picks.txt";
        std::ofstream(picks) << "0,0,25,0,100\n";
        {
            ModalDriver driver;
            answerPlacement(driver, InTab);
            capture([&] { w->add_trend(nullptr); });
            driver.finish();
        }
        trend = qobject_cast<MoveoutTrendWidget*>(w->m_tabsMain->currentWidget());
        if (!trend)
            return;
        w->resize(1400, 900);
        // The map selects among the points it drew: the window is shown first, as the user sees it.
        showAndGrab(w.get(), "Opened");
        capture([&] { trend->handleMapLeftClick(RefractionFixture::shotX(1) + 5, 15); });
        trend->m_mainClickUIH->m_WorldX = 300;
        trend->m_mainClickUIH->m_WorldY = 60;
        capture([&] { trend->handleLeftClick(trend->m_mainClickUIH.get()); });
    }
    bool ok() const { return w && trend && trend->m_killButton->isEnabled(); }

    std::vector<Launch> launches()
    {
        return {
            {"pick import", "PickImport", ImportNotice, "PickImport_XYP_Job", "Pick import finished",
             {"Picks written: 2 into \"Pick_User\"", "Lines read: 2", "Lines unmatched: 0", "Lines unreadable: 0"},
             [this](ModalDriver& d) {
                 d.press("ASCII import", "OK", [this](QWidget* dialog) { setFileFields(dialog, picks); });
             },
             [this] { menuEntry(subMenu(w->m_menuPicks, "Import picks"), "(sx, sy, rx, ry, p ) file")->trigger(); }},
            {"pick export", "PickExport", ExportNotice, "PickExport_XYP_Job", "Pick export finished",
             {"Picks written: 7 to " + p.f.root + "/export.txt"},
             [this](ModalDriver& d) {
                 d.press("ASCII export", "OK", [this](QWidget* dialog) { setFileFields(dialog, p.f.root + "/export.txt"); });
             },
             [this] { menuEntry(subMenu(w->m_menuPicks, "Export picks"), "(sx,sy,rx,ry,p) file")->trigger(); }},
            {"trend pick kill", "TrendPickKill", KillNotice, "TraceTableModJob", "Pick modification finished",
             {"Kill bad picks: 3 of 40 picks of Pick_User killed, farther than 100 ms from the moveout trend"},
             [](ModalDriver& d) { d.press("Kill bad picks", "OK"); },
             [this] {
                 showTabsHolding(trend->m_killButton);
                 EXPECT_TRUE(trend->m_killButton->isVisible());
                 QTest::mouseClick(trend->m_killButton, Qt::LeftButton);
             }},
        };
    }
};

} // namespace

TEST(RunningNotice, TheRunningNoticeComesFirstAndNeverStandsBehindTheResult)
{
    Window win;
    ASSERT_TRUE(win.ok()) << win.p.f.built.out;
    RecordingStarter starter;
    const std::vector<Launch> launches = win.launches();

    for (size_t i = 0; i < launches.size(); ++i) {
        const Launch& job = launches[i];
        // A job of another kind whose result comes while this notice is open.
        const Launch& other = launches[(i + 1) % launches.size()];
        const std::vector<std::tuple<Meets, std::string, const char*>> ways = {
            {Meets::LeavesItOpen, "Open", "left open"},
            {Meets::AnswersIt, "Answered", "answered"},
            {Meets::ClosesIt, "Closed", "closed"},
        };
        for (const auto& [meets, mode, said] : ways) {
            SCOPED_TRACE(std::string(job.name) + ": the notice " + said + " when the result comes");
            const auto resultComes = [&] {
                QTimer::singleShot(0, [&] {
                    emit IPC_Controller::singleton().ipc_jobupdate(finished(win.merge, job.className, job.comments));
                });
            };
            std::vector<std::string> seen;
            QPointer<QWidget> notice;
            int noticeWhileOther = -1, noticesBehind = -1;
            ModalDriver driver;
            job.dialogs(driver);
            driver.expect(job.notice, [&](QWidget* box) {
                seen.push_back("notice");
                notice = box;
                EXPECT_EQ(box->windowTitle(), " ");
                if (meets == Meets::LeavesItOpen) {
                    const QImage image = showAndGrab(box, std::string(job.picture) + "Notice");
                    expectDrawn(image, image.rect(), image.pixelColor(1, 1));
                    QTimer::singleShot(0, [&] {
                        emit IPC_Controller::singleton().ipc_jobupdate(
                            finished(win.merge, other.className, other.comments));
                    });
                    return;
                }
                if (meets == Meets::AnswersIt)
                    ModalDriver::clickButton(box, "OK");
                else
                    box->close();
                resultComes();
            });
            if (meets == Meets::LeavesItOpen)
                driver.press(other.resultTitle, "OK", [&](QWidget*) {
                    seen.push_back("other result");
                    noticeWhileOther = noticesShown(job.notice);
                    resultComes();
                });
            driver.expect(job.resultTitle, [&](QWidget* box) {
                seen.push_back("result");
                noticesBehind = noticesShown();
                const QImage image = showAndGrab(box, std::string(job.picture) + "ResultNotice" + mode);
                expectDrawn(image, image.rect(), image.pixelColor(1, 1));
                EXPECT_TRUE(ModalDriver::titleOrText(box).contains(QString::fromStdString(job.comments.front())));
                ModalDriver::clickButton(box, "OK");
            });
            const int steps = (meets == Meets::LeavesItOpen ? 4 : 3);
            const int before = driver.answered();
            const size_t started = starter.starts().size();
            capture(job.start);
            // The job started and its notice is up as the action returns: before any result can come.
            EXPECT_EQ(starter.starts().size(), started + 1);
            EXPECT_EQ(noticesShown(job.notice), 1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == before + steps; }, 10000));
            driver.finish();
            if (meets == Meets::LeavesItOpen) {
                EXPECT_EQ(seen, (std::vector<std::string>{"notice", "other result", "result"}));
                EXPECT_EQ(noticeWhileOther, 1);
            } else {
                EXPECT_EQ(seen, (std::vector<std::string>{"notice", "result"}));
            }
            EXPECT_EQ(noticesBehind, 0);
            EXPECT_EQ(noticesShown(), 0);
            // Closed boxes are deleted once the loop turns: none is left to come back.
            EXPECT_TRUE(QTest::qWaitFor([&] { return notice.isNull(); }, 5000));
        }
    }
}

TEST(RunningNotice, AJobThatCouldNotStartShowsNoNoticeThatItRuns)
{
    Window win;
    ASSERT_TRUE(win.ok()) << win.p.f.built.out;
    RecordingStarter starter(false);
    for (const Launch& job : win.launches()) {
        SCOPED_TRACE(job.name);
        ModalDriver driver;
        job.dialogs(driver);
        driver.expect("Cannot start program", [&job](QWidget* box) {
            const QImage image = showAndGrab(box, std::string(job.picture) + "CannotStart");
            expectDrawn(image, image.rect(), image.pixelColor(1, 1));
            ModalDriver::clickButton(box, "OK");
        });
        const size_t started = starter.starts().size();
        capture(job.start);
        driver.finish();
        EXPECT_EQ(starter.starts().size(), started + 1);
        EXPECT_EQ(noticesShown(), 0);
    }
}
