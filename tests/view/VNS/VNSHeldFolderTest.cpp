// The VNS workbench while another run holds a model's folder (a job's opening holds it for the
// job's whole run, an analysis reads it): the analysis window's edits into a copy and its import
// from other VNS models, driven through the row's menus as a user does, wait for no lock on the
// interface thread, say why an import is not made, and work once the holder has let go.

#include "VnsWorkbench.h"

#include "PickWriteHolder.h"
#include "SteppedChild.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ComboStringList.h"
#include "Shared/TomoAnalysisWidget.h"
#include "Shared/ModelEditSave.h"

#include <QComboBox>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Where the map of the top level is looked at: x 400 m is grid column 10.
constexpr int kColumn = 10;
constexpr double kCellX = 400;
constexpr double kCellY = 50;
// The other model's velocity, everywhere.
constexpr float kOtherVelocity = 2222;

// The workbench of "Line1" opened as the project window does, showing the top level's velocity,
// and a model "Other" the merge has not read yet.
struct HeldBench {
    VnsWorkbench w;
    VnsHost host{w.f.merge};
    VNSMapWidget* window = nullptr;

    HeldBench()
    {
        if (!w.ok())
            return;
        w.createModel("Other");
        // Made through the data library, not the merge: the merge reads it first at the import.
        w.f.built.out += capture([&] {
            TomoVNS other(w.modelPath("Other"), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station());
            other.threeD_Get("Slowness")->clear(1000.0f / kOtherVelocity);
            other.threeD_save();
        }).out;
        host.tabs.resize(1300, 800);
        w.f.built.out += capture([&] { window = host.add_vns("Line1"); }).out;
        if (!window || !window->model())
            return;
        host.tabs.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
        capture([&] {
            window->m_rad3D->click();
            window->m_combo3D->tryToSelect("Velocity");
            window->m_comboDepth->setCurrentIndex(0);
            window->reload();
        });
    }
    bool ok() const { return window && window->model(); }

    // The user's choice in the "Modifications" menu of the analysis row; the driver answers the
    // dialogs it opens. (Chosen through the popup, the entry's dialogs would open inside the
    // driver's own step, where it cannot answer them.)
    void choose(const QString& entry)
    {
        QMenu* menu = window->m_analysisWidget->m_modificationsButton->menu();
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }
    // "Reload plot", then the map as the user sees it.
    QImage redrawn(const std::string& png)
    {
        capture([&] { window->reload(); });
        return showAndGrab(&host.tabs, png);
    }
    QPoint cell() const
    {
        const Viewport2D& v = *window->m_plot->m_viewport;
        return window->m_plot->m_painter->mapTo(&host.tabs, QPoint(PR_Pixels::x(v, kCellX), PR_Pixels::y(v, kCellY)));
    }
    QColor colourOf(double velocity) const
    {
        bool drawn = false;
        return window->m_plot->m_colorArray->brush(velocity, &drawn)->color();
    }
    // The velocity of level k at column kColumn of the model as its folder holds it.
    double onDisk(const std::string& name, int k)
    {
        double v = 0;
        capture([&] {
            TomoVNS m(w.modelPath(name), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station());
            v = 1000.0 / m.threeD_Get("Slowness")->get(kColumn, 2, k);
        });
        return v;
    }
};

// The import dialog filled as the user does: the first row reads "Other" into the top level,
// into the window's model itself or (as the dialog offers) into the copy "Line1_VNS".
void fillImport(QWidget* dialog, bool inPlaceEdit)
{
    if (inPlaceEdit)
        inPlace(dialog);
    auto* grid = qobject_cast<QGridLayout*>(beside(dialog, "Select attribute")->parentWidget()->layout());
    ASSERT_TRUE(grid);
    auto* source = qobject_cast<QComboBox*>(grid->itemAtPosition(3, 0)->widget());
    ASSERT_TRUE(source);
    source->setCurrentText("Other");
    EXPECT_EQ(source->currentText(), "Other");
}

} // namespace

