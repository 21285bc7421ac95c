// What an AANS import says is what the model's folder holds: a save that fails past its switch
// leaves the import in the folder, so the window says the import is saved and its model takes it;
// and the import's progress never counts more columns than its total.

#include "AansContents.h"
#include "AansWorkbench.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WorkerRun.h"

#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

TEST(AansImportOutcome, ASaveThatFailsPastItsSwitchSaysTheImportIsSavedAndTheWindowTakesIt)
{
    // The model's history file stands as a folder that holds a file: the set's switch goes
    // through, and its move of the history after it fails. The folder then holds the import,
    // and its next opening (the folder put right) puts the rest in place.
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_ModelWidget* window = o.window;
    const auto model = window->model();
    ASSERT_GT(std::fabs(middleSlowness(*model, 20) - 0.25f), 1e-2f);
    const std::string file = o.w.f.root + "/points.csv";
    writeLatticePoints(file, 300, 200);
    const std::string history = o.w.modelPath() + "/History.txt";
    ASSERT_TRUE(std::filesystem::exists(history));
    std::filesystem::remove(history);
    std::filesystem::create_directories(history + "/in the way");

    QString said;
    ModalDriver driver;
    answerTextImport(driver, file);
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) { said = ModalDriver::titleOrText(d); });
    AANS_AnalysisWidget* bar = window->m_analysisWidget;
    capture([&] {
        bar->menu_Import_Vel_ASCII();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->importing(); }, 60000));
    });
    driver.finish();
    EXPECT_TRUE(said.contains("into model Area1.")) << said.toStdString();
    EXPECT_TRUE(said.contains("The import is saved, but not all of its files are in place yet")) << said.toStdString();
    EXPECT_TRUE(said.contains("the model's next opening puts them in place")) << said.toStdString();
    EXPECT_FALSE(said.contains("as it was before")) << said.toStdString();
    // The window's model took the import: a later save from it keeps it.
    EXPECT_EQ(window->model(), model);
    EXPECT_NEAR(middleSlowness(*model, 20), 0.25f, 1e-3f);
    ASSERT_FALSE(model->m_history.empty());
    EXPECT_NE(model->m_history.back().find("Importing information from ASCII"), std::string::npos);
    // Not what the folder was read as: the next window reads it again.
    EXPECT_TRUE(model->m_folderStamp.empty());

    // The folder put right: its next opening finishes the set and reads what the window holds.
    std::filesystem::remove_all(history);
    std::shared_ptr<AANS_Model> reread;
    capture([&] { reread = o.w.read(); });
    EXPECT_NEAR(middleSlowness(*reread, 20), 0.25f, 1e-3f);
    EXPECT_EQ(reread->m_history, model->m_history);
    EXPECT_TRUE(aansContents(*reread).at("3D Slowness") == aansContents(*model).at("3D Slowness"));
    EXPECT_FALSE(std::filesystem::exists(o.w.modelPath() + "/.ModelSave.committed"));
}

TEST(AansImportOutcome, TheProgressNeverCountsPastItsTotal)
{
    // The bar looked at in every turn of the event loop while the columns are interpolated.
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_AnalysisWidget* bar = o.window->m_analysisWidget;
    const std::string file = o.w.f.root + "/points.csv";
    writeLatticePoints(file, 100, 100);
    const QRegularExpression counted("^Interpolating (\\d+) of (\\d+) columns$");
    int looks = 0, counts = 0;
    int64_t past = 0, lastTotal = 0, lastDone = 0;
    QStringList wrong;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (bar->m_progress->isHidden())
            return;
        ++looks;
        const QString text = bar->m_progress->text();
        const auto m = counted.match(text);
        if (!m.hasMatch()) {
            if (text != "Interpolating columns" && text != "Reading points" && !text.isEmpty())
                wrong << text;
            return;
        }
        ++counts;
        const int64_t done = m.captured(1).toLongLong(), total = m.captured(2).toLongLong();
        past = std::max(past, done - total);
        if (done > total)
            wrong << text;
        // One count: the same total throughout, and its columns done never fewer than before.
        if (lastTotal != 0 && (total != lastTotal || done < lastDone))
            wrong << text;
        lastTotal = total;
        lastDone = done;
    });
    poll.start(0);
    ModalDriver driver;
    answerTextImport(driver, file);
    driver.press("into model Area1.", "OK");
    capture([&] {
        bar->menu_Import_Vel_ASCII();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->importing(); }, 120000));
    });
    poll.stop();
    driver.finish();
    std::cout << looks << " looks at the bar, " << counts << " counts, most columns past the total " << past << std::endl;
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(" | ").toStdString();
    EXPECT_EQ(past, 0);
    EXPECT_GT(looks, 0);
}
