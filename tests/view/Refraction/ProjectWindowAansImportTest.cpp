// An AANS model made by an import of the AANS window opened from the project window is listed in
// the project window's AANS menu at once, without "Reload list of models".

#include "ProjectWindowFixture.h"
#include "RefractionTestSupport.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_ModelWidget.h"
#include "AANS/AANS_NewModelWidget.h"
#include "ProgramLogic/Program_Merge.h"

#include "FileContents.h"
#include "GridFields.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace QuandorTest;

// Creates a model, opens it from the project window's menu, imports points into a new model and
// reads the same menu again. The project window is built once, before the import, so the new entry
// can only come from an update of the live menu. Opening and importing both finish later than the
// call that starts them, so each is waited for.
TEST(ProjectWindowAansImport, TheModelAnImportMakesIsListedAtOnce)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    capture([&] {
        // Made before the project window, whose menu must already list "A2" when it is first
        // built.
        AANS_NewModelWidget dialog(p.merge());
        dialog.m_name->setText("A2");
        ASSERT_TRUE(dialog.createNewModel());
    });
    TabbedWindow w(p.f.options(), false);
    ASSERT_NE(menuEntry(w.m_menuAANS, "A2"), nullptr);
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        capture([&] { menuEntry(w.m_menuAANS, "A2")->trigger(); });
        driver.finish();
    }
    auto* window = qobject_cast<AANS_ModelWidget*>(w.m_tabsMain->currentWidget());
    ASSERT_TRUE(window);
    // The analysis widget is used only once opening has ended; the wait gives up after 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->opening(); }, 60000));
    ASSERT_TRUE(window->m_analysisWidget);

    const std::string file = p.f.root + "/points.txt";
    // Three rows, matching the "3 points" in the question answered below.
    writeText(file, "0 0 0 2000\n100 0 -50 2100\n200 0 -100 2200\n");
    QAction* import = nullptr;
    // The action sits in the menu of an "Import" button; the pointer stays null if no entry
    // matches.
    for (auto* b : window->m_analysisWidget->findChildren<QPushButton*>())
        if (b->text() == "Import" && b->menu())
            for (QAction* a : b->menu()->actions())
                if (a->text() == "Import velocity from ASCII")
                    import = a;
    ASSERT_TRUE(import);
    ModalDriver driver;
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        if (auto* edit = field<QLineEdit>(d, "Select ASCII file"))
            edit->setText(QString::fromStdString(file));
    });
    driver.press("Read 3 points of points.txt into model A2_ASCII (new model).", "OK");
    capture([&] { import->trigger(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->m_analysisWidget->importing(); }, 60000));
    driver.finish();
    // Delivers pending deleteLater() requests now, so the objects concerned are gone before the
    // menu is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<std::string> entries = menuTexts(w.m_menuAANS);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "A2_ASCII"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "A2"), entries.end());
}