// "Import: VNS model" from a model another run holds (a writer, or a reading, which the opening
// also waits for): back at once without asking for the lock, the window says who holds the model
// and that the import is not made, and neither the window's model nor its folder nor a copy
// changed; run again once the holder has let go, it is made and the map shows it.
TEST(VNSHeldFolder, AnImportFromAModelAnotherRunHoldsIsNotMadeAndWorksWhenRunAgain)
{
    struct Case {
        bool reading;
        bool inPlaceEdit;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.reading ? "held by a reading, into a copy" : "held by a writer, in place");
        HeldBench b;
        ASSERT_TRUE(b.ok()) << b.w.f.built.out;
        const auto line1 = b.w.snapshot();
        const auto other = b.w.snapshot("Other");
        const float before = b.window->model()->threeD_Get("Slowness")->get(kColumn, 2, 0);
        ASSERT_FLOAT_EQ(before, float(1000.0 / topVelocity(kColumn)));
        const QColor shownBefore = b.colourOf(topVelocity(kColumn));

        SteppedChild holder(tableHolding(b.w.modelPath("Other"), c.reading));
        ASSERT_EQ(holder.next(), 'L');
        const std::string said = std::string("The model Other is ") +
                                 (c.reading ? "being read by another run" : "being written by another run") +
                                 ": the import is not made; run it again once that has ended";
        ModalDriver driver;
        driver.press("Import from existing VNS models", "OK", [&](QWidget* d) { fillImport(d, c.inPlaceEdit); });
        driver.expect(QString::fromStdString(said), [&](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), ModelEditSave::Title);
            showAndGrab(box, c.reading ? "RefusedWhileRead" : "RefusedWhileWritten");
            ModalDriver::clickButton(box, "OK");
        });
        StallMeter meter;
        qint64 stall = 0;
        const Captured refused = capture([&] {
            stall = meter.measure([&] { b.choose("Import: VNS model"); });
            EXPECT_TRUE(waitForEdit(b.window->m_analysisWidget));
        });
        driver.finish();
        holder.tell();
        EXPECT_EQ(holder.wait(), 0) << "the import waited for the other model's folder on the interface thread";
        EXPECT_LE(stall, 200);
        EXPECT_EQ(refused.reports, 0) << refused.out;
        EXPECT_TRUE(refused.printed("ModelEditSave: " + said)) << refused.out;
        EXPECT_TRUE(b.w.snapshot() == line1) << "the window's model changed on disk";
        EXPECT_TRUE(b.w.snapshot("Other") == other) << "the held model changed on disk";
        EXPECT_FALSE(std::filesystem::exists(b.w.modelPath("Line1_VNS")));
        EXPECT_EQ(b.window->model()->threeD_Get("Slowness")->get(kColumn, 2, 0), before);
        expectColor(b.redrawn(c.reading ? "MapWhileRead" : "MapWhileWritten"), b.cell(), shownBefore);

        // Run again with the folder free: made, and said as before.
        driver.press("Import from existing VNS models", "OK", [&](QWidget* d) { fillImport(d, c.inPlaceEdit); });
        driver.press("Be sure to reload the list of VNS models", "OK");
        const Captured made = capture([&] {
            b.choose("Import: VNS model");
            EXPECT_TRUE(waitForEdit(b.window->m_analysisWidget));
        });
        driver.finish();
        EXPECT_EQ(made.reports, 0) << made.out;
        // The merge's opening brings the other model's lists in step; its values stay.
        EXPECT_EQ(b.w.snapshot("Other").at("threed.data"), other.at("threed.data"));
        const std::string target = c.inPlaceEdit ? "Line1" : "Line1_VNS";
        EXPECT_NEAR(b.onDisk(target, 0), kOtherVelocity, 0.5);
        EXPECT_NEAR(b.onDisk(target, 1), deepVelocity(1), 0.5);
        if (c.inPlaceEdit) {
            EXPECT_NEAR(1000.0 / b.window->model()->threeD_Get("Slowness")->get(kColumn, 2, 0), kOtherVelocity, 0.5);
            const QImage shown = b.redrawn("MapAfterTheWrite");
            EXPECT_NE(b.colourOf(kOtherVelocity), shownBefore);
            expectColor(shown, b.cell(), b.colourOf(kOtherVelocity));
        } else {
            EXPECT_TRUE(b.w.snapshot() == line1) << "the window's model changed on disk";
            expectColor(b.redrawn("MapAfterTheReading"), b.cell(), shownBefore);
        }
    }
}

// "Set layer velocities" into a copy while another run holds the window's own model: the copy is
// written from what the window holds, and the window stays on its model, so nothing waits for
// the holder and nothing is opened again once it has let go: the map still shows the model.
TEST(VNSHeldFolder, AnEditIntoACopyWhileAnotherRunHoldsTheModelWaitsForNothingAndKeepsTheWindowOnIt)
{
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "held by a reading" : "held by a writer");
        HeldBench b;
        ASSERT_TRUE(b.ok()) << b.w.f.built.out;
        const auto line1 = b.w.snapshot();
        const auto shown = b.window->model();
        const QColor shownBefore = b.colourOf(topVelocity(kColumn));

        SteppedChild holder(tableHolding(b.w.modelPath(), reading));
        ASSERT_EQ(holder.next(), 'L');
        ModalDriver driver;
        driver.press("Modify velocity of selected layers", "OK", [](QWidget* d) {
            EXPECT_EQ(editBeside(d, "New model name")->text(), "Line1_SetLayer");
        });
        StallMeter meter;
        qint64 stall = 0;
        const Captured edited = capture([&] {
            stall = meter.measure([&] { b.choose("Set layer velocities"); });
            EXPECT_TRUE(waitForEdit(b.window->m_analysisWidget));
        });
        driver.finish();
        const QImage held = b.redrawn(reading ? "CopyWhileRead" : "CopyWhileWritten");
        holder.tell();
        EXPECT_EQ(holder.wait(), 0) << "the copy waited for the model's folder on the interface thread";
        EXPECT_LE(stall, 200);
        EXPECT_EQ(edited.reports, 0) << edited.out;
        EXPECT_EQ(b.window->model(), shown);
        EXPECT_EQ(b.window->m_analysisWidget->m_model, shown);
        EXPECT_TRUE(b.w.snapshot() == line1) << "the window's model changed on disk";
        EXPECT_NEAR(b.onDisk("Line1_SetLayer", 0), 3000, 0.5);
        expectColor(held, b.cell(), shownBefore);
        expectColor(b.redrawn(reading ? "MapAfterTheReading" : "MapAfterTheWrite"), b.cell(), shownBefore);
    }
}

// "Set layer velocities" into a copy whose folder another run takes just as the edit is saved
// there (the save waits for no lock): the user is told why and that the copy keeps what it held
// before the edit, never that a model is read again; the window stays on its own model and reads
// nothing again.
TEST(VNSHeldFolder, AnEditIntoACopyRefusedAtItsSaveSaysWhatTheCopyKeeps)
{
    HeldBench b;
    ASSERT_TRUE(b.ok()) << b.w.f.built.out;
    const auto line1 = b.w.snapshot();
    const auto shown = b.window->model();
    // The other run stands in as the copy's lock call under the save's no-wait scope alone: the
    // copy is written and opened as before.
    FolderLock::s_lockCall = [](const std::string& folder, bool exclusive) {
        const std::string copy = "/Line1_SetLayer";
        const bool isCopy = folder.size() >= copy.size() && folder.compare(folder.size() - copy.size(), copy.size(), copy) == 0;
        if (exclusive && isCopy && FolderLock::NoWait::ofThisThread()) {
            errno = EWOULDBLOCK;
            return -1;
        }
        return -2; // the real lock calls run
    };
    QSignalSpy readAgain(b.window->m_analysisWidget, &TomoAnalysisWidget::readAgain);
    QString said;
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK");
    driver.press(ModelEditSave::Title, "OK", [&](QWidget* box) {
        said = ModalDriver::titleOrText(box);
        showAndGrab(box, "CopyEditRefused");
    });
    const Captured edited = capture([&] {
        b.choose("Set layer velocities");
        EXPECT_TRUE(waitForEdit(b.window->m_analysisWidget));
    });
    driver.finish();
    FolderLock::s_lockCall = nullptr;
    EXPECT_TRUE(said.contains("The edit of the model Line1_SetLayer is not saved: ")) << said.toStdString();
    EXPECT_TRUE(said.contains("being written by another run")) << said.toStdString();
    EXPECT_TRUE(said.contains("The model keeps what it held before the edit.")) << said.toStdString();
    EXPECT_FALSE(said.contains("read again")) << said.toStdString();
    EXPECT_EQ(edited.reports, 0) << edited.out;
    EXPECT_EQ(readAgain.count(), 0);
    EXPECT_EQ(b.window->model(), shown);
    EXPECT_TRUE(b.w.snapshot() == line1) << "the window's model changed on disk";
    // The copy holds the model as it was copied, without the edit's 3000 m/s.
    EXPECT_NEAR(b.onDisk("Line1_SetLayer", 0), topVelocity(kColumn), 0.5);
}
