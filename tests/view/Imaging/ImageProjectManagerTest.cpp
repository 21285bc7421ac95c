// The image project manager as its user meets it: the information list, the three volume tables
// read from the project's folders, the stack map, the viewers it opens, velocity clones and the
// three SEG-Y import dialogs.

#include "ImagingViewFixture.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Imaging/ISMW_SeismicObjects.h"
#include "Imaging/ImageProjectManagerWidget.h"
#include "Imaging/ImageStackManagerWidget.h"
#include "Imaging/ImageVelocityViewerWidget.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/PR_Image_ObjectManager_Base_VerticalSlice.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/WorkerRun.h"

#include "FileContents.h"
#include "WorkerLatch.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Velmora;
using namespace ImagingViewTest;

namespace {

// QObject keeps its receiver count protected; the probe reads it for the hub.
struct ReceiverProbe : QObject {
    static int count(QObject* sender, const char* signal)
    {
        return static_cast<ReceiverProbe*>(sender)->receivers(signal);
    }
};

int hubReceivers()
{
    return ReceiverProbe::count(Messenger::singleton(), SIGNAL(ipc_mouseMove_XY(double, double)));
}

std::string cell(const std::shared_ptr<Table>& t, size_t row, const std::string& column)
{
    return t->getString(row, static_cast<size_t>(t->column_index(column, DataType::Text)));
}

std::vector<std::string> columns(const std::shared_ptr<Table>& t)
{
    std::vector<std::string> names;
    for (size_t c = 0; c < t->column_count(); ++c)
        names.push_back(t->column_name(c));
    return names;
}

std::shared_ptr<DataStore> storeOf(const std::string& folder)
{
    return QuandorFileSystem::singleton().dataStore_read(folder + "/store.bin");
}

// The pixel of a world point on the map, in the grabbed window.
QPoint mapPixel(ImageProjectManagerWidget& w, double x, double y)
{
    const Viewport2D& v = *w.m_map->m_viewport;
    return w.m_map->m_painter->mapTo(&w, QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY)));
}

// The project window over the fixture's project, as the program opens it, owned by the test.
std::unique_ptr<ImageProjectManagerWidget> openManager(const Fixture& f)
{
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    return std::unique_ptr<ImageProjectManagerWidget>(wp);
}

std::vector<QMainWindow*> viewerWindows(QWidget& w)
{
    std::vector<QMainWindow*> windows;
    for (QMainWindow* m : w.findChildren<QMainWindow*>(QString(), Qt::FindDirectChildrenOnly))
        windows.push_back(m);
    return windows;
}

} // namespace

TEST(ImageProjectManager, ListsWhatTheFoldersHoldAndColoursTheValidBins)
{
    Fixture f;
    auto& files = QuandorFileSystem::singleton();
    // Folders without a usable store get no row.
    files.path_create(f.project->stack_path("unfinished"));
    files.path_create(f.project->velocity_path("blank"));
    writeText(f.project->velocity_path("blank") + "/store.bin", "");

    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    w.resize(1300, 900);

    const QStringList info = listLines(w.m_info);
    ASSERT_GE(info.size(), 5);
    EXPECT_EQ(info[0], QString::asprintf("%12s      %s", "Name", "p"));
    EXPECT_EQ(info[1], QString::asprintf("%12s      %s", "Date",
                                         f.project->m_info->value_get("DateCreated", "").c_str()));
    EXPECT_EQ(info[2], QString::asprintf("%12s      %s", "Units", "Meters"));
    EXPECT_EQ(info[3], " ");
    EXPECT_EQ(info[4], "Grid description:");
    const auto description = f.project->m_grid->description();
    ASSERT_EQ(info.size(), 5 + int(description.size()));
    for (size_t i = 0; i < description.size(); ++i)
        EXPECT_EQ(info[5 + int(i)].toStdString(), description[i]);
    EXPECT_TRUE(std::filesystem::exists(f.root + "/Images/p/info.bin"));

    ASSERT_EQ(w.m_stackTable->row_count(), 1u);
    EXPECT_EQ(columns(w.m_stackTable), (std::vector<std::string>{"Name", "Date created", "Area", "Type"}));
    const auto s1 = storeOf(f.project->stack_path("s1"));
    EXPECT_EQ(cell(w.m_stackTable, 0, "Name"), "s1");
    EXPECT_EQ(cell(w.m_stackTable, 0, "Date created"), s1->value_get("DateCreated", "-"));
    EXPECT_EQ(cell(w.m_stackTable, 0, "Area"), s1->value_get("Area", "-"));
    EXPECT_EQ(cell(w.m_stackTable, 0, "Type"), "Depth");
    ASSERT_EQ(w.m_velocityTable->row_count(), 1u);
    EXPECT_EQ(columns(w.m_velocityTable),
              (std::vector<std::string>{"Name", "Date created", "Area", "Type", "Top", "Interval"}));
    EXPECT_EQ(cell(w.m_velocityTable, 0, "Name"), "v1");
    EXPECT_EQ(cell(w.m_velocityTable, 0, "Top"), "0.000000");
    EXPECT_EQ(cell(w.m_velocityTable, 0, "Interval"), "4.000000");
    ASSERT_EQ(w.m_gatherTable->row_count(), 1u);
    EXPECT_EQ(columns(w.m_gatherTable), (std::vector<std::string>{"Name", "Date created", "Bin count", "Source"}));
    EXPECT_EQ(cell(w.m_gatherTable, 0, "Name"), "g1");
    EXPECT_EQ(cell(w.m_gatherTable, 0, "Bin count"), "12");
    EXPECT_EQ(cell(w.m_gatherTable, 0, "Source"), "Single SEGY");
    EXPECT_EQ(w.m_velocityTableWidget->item(0, 0)->text(), "v1");

    // The map by "MaxAmplitude": the two bins that kept no trace stay uncoloured.
    EXPECT_EQ(w.m_comboStack->currentText(), "s1");
    ASSERT_GT(w.m_comboAttribute->count(), 0);
    w.m_comboAttribute->setCurrentText("MaxAmplitude");
    ASSERT_EQ(w.m_comboAttribute->currentText(), "MaxAmplitude");
    const QImage picture = showAndGrab(&w, "manager");
    const Grid3D& g = *f.project->m_grid;
    for (int il = 1; il <= 3; ++il)
        for (int xl = 1; xl <= 4; ++xl) {
            const QPoint p = mapPixel(w, g.worldX(il, xl), g.worldY(il, xl));
            const bool kept = !((il == 1 && xl == 2) || (il == 3 && xl == 4));
            EXPECT_EQ(colouredPixels(picture, QRect(p, QSize(2, 2))) > 0, kept) << il << " " << xl;
        }

    // After a reload nothing is selected: "Clone selected" and "Open selected" do nothing.
    clickRow(w.m_velocityTableWidget, 0);
    EXPECT_EQ(w.m_velocityTableWidget->m_clickedRow, 0);
    w.velocity_reload();
    EXPECT_EQ(w.m_velocityTableWidget->m_clickedRow, -1);
    button(&w, "Clone selected")->click();
    clickRow(w.m_stackTableWidget, 0);
    w.stack_reload();
    button(&w, "Open selected")->click();
    EXPECT_TRUE(viewerWindows(w).empty());

    // Five stack reloads keep one connection to the hub.
    const int before = hubReceivers();
    for (int i = 0; i < 5; ++i)
        w.stack_reload();
    EXPECT_EQ(hubReceivers(), before);
    emit Messenger::singleton()->ipc_mouseMove_XY(1025, 2050);
    EXPECT_DOUBLE_EQ(w.m_cursor->m_selectionX, 1025);
    EXPECT_DOUBLE_EQ(w.m_cursor->m_selectionY, 2050);
}

TEST(ImageProjectManager, AProjectWithoutStacksShowsItsGridAndListensToNobody)
{
    Fixture f(false, false);
    const int before = hubReceivers();
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    // The map frame itself follows the hub; the window does not.
    const int frameOnly = hubReceivers() - before;
    EXPECT_EQ(wp->m_comboStack->count(), 0);
    EXPECT_EQ(wp->m_comboAttribute->count(), 0);
    EXPECT_FALSE(wp->m_stackGrid);
    emit Messenger::singleton()->ipc_mouseMove_XY(1025, 2050);
    EXPECT_DOUBLE_EQ(wp->m_cursor->m_selectionX, 0);
    EXPECT_EQ(wp->m_stackTable->row_count(), 0u);
    wp->resize(900, 600);
    const QImage picture = showAndGrab(wp, "no-stacks");
    // The project grid's bins are outlined on the map.
    expectDrawn(picture, inside(wp, wp->m_map->m_painter), Qt::white);
    EXPECT_GE(frameOnly, 1);
    EXPECT_EQ(hubReceivers() - before, frameOnly);
}

TEST(ImageProjectManager, ViewersOpenInMainWindowsOfTheirOwn)
{
    Fixture f;
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    wp->resize(1300, 900);
    showAndGrab(wp, "before-viewers");
    clickRow(wp->m_stackTableWidget, 0);
    capture([&] {
        button(wp, "Open selected")->click();
        findByText<QPushButton>(wp, "Open viewer")->click(); // the first one: the velocity tab's
    });
    const auto buttons = wp->findChildren<QPushButton*>();
    QPushButton* gatherOpen = nullptr;
    int seen = 0;
    for (QPushButton* b : buttons)
        if (b->text() == "Open viewer" && ++seen == 2)
            gatherOpen = b;
    ASSERT_TRUE(gatherOpen);
    capture([&] { gatherOpen->click(); });
    const auto windows = viewerWindows(*wp);
    ASSERT_EQ(windows.size(), 3u);
    QStringList titles;
    for (QMainWindow* m : windows) {
        titles << m->windowTitle();
        EXPECT_EQ(m->size(), QSize(1300, 900)) << m->windowTitle().toStdString() << " "
                                               << m->minimumSizeHint().width() << "x"
                                               << m->minimumSizeHint().height();
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(m->parent(), wp);
    }
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Image project: p", "Image project: p", "Image project: p Velocity viewer"}));
}

TEST(ImageProjectManager, ClonesAVelocityUnderACheckedName)
{
    Fixture f(true, false);
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    w.resize(1000, 700);
    showAndGrab(&w, "clone");
    const std::string v1 = f.project->velocity_path("v1");
    const auto v1Bytes = folderFiles(v1);

    // A clone that starts copies on a worker and ends with its message: it is waited for (bounded).
    const auto cloneWith = [&](const QString& name, const std::function<void(ModalDriver&)>& more,
                               bool copies = false) {
        clickRow(w.m_velocityTableWidget, 0);
        ModalDriver driver;
        driver.expect("Clone velocity", [name](QWidget* d) {
            if (name.isNull()) {
                ModalDriver::clickButton(d, "Cancel");
                return;
            }
            d->findChild<QLineEdit*>()->setText(name);
            ModalDriver::clickButton(d, "OK");
        });
        if (more)
            more(driver);
        if (copies)
            driver.press("Velocity v1 cloned as " + name + ".", "OK");
        capture([&] {
            w.velocity_clone();
            // The name's dialog and the boxes before the copy are answered within the click.
            const int before = driver.answered();
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == before + (copies ? 1 : 0) && !w.importing(); },
                                        60000));
        });
        driver.finish();
    };

    // Cancel and an empty name do nothing.
    cloneWith(QString(), nullptr);
    cloneWith("", nullptr);
    EXPECT_EQ(w.m_velocityTable->row_count(), 1u);

    cloneWith("v2", nullptr, true);
    ASSERT_EQ(w.m_velocityTable->row_count(), 2u);
    EXPECT_EQ(cell(w.m_velocityTable, 1, "Name"), "v2");
    EXPECT_EQ(cell(w.m_velocityTable, 1, "Date created"),
              storeOf(f.project->velocity_path("v2"))->value_get("DateCreated", "-"));
    EXPECT_EQ(folderFiles(v1), v1Bytes);

    for (const QString bad : {"../v", "a/b"}) {
        cloneWith(bad, [](ModalDriver& d) {
            d.expect("Name must be a single folder name", [](QWidget* box) { ModalDriver::clickButton(box, "OK"); });
        });
        EXPECT_EQ(w.m_velocityTable->row_count(), 2u) << bad.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(f.root + "/Images/p/v"));

    // v2 again: asked first; No keeps v2 as it was.
    const auto v2Bytes = folderFiles(f.project->velocity_path("v2"));
    cloneWith("v2", [](ModalDriver& d) { d.press("Replace velocity v2?", "No"); });
    EXPECT_EQ(folderFiles(f.project->velocity_path("v2")), v2Bytes);
}

namespace {

struct DialogCase {
    const char* title;
    void (ImageProjectManagerWidget::*slot)();
    QStringList hints;
    const char* nameLabel;
};

std::vector<DialogCase> dialogs()
{
    const QStringList velocity = {"The SEGY dictionary should define these headers:", " ", "Trace, Inline",
                                  "Trace, Crossline", "Trace, TraceCode (optional)", " ",
                                  "If (Trace,TraceCode) is defined then only traces with ",
                                  "TraceCode = 1 will be imported"};
    QStringList stack = velocity;
    stack << " " << "Additional header data may be imported - simply define "
          << "(Trace, Headername) in the dictionary ";
    const QStringList gathers = {"The SEGY dictionary should define these headers:", " ", "Trace, Inline",
                                 "Trace, Crossline", "Trace, Angle", "Trace, Azimuth", "Trace, TraceCode (optional)",
                                 " ", "If (Trace,TraceCode) is defined then only traces with ",
                                 "TraceCode = 1 will be imported"};
    return {{"Import gathers", &ImageProjectManagerWidget::gather_new_segy, gathers, "Gather name"},
            {"Import stack", &ImageProjectManagerWidget::stack_new_segy, stack, "Stack name"},
            {"Import velocity field", &ImageProjectManagerWidget::velocity_new_segy, velocity, "Velocity name"}};
}

// Runs one import dialog: fill sets its rows before OK (Cancel when fill is null), then the boxes
// expected after it are answered with OK (or the named button). A stack or velocity import ends
// on its worker: the boxes are waited for (bounded), the last of them its closing message.
void runImport(ImageProjectManagerWidget& w, const DialogCase& d, const std::function<void(QWidget*)>& fill,
               const std::vector<std::pair<QString, QString>>& boxes = {})
{
    ModalDriver driver;
    driver.expect(d.title, [&](QWidget* dialog) {
        if (!fill) {
            ModalDriver::clickButton(dialog, "Cancel");
            return;
        }
        fill(dialog);
        ModalDriver::clickButton(dialog, "OK");
    });
    for (const auto& [text, answer] : boxes)
        driver.press(text, answer);
    capture([&] {
        (w.*d.slot)();
        const int expected = 1 + int(boxes.size());
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == expected && !w.importing(); }, 60000));
    });
    driver.finish();
}

// The message that closes a stack or velocity import which put its volume in place.
const std::pair<QString, QString> kImported{" imported from ", "OK"};

std::function<void(QWidget*)> rows(const std::string& map, const std::string& segy, const QString& name,
                                   const std::vector<std::pair<QString, QString>>& more = {})
{
    return [=](QWidget* dialog) {
        setRow(dialog, "SEGY dictionary file", QString::fromStdString(map));
        setRow(dialog, "SEGY file", QString::fromStdString(segy));
        if (!name.isNull())
            for (const char* label : {"Gather name", "Stack name", "Velocity name"})
                for (QLabel* l : dialog->findChildren<QLabel*>())
                    if (l->text() == label)
                        setRow(dialog, label, name);
        for (const auto& [label, text] : more)
            setRow(dialog, label, text);
    };
}

} // namespace

TEST(ImageProjectManager, ImportDialogsCheckMapFileAndNameBeforeAnything)
{
    Fixture f(true, false);
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    RecordingStarter starter;
    std::filesystem::remove(QuandorAppData::singleton().m_quandorPath + "/execution.data");

    const std::string noAngle = writeGatherMap((f.dir / "noangle.csv").string(), "Angle");
    const std::string noInline = writeGatherMap((f.dir / "noinline.csv").string(), "Inline");
    const std::string missing = (f.dir / "missing.sgy").string();
    const std::string header = (f.dir / "header.sgy").string();
    writeText(header, std::string(3600, ' '));

    for (const DialogCase& d : dialogs()) {
        SCOPED_TRACE(d.title);
        const bool gathers = d.slot == &ImageProjectManagerWidget::gather_new_segy;
        const bool stack = d.slot == &ImageProjectManagerWidget::stack_new_segy;
        // The hint lines, then Cancel.
        {
            ModalDriver driver;
            driver.expect(d.title, [&](QWidget* dialog) {
                auto* list = dialog->findChild<QListWidget*>();
                ASSERT_TRUE(list);
                EXPECT_EQ(listLines(list), d.hints);
                EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
                ModalDriver::clickButton(dialog, "Cancel");
            });
            capture([&] { (w.*d.slot)(); });
            driver.finish();
        }
        // A map without "Angle": refused for gathers only (the others go on to the file check).
        runImport(w, d, rows(noAngle, missing, "x"),
                  {{gathers ? "SEGY dictionary must have inline/crossline" : "Must select a valid SEGY file", "OK"}});
        // A map without "Inline".
        const QString noInlineText = gathers  ? "SEGY dictionary must have inline/crossline"
                                     : stack ? "SEGY dictionary must have post stack entries"
                                             : "SEGY dictionary must have inline/crossline";
        runImport(w, d, rows(noInline, f.velocitySegy, "x"), {{noInlineText, "OK"}});
        // A missing file and one of 3600 bytes.
        for (const std::string& file : {missing, header})
            runImport(w, d, rows(f.gatherMap, file, "x"), {{"Must select a valid SEGY file", "OK"}});
        // Names that are no folder name, and an existing volume answered No.
        const std::string map = gathers ? f.gatherMap : f.stackMap;
        const std::string segy = gathers ? f.gatherSegy : (stack ? f.stackSegy : f.velocitySegy);
        if (gathers)
            writeGatherSegy(f.gatherSegy, f.grid);
        for (const QString bad : {"", "../v", "a/b"})
            runImport(w, d, rows(map, segy, bad), {{"Name must be a single folder name", "OK"}});
        const QString existing = gathers ? "g0" : (stack ? "s1" : "v1");
        if (gathers)
            f.importGathers("g0");
        const auto kept = folderFiles(f.root + "/Images/p");
        const QString question = QString("Replace ") + (gathers ? "gather set " : stack ? "stack " : "velocity ") +
                                 existing + "?";
        runImport(w, d, rows(map, segy, existing), {{question, "No"}});
        EXPECT_EQ(folderFiles(f.root + "/Images/p"), kept);
    }
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_FALSE(lastJobRequest());
}

TEST(ImageProjectManager, ImportNumbersAreClampedAndTheGatherJobGetsItsTexts)
{
    Fixture f(false, true);
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    const auto d = dialogs();

    struct Case {
        int dialog;
        const char* name;
        QString first;
        QString interval;
        QString decimation;
        const char* sample0;
        const char* storedInterval;
        int lengthZ;
    };
    const Case cases[] = {
        {1, "a", "200000", "0", "", "100000.000000", "0.000100", 50},
        {1, "b", "abc", "x", "", "0.000000", "4.000000", 50},
        {2, "c", "-200000", "2", "0", "-100000.000000", "2.000000", 50},
        {2, "e", "5", "2", "500", "5.000000", "200.000000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QString, QString>> more = {{"First sample time (or depth)", c.first}};
        more.push_back({c.dialog == 1 ? "Sample interval" : "Input sample interval", c.interval});
        if (!c.decimation.isEmpty())
            more.push_back({"Output decimation", c.decimation});
        runImport(w, d[size_t(c.dialog)], rows(f.stackMap, c.dialog == 1 ? f.stackSegy : f.velocitySegy, c.name, more),
                  {kImported});
        const std::string folder =
            c.dialog == 1 ? f.project->stack_path(c.name) : f.project->velocity_path(c.name);
        const auto store = storeOf(folder);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->value_get("Sample0", ""), c.sample0);
        EXPECT_EQ(store->value_get("SampleInterval", ""), c.storedInterval);
        EXPECT_EQ(store->value_get("ArrayLengthZ", ""), std::to_string(c.lengthZ));
    }
    // The tables follow the imports.
    EXPECT_EQ(w.m_stackTable->row_count(), 2u);
    EXPECT_EQ(w.m_velocityTable->row_count(), 2u);

    // The gather dialog: one job with exactly the nine keys, texts as typed, and no reload.
    RecordingStarter starter;
    const uint64_t rowsBefore = w.m_gatherTable->row_count();
    runImport(w, d[0],
              rows(f.gatherMap, f.gatherSegy, "g2",
                   {{"First sample time (or depth)", "abc"}, {"Sample interval", "0"}}));
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_TRUE(starter.starts()[0].program.endsWith("/Quandor_SingleCPU"));
    const auto job = lastJobRequest();
    ASSERT_TRUE(job);
    std::map<std::string, std::string> keys;
    for (const std::string& k : job->value_keys())
        keys[k] = job->value_get(k, "");
    EXPECT_EQ(keys, (std::map<std::string, std::string>{{"ClassName", "Image_Gather_Import_Segy"},
                                                        {"Image_Name", "p"},
                                                        {"Name", "g2"},
                                                        {"QuandorPath", f.root},
                                                        {"VolumeType", "Depth"},
                                                        {"Sample0", "abc"},
                                                        {"SampleInterval", "0"},
                                                        {"DictionaryFileName", f.gatherMap},
                                                        {"SegyFileName", f.gatherSegy}}));
    EXPECT_EQ(w.m_gatherTable->row_count(), rowsBefore);
}

TEST(ImageProjectManager, StackImportKeepsTheLiveTracesAsSegyioReadsThem)
{
    Fixture f(false, false);
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    StallMeter meter;
    const qint64 stall = meter.measure(
        [&] { runImport(w, dialogs()[1], rows(f.stackMap, f.stackSegy, "s2"), {kImported}); });
    EXPECT_LT(stall, 200);

    ASSERT_EQ(w.m_stackTable->row_count(), 1u);
    EXPECT_EQ(cell(w.m_stackTable, 0, "Name"), "s2");
    EXPECT_EQ(w.m_comboStack->currentText(), "s2");
    auto project = f.open();
    auto stack = project->stack("s2");
    ASSERT_TRUE(stack);
    auto valid = stack->m_grid->arrayBool2D_get("Valid", false);
    int kept = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            const bool expected = !((i == 0 && j == 1) || (i == 2 && j == 3));
            EXPECT_EQ(valid->get(i, j), expected) << i << " " << j;
            kept += expected;
        }
    EXPECT_EQ(storeOf(project->stack_path("s2"))->value_get("Area", ""),
              QString::number(kept * 25.0 * 25.0 / 1e6, 'f', 6).toStdString());

    // segyio's reading of the same file, trace by trace.
    const char* script = "import sys, segyio\n"
                         "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                         "    print(f.text[0][:40].decode('ascii', 'replace'))\n"
                         "    for t in range(f.tracecount):\n"
                         "        h = f.header[t]\n"
                         "        print(h[segyio.TraceField.INLINE_3D], h[segyio.TraceField.CROSSLINE_3D],\n"
                         "              ' '.join(repr(float(v)) for v in f.trace[t]))\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, f.stackSegy}, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string text;
    std::getline(lines, text);
    const auto ebcdic = fileLines(project->stack_path("s2") + "/ebcdic.txt");
    ASSERT_FALSE(ebcdic.empty());
    EXPECT_EQ(ebcdic[0].substr(0, 3), text.substr(0, 3));
    int compared = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        int il = 0, xl = 0;
        in >> il >> xl;
        if ((il == 1 && xl == 2) || (il == 3 && xl == 4))
            continue;
        auto section = stack->gather_inline(il, "Stack");
        ASSERT_TRUE(section);
        auto trace = section->getTrace(xl - 1, false);
        for (int k = 0; k < 50; ++k) {
            double v = 0;
            in >> v;
            ASSERT_EQ(trace->m_samples->m_data[k], static_cast<float>(v)) << il << " " << xl << " " << k;
        }
        ++compared;
    }
    EXPECT_EQ(compared, kept);
}

TEST(ImageProjectManager, ALaunchWithoutExecutionDataOpensAnEmptyWindow)
{
    // "LCImageProject" without "QuandorPath" and "Image_Name": both empty.
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget("", ""); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    EXPECT_EQ(wp->m_stackTable->row_count(), 0u);
    EXPECT_EQ(wp->m_velocityTable->row_count(), 0u);
    EXPECT_EQ(wp->m_gatherTable->row_count(), 0u);
    capture([&] {
        wp->velocity_open();
        wp->gather_open();
    });
    EXPECT_EQ(viewerWindows(*wp).size(), 2u);
    wp->resize(900, 600);
    showAndGrab(wp, "empty");
}

// A project whose information file is damaged is refused with a message naming the file: the
// window stays open with empty lists and says so, the project's files stay byte for byte as
// they were, and another project of the same data root opens in the same process as before.
TEST(ImageProjectManager, ADamagedInformationFileIsRefusedAndTheWindowStays)
{
    Fixture f(true, false);
    const std::string info = f.root + "/Images/p/info.bin";
    const std::string intact = readFile(info);
    ASSERT_GT(intact.size(), 8u);
    writeText(info, intact.substr(0, 40));
    capture([&] {
        auto other = ImagingTest::makeProject(f.root, "q", f.grid, "Feet");
        other->stack_import_segy(f.stackSegy, f.stackMap, "Depth", "s2", 0, 4);
    });
    const auto before = folderTree(f.root + "/Images/p");

    ModalDriver driver;
    driver.expect("Cannot open image project", [&](QWidget* box) {
        EXPECT_TRUE(ModalDriver::titleOrText(box).contains(QString::fromStdString("damaged information file " + info)))
            << ModalDriver::titleOrText(box).toStdString();
        ModalDriver::clickButton(box, "OK");
    });
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    driver.finish();
    ASSERT_EQ(driver.answered(), 1);
    const QStringList lines = listLines(wp->m_info);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].toStdString(), "Not opened: image project p: damaged information file " + info);
    EXPECT_EQ(wp->m_stackTable->row_count(), 0u);
    EXPECT_EQ(wp->m_velocityTable->row_count(), 0u);
    EXPECT_EQ(wp->m_comboStack->count(), 0);
    capture([&] {
        wp->stack_reload();
        wp->velocity_clone();
    });
    wp->resize(1000, 700);
    const QImage picture = showAndGrab(wp, "refused");
    EXPECT_TRUE(wp->isVisible());
    // The refusal line is drawn where the list shows its second line.
    const QRect second = wp->m_info->visualItemRect(wp->m_info->item(1)).translated(wp->m_info->viewport()->mapTo(wp, QPoint()));
    EXPECT_FALSE(darkRows(picture, second).empty());
    EXPECT_EQ(changedPaths(before, folderTree(f.root + "/Images/p")), std::vector<std::string>{});

    ImageProjectManagerWidget* qp = nullptr;
    capture([&] { qp = new ImageProjectManagerWidget(f.root, "q"); });
    std::unique_ptr<ImageProjectManagerWidget> q(qp);
    ASSERT_EQ(qp->m_stackTable->row_count(), 1u);
    EXPECT_EQ(cell(qp->m_stackTable, 0, "Name"), "s2");
}

// A volume whose store is damaged is left out with one message naming it; the others are listed
// and no file changes.
TEST(ImageProjectManager, ADamagedVolumeStoreIsLeftOutAndTheOthersListed)
{
    Fixture f(true, false);
    const std::string store = f.project->velocity_path("v1") + "/store.bin";
    writeText(store, "damaged");
    // The files: a listing makes the kinds' folders it lacks ("Gathers" here), as always.
    const auto before = folderFiles(f.root + "/Images/p");
    ModalDriver driver;
    driver.expect("Damaged volumes", [](QWidget* box) {
        EXPECT_TRUE(ModalDriver::titleOrText(box).contains("velocity volumes have a damaged store"));
        EXPECT_TRUE(ModalDriver::titleOrText(box).contains("\nv1"));
        ModalDriver::clickButton(box, "OK");
    });
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    driver.finish();
    EXPECT_EQ(driver.answered(), 1);
    EXPECT_EQ(wp->m_velocityTable->row_count(), 0u);
    ASSERT_EQ(wp->m_stackTable->row_count(), 1u);
    EXPECT_EQ(cell(wp->m_stackTable, 0, "Name"), "s1");
    EXPECT_EQ(changedPaths(before, folderFiles(f.root + "/Images/p")), std::vector<std::string>{});
}

namespace {

// A post-stack file of one trace in every bin of an ni x nc grid (inlines and crosslines from 1),
// IEEE samples (format 5) of ns samples at 4 ms, the inline at byte 189, the crossline at 193,
// trace code 1; sample k of bin (il, xl) is (7 il + 3 xl) mod 101 + k / 4. Written with NumPy as
// whole records, so that a survey-sized file takes a moment.
void writeSurveyStack(const std::string& path, int ni, int nc, int ns)
{
    const char* script = "import sys, numpy as np\n"
                         "path, ni, nc, ns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
                         "n = ni * nc\n"
                         "rec = np.zeros((n, 240 + 4 * ns), dtype=np.uint8)\n"
                         "il = np.repeat(np.arange(1, ni + 1), nc)\n"
                         "xl = np.tile(np.arange(1, nc + 1), ni)\n"
                         "def put(at, values, kind):\n"
                         "    b = np.ascontiguousarray(values.astype(kind)).view(np.uint8).reshape(n, -1)\n"
                         "    rec[:, at:at + b.shape[1]] = b\n"
                         "put(188, il, '>i4'); put(192, xl, '>i4'); put(28, np.ones(n), '>i2')\n"
                         "put(114, np.full(n, ns), '>i2'); put(116, np.full(n, 4000), '>i2')\n"
                         "k = np.arange(ns)\n"
                         "put(240, (7 * il[:, None] + 3 * xl[:, None]) % 101 + 0.25 * k[None, :], '>f4')\n"
                         "head = bytearray(b'\\x40' * 3200 + b'\\0' * 400)\n"
                         "head[3216:3218] = (4000).to_bytes(2, 'big')\n"
                         "head[3220:3222] = ns.to_bytes(2, 'big')\n"
                         "head[3224:3226] = (5).to_bytes(2, 'big')\n"
                         "with open(path, 'wb') as f:\n"
                         "    f.write(head)\n"
                         "    f.write(rec.tobytes())\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path, std::to_string(ni),
                                        std::to_string(nc), std::to_string(ns)},
                                       &status);
    ASSERT_EQ(status, 0) << out;
}

} // namespace

// "New stack" on a survey-sized file (2 x 10^5 traces of 100 samples into as many bins): the
// action returns while its worker is held at its start, the window greyed with its line counting
// to the file's traces, and the interface thread goes on answering (a click elsewhere, a timer)
// without writing anything; once the worker goes on, the message and the listed stack land after
// it, with the samples segyio reads. The interface thread's longest stall stays under 200 ms.
TEST(ImageProjectManager, ASurveySizedStackImportRunsOnAWorkerWhileTheWindowAnswers)
{
    Fixture f(false, false);
    ImagingTest::GridSpec g = fixtureGrid();
    g.ni = 400;
    g.nc = 500;
    constexpr int samples = 100;
    const int64_t traces = int64_t(g.ni) * g.nc;
    capture([&] { ImagingTest::makeProject(f.root, "survey", g, "Meters"); });
    const std::string segy = (f.dir / "survey.sgy").string();
    writeSurveyStack(segy, g.ni, g.nc, samples);

    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "survey"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    w.resize(1100, 700);
    showAndGrab(&w, "survey_before");
    QPushButton elsewhere("Elsewhere");
    int clicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++clicks; });
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));

    WorkerLatch latch;
    ModalDriver driver;
    driver.press("Import stack", "OK", rows(f.stackMap, segy, "big"));
    QString said;
    driver.press(" imported from ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    StallMeter meter;
    QImage underWay;
    const qint64 stall = meter.measure([&] {
        w.stack_new_segy();
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        EXPECT_EQ(driver.answered(), 1);
        EXPECT_FALSE(w.isEnabled());
        EXPECT_TRUE(w.importing());
        EXPECT_TRUE(w.m_progress->isVisible());
        EXPECT_EQ(w.m_progress->maximum(), traces);
        EXPECT_EQ(w.m_progress->text().toStdString(), "Importing stack big: trace 0 of 200000 read");
        QTest::mouseClick(&elsewhere, Qt::LeftButton);
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));
        EXPECT_EQ(clicks, 1);
        underWay = showAndGrab(&w, "survey_under_way");
        EXPECT_TRUE(w.m_project->stack_list().empty());
        EXPECT_EQ(w.m_stackTable->row_count(), 0u);
        latch.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 120000));
    });
    driver.finish();
    EXPECT_LT(stall, 200);
    // As the user saw it: the progress line drawn under the tables, with its text.
    const QRect line = inside(&w, w.m_progress);
    EXPECT_FALSE(darkRows(underWay, line).empty());

    EXPECT_EQ(said.toStdString(), "Import stack\nStack big imported from " + segy + ": 200000 of 200000 traces kept.");
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.importing());
    EXPECT_FALSE(w.m_progress->isVisible());
    ASSERT_EQ(w.m_stackTable->row_count(), 1u);
    EXPECT_EQ(cell(w.m_stackTable, 0, "Name"), "big");
    EXPECT_EQ(w.m_comboStack->currentText(), "big");
    showAndGrab(&w, "survey_after");

    // Three traces as segyio reads them, against the stack's sections.
    const char* script = "import sys, segyio\n"
                         "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                         "    for t in (0, 123457, f.tracecount - 1):\n"
                         "        h = f.header[t]\n"
                         "        print(h[segyio.TraceField.INLINE_3D], h[segyio.TraceField.CROSSLINE_3D],\n"
                         "              ' '.join(repr(float(v)) for v in f.trace[t]))\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, segy}, &status);
    ASSERT_EQ(status, 0) << out;
    std::shared_ptr<Project_Image> project;
    capture([&] { project = Project_Image::instance(f.root, "survey"); });
    auto stack = project->stack("big");
    ASSERT_TRUE(stack);
    std::istringstream lines(out);
    int compared = 0;
    for (std::string row; std::getline(lines, row);) {
        std::istringstream in(row);
        int il = 0, xl = 0;
        in >> il >> xl;
        std::shared_ptr<Gather> section;
        capture([&] { section = stack->gather_inline(il, "Stack"); });
        ASSERT_TRUE(section) << il;
        auto trace = section->getTrace(xl - 1, false);
        for (int k = 0; k < samples; ++k) {
            double v = 0;
            in >> v;
            ASSERT_EQ(trace->m_samples->m_data[k], static_cast<float>(v)) << il << " " << xl << " " << k;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 3);
}

// An import whose write fails says so in its window, naming the file and why, and the volume
// it was to replace stays as it was, for stacks and velocities alike.
TEST(ImageProjectManager, AnImportWhoseWriteFailsSaysWhyAndKeepsTheVolume)
{
    Fixture f(true, false);
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    struct Case {
        size_t dialog;
        const char* name;
        std::string segy;
        const char* kind;
    };
    const Case cases[] = {{1, "s1", f.stackSegy, "stack"}, {2, "v1", f.velocitySegy, "velocity"}};
    auto& files = QuandorFileSystem::singleton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string folder = c.dialog == 1 ? f.project->stack_path(c.name) : f.project->velocity_path(c.name);
        const auto before = folderFiles(folder);
        ASSERT_FALSE(before.empty());
        // The third block a streamed save writes fails: one file of the new volume's disk form.
        auto blocks = std::make_shared<int>(0);
        files.m_streamedWriteCheck = [blocks](uint64_t) { return ++*blocks != 3; };
        runImport(w, dialogs()[c.dialog], rows(f.stackMap, c.segy, c.name),
                  {{QString("Replace ") + c.kind + " " + c.name + "?", "Yes"}, {"was not imported", "OK"}});
        files.m_streamedWriteCheck = nullptr;
        EXPECT_EQ(changedPaths(before, folderFiles(folder)), std::vector<std::string>{});
        EXPECT_EQ(folderEntries(std::filesystem::path(folder).parent_path().string()),
                  std::set<std::string>{std::string(c.name) + "/"});
    }
    // The words of the warning, once more with the box read.
    auto blocks = std::make_shared<int>(0);
    files.m_streamedWriteCheck = [blocks](uint64_t) { return ++*blocks != 3; };
    QString said;
    ModalDriver driver;
    driver.press("Import stack", "OK", rows(f.stackMap, f.stackSegy, "s1"));
    driver.press("Replace stack s1?", "Yes");
    driver.press("was not imported", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    capture([&] {
        w.stack_new_segy();
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 3; }, 60000));
    });
    files.m_streamedWriteCheck = nullptr;
    driver.finish();
    EXPECT_TRUE(said.startsWith("Import stack\nThe stack s1 was not imported: cannot write " +
                                QString::fromStdString(f.project->m_folder + "/Stacks/.s1.tmp")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(": Input/output error. The project is as it was.")) << said.toStdString();
    EXPECT_TRUE(w.isEnabled());
}

// A window closed while its import works gets nothing, and the import still puts its volume in
// place: another window of the project lists it.
TEST(ImageProjectManager, AWindowClosedWhileItsImportWorksGetsNothingAndTheVolumeLands)
{
    Fixture f(false, false);
    auto* w = new ImageProjectManagerWidget(f.root, "p");
    std::vector<bool> delivered;
    WorkerRun::setResultHook([&](bool d) { delivered.push_back(d); });
    {
        WorkerLatch latch;
        ModalDriver driver;
        driver.press("Import stack", "OK", rows(f.stackMap, f.stackSegy, "s9"));
        capture([&] {
            w->stack_new_segy();
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        });
        driver.finish();
        delete w;
        latch.open();
        capture([&] { ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, 60000)); });
    }
    WorkerRun::setResultHook({});
    EXPECT_EQ(delivered, std::vector<bool>{false});
    ImageProjectManagerWidget* other = nullptr;
    capture([&] { other = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(other);
    ASSERT_EQ(other->m_stackTable->row_count(), 1u);
    EXPECT_EQ(cell(other->m_stackTable, 0, "Name"), "s9");
}

namespace {

// A post-stack file over the fixture's grid, every bin live (seeds from `seed`), of ns samples,
// written with segyio; cut to `keep` bytes when that is not 0.
std::string writeStackFile(const Fixture& f, const std::string& name, int ns, int seed, size_t keep = 0)
{
    const std::string path = (f.dir / name).string();
    auto traces = ImagingTest::fullGrid(f.grid);
    for (auto& t : traces)
        t.seed += seed;
    ImagingTest::writeSegy(path, ns, traces);
    if (keep > 0)
        std::filesystem::resize_file(path, keep);
    return path;
}

// The samples a trace of writeStackFile holds, as the fixture makes them.
float stackSample(int seed, int k)
{
    ImagingTest::TraceSpec spec;
    spec.seed = seed;
    return ImagingTest::sampleOf(spec, k);
}

} // namespace

// A file that ends inside a trace, imported over stack s1: the question, titled as the question
// it is, says where the file ends and what of it would stand in s1's place before anything is
// replaced (No keeps s1 byte for byte); after Yes, and at once for a new name, the import's
// closing words say it again.
TEST(ImageProjectManager, AFileCutInsideATraceIsSaidBeforeItReplacesAStackAndWhenImported)
{
    Fixture f(true, false);
    ImageProjectManagerWidget* wp = nullptr;
    capture([&] { wp = new ImageProjectManagerWidget(f.root, "p"); });
    std::unique_ptr<ImageProjectManagerWidget> owner(wp);
    ImageProjectManagerWidget& w = *wp;
    // 12 traces of 240 + 4 · 30 bytes; the copy ends 200 bytes into trace 9.
    const std::string cut = writeStackFile(f, "cut.sgy", 30, 100, 3600 + 8 * 360 + 200);
    const QString words = QString::fromStdString(cut) +
                          " is cut short: file ends inside trace 9: 200 of 360 bytes; the 8 whole traces before it "
                          "are read, the 200 bytes of trace 9 are not";
    const std::string s1 = f.project->stack_path("s1");
    const auto before = folderFiles(s1);

    const auto importCut = [&](const QString& name, const QString& answer, QString* asked, QString* said) {
        ModalDriver driver;
        driver.press("Import stack", "OK", rows(f.stackMap, cut, name));
        if (asked)
            driver.press("Replace stack " + name + "?", answer, [&](QWidget* box) {
                *asked = ModalDriver::titleOrText(box);
                showAndGrab(box, "replace_with_cut_file");
            });
        if (said)
            driver.press(" imported from ", "OK", [&](QWidget* box) { *said = ModalDriver::titleOrText(box); });
        const int boxes = 1 + (asked ? 1 : 0) + (said ? 1 : 0);
        capture([&] {
            w.stack_new_segy();
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == boxes && !w.importing(); }, 60000));
        });
        driver.finish();
    };
    const QString question = "Replace stack\nReplace stack s1?\n\n" + words +
                             ". Only those whole traces would stand in its place.";
    QString asked;
    importCut("s1", "No", &asked, nullptr);
    EXPECT_EQ(asked, question);
    EXPECT_EQ(changedPaths(before, folderFiles(s1)), std::vector<std::string>{});

    QString said;
    importCut("s1", "Yes", &asked, &said);
    EXPECT_EQ(asked, question);
    EXPECT_EQ(said, "Import stack\nStack s1 imported from " + QString::fromStdString(cut) + ": 8 of 8 traces kept.\n\n" +
                        words + ".");
    EXPECT_EQ(storeOf(s1)->value_get("ArrayLengthZ", ""), "30");

    importCut("s2", "", nullptr, &said);
    EXPECT_EQ(said, "Import stack\nStack s2 imported from " + QString::fromStdString(cut) + ": 8 of 8 traces kept.\n\n" +
                        words + ".");
    ASSERT_EQ(w.m_stackTable->row_count(), 2u);
}

// A stack viewer open while "New stack" replaces its stack with one of another sample count: while
// the import works the viewer, greyed with the project window, says what it waits for, and the
// project window's line says the import is writing once every trace is read; then the viewer
// shows the new volume: its map, the sections of the new samples drawn once a line is picked,
// its mouse read-out on the section's crosslines, its status line saying so. A replacement by
// another program (another project object, whose import this window does not hear) after the
// sections were read is followed at the next reading.
TEST(ImageProjectManager, AStackViewerFollowsAReplacementOfAnotherSampleCount)
{
    Fixture f(true, false);
    const auto owner = openManager(f);
    ImageProjectManagerWidget& w = *owner;
    w.resize(1100, 700);
    w.show();
    clickRow(w.m_stackTableWidget, 0);
    capture([&] { button(&w, "Open selected")->click(); });
    const auto windows = viewerWindows(w);
    ASSERT_EQ(windows.size(), 1u);
    QMainWindow* window = windows.front();
    auto* viewer = qobject_cast<ImageStackManagerWidget*>(window->centralWidget());
    ASSERT_TRUE(viewer);
    // The map colours the bins that hold a trace: not bin (1, 2) of s1 (trace code 2) nor the dead
    // bin (3, 4); bin (2, 3) it does.
    const auto binColoured = [&](const QImage& image, int il, int xl) {
        const Grid3D& g = *f.project->m_grid;
        const Viewport2D& v = *viewer->m_map->m_viewport;
        const QPoint at = viewer->m_map->m_painter->mapTo(
            window, QPoint(int(g.worldX(il, xl) * v.m_ScaleX + v.m_OffsetX), int(g.worldY(il, xl) * v.m_ScaleY + v.m_OffsetY)));
        return colouredPixels(image, QRect(at, QSize(1, 1))) == 1;
    };
    const QImage first = showAndGrab(window, "viewer_before_the_replacement");
    EXPECT_TRUE(binColoured(first, 2, 3));
    EXPECT_FALSE(binColoured(first, 1, 2));
    EXPECT_FALSE(binColoured(first, 3, 4));

    const std::string longer = writeStackFile(f, "longer.sgy", 80, 300);
    // The worker is held at its start, then once in the writing of the volume's files, a few
    // files into them.
    struct Hold {
        std::mutex m;
        std::condition_variable cv;
        int blocks = 0;
        bool reached = false;
        bool go = false;
    };
    auto hold = std::make_shared<Hold>();
    const auto interface = std::this_thread::get_id();
    auto& files = QuandorFileSystem::singleton();
    files.m_streamedWriteCheck = [hold, interface](uint64_t) {
        if (std::this_thread::get_id() == interface)
            return true;
        std::unique_lock<std::mutex> lock(hold->m);
        if (!hold->reached && ++hold->blocks == 5) {
            hold->reached = true;
            hold->cv.notify_all();
            hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->go; });
        }
        return true;
    };
    QString waiting, writingLine, said;
    int writingValue = -1;
    {
        WorkerLatch latch;
        ModalDriver driver;
        driver.press("Import stack", "OK", rows(f.stackMap, longer, "s1"));
        driver.press("Replace stack s1?", "Yes");
        driver.press(" imported from ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
        capture([&] {
            w.stack_new_segy();
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
            EXPECT_FALSE(viewer->isEnabled());
            waiting = window->statusBar()->currentMessage();
            EXPECT_EQ(viewer->m_notice, waiting);
            showAndGrab(window, "viewer_waiting_for_the_import");
            latch.open();
            {
                std::unique_lock<std::mutex> lock(hold->m);
                ASSERT_TRUE(hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->reached; }));
            }
            // The bar follows the count at its next look.
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.m_progress->text().contains("writing") && w.m_progress->value() > 0; },
                                        10000));
            writingLine = w.m_progress->text();
            writingValue = w.m_progress->value();
            showAndGrab(&w, "import_writing_the_volume");
            {
                std::lock_guard<std::mutex> lock(hold->m);
                hold->go = true;
                hold->cv.notify_all();
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 3; }, 60000));
        });
        driver.finish();
    }
    files.m_streamedWriteCheck = nullptr;
    EXPECT_EQ(waiting, "Waiting for the import of stack s1 into this project to end");
    // Counted file by file, up to the files of the stack's array: its disk form and its record.
    const auto arrayFiles = folderFiles(f.project->stack_path("s1") + "/Arrays/Stack").size();
    EXPECT_EQ(arrayFiles, 1u + 1u + 3u + 4u + 80u + 1u);
    const QRegularExpression counted("^Importing stack s1: writing file ([0-9]+) of ([0-9]+)$");
    const auto match = counted.match(writingLine);
    ASSERT_TRUE(match.hasMatch()) << writingLine.toStdString();
    EXPECT_EQ(match.captured(2).toULongLong(), arrayFiles);
    EXPECT_EQ(match.captured(1).toInt(), writingValue);
    EXPECT_LT(writingValue, int(arrayFiles));
    EXPECT_EQ(said, "Import stack\nStack s1 imported from " + QString::fromStdString(longer) + ": 12 of 12 traces kept.");
    EXPECT_TRUE(viewer->isEnabled());

    // The sections are the new volume's: 80 samples a trace, as the file holds them.
    ASSERT_TRUE(viewer->m_stack);
    EXPECT_EQ(viewer->m_stack->m_lengthZ, 80);
    EXPECT_EQ(viewer->m_notice, "Stack s1 was replaced: shown from its new volume, 80 samples a trace");
    EXPECT_EQ(window->statusBar()->currentMessage(), viewer->m_notice);
    const auto checkSections = [&](int samples, int seed) {
        ASSERT_TRUE(viewer->m_inlineGather && viewer->m_crosslineGather);
        ASSERT_EQ(viewer->m_inlineGather->traceCount(), 4);
        ASSERT_EQ(viewer->m_crosslineGather->traceCount(), 3);
        for (int c = 0; c < 4; ++c) {
            auto trace = viewer->m_inlineGather->getTrace(c, false);
            ASSERT_EQ(trace->m_samples->m_length, uint64_t(samples));
            // Inline 2 is the grid's second row: bins 4..7 in the file's order.
            for (int k : {0, samples / 2, samples - 1})
                EXPECT_EQ(trace->m_samples->m_data[k], stackSample(seed + 4 + c, k)) << c << " " << k;
        }
    };
    // The user picks a line only now: read through what the viewer held of s1 (50 samples a
    // trace), the new files would give sections of nothing.
    viewer->m_leInline->setText("2");
    viewer->m_leCrossline->setText("3");
    capture([&] { QTest::keyClick(viewer->m_leCrossline, Qt::Key_Return); });
    checkSections(80, 300);
    const QImage after = showAndGrab(window, "viewer_after_the_replacement");
    EXPECT_GT(pixelsOf(after, inside(window, viewer->m_inlineSection->m_plot->m_painter), QColor(0, 0, 0)), 200);
    EXPECT_GT(pixelsOf(after, inside(window, viewer->m_crosslineSection->m_plot->m_painter), QColor(0, 0, 0)), 200);
    EXPECT_EQ(viewer->m_cursorMarker->m_grid, viewer->m_stack->m_grid);
    // The new stack fills all 12 bins: the map colours them all.
    for (const auto& [il, xl] : {std::make_pair(2, 3), std::make_pair(1, 2), std::make_pair(3, 4)})
        EXPECT_TRUE(binColoured(after, il, xl)) << il << " " << xl;

    // The mouse at the middle of the inline section reads one of the middle crosslines (of 1 to 4).
    const auto readOut = [&] {
        Painter_CompositeWidget* plot = viewer->m_inlineSection->m_plot;
        const Viewport2D& v = *plot->m_viewport;
        ASSERT_NE(v.m_ScaleX, 0.0);
        viewer->m_inlineMover->m_Outside = false;
        viewer->m_inlineMover->m_WorldX = (plot->m_painter->width() / 2.0 - v.m_OffsetX) / v.m_ScaleX;
        capture([&] { viewer->handle_inline_mouse_move(nullptr); });
        const QString crossline = viewer->m_labelMouseCrossline->text();
        const int read = crossline.mid(QString("<font color=red>").size()).section('<', 0, 0).toInt();
        EXPECT_GE(read, 2) << crossline.toStdString();
        EXPECT_LE(read, 3) << crossline.toStdString();
        EXPECT_EQ(viewer->m_labelMouseInline->text(), "<font color=red>2</font>");
    };
    readOut();

    // Another program puts the 50-sample stack back: the next reading shows it.
    auto other = f.open();
    capture([&] { ASSERT_TRUE(other->stack_import_segy(f.stackSegy, f.stackMap, "Depth", "s1", 0, 4)); });
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->m_stack->m_lengthZ, 80);
    capture([&] { QTest::keyClick(viewer->m_leCrossline, Qt::Key_Return); });
    ASSERT_TRUE(viewer->m_stack);
    EXPECT_EQ(viewer->m_stack->m_lengthZ, 50);
    EXPECT_EQ(viewer->m_notice, "Stack s1 was replaced: shown from its new volume, 50 samples a trace");
    EXPECT_EQ(viewer->m_inlineGather->traceCount(), 4);
    readOut();
    checkSections(50, 0);
}

// The velocity viewer follows its volume the same way: an import that puts v1 in place again with
// every second sample leaves the viewer reading the new volume (its sections and depth slice too),
// and its status line says so.
TEST(ImageProjectManager, AVelocityViewerFollowsAReplacementOfAnotherSampleCount)
{
    Fixture f(true, false);
    const auto owner = openManager(f);
    ImageProjectManagerWidget& w = *owner;
    capture([&] { w.velocity_open(); });
    const auto windows = viewerWindows(w);
    ASSERT_EQ(windows.size(), 1u);
    auto* viewer = qobject_cast<ImageVelocityViewerWidget*>(windows.front()->centralWidget());
    ASSERT_TRUE(viewer && viewer->m_velocity);
    EXPECT_EQ(viewer->m_velocity->m_lengthZ, 50);

    runImport(w, dialogs()[2], rows(f.stackMap, f.velocitySegy, "v1", {{"Output decimation", "2"}}),
              {{"Replace velocity v1?", "Yes"}, kImported});
    ASSERT_TRUE(viewer->m_velocity);
    EXPECT_EQ(viewer->m_velocity->m_lengthZ, 25);
    EXPECT_EQ(viewer->m_inlineSlice->m_volume, viewer->m_velocity);
    EXPECT_EQ(viewer->m_notice, "Velocity v1 was replaced: shown from its new volume, 25 samples a trace");
    EXPECT_EQ(windows.front()->statusBar()->currentMessage(), viewer->m_notice);
    showAndGrab(windows.front(), "velocity_viewer_after_the_replacement");
}

// "Clone selected" over the velocity a viewer shows: the copy runs on a worker, the project window
// greyed with its line and the viewer greyed saying what it waits for; then the viewer reads the
// clone (another sample count) and its status line says so, and the clone's words close it.
TEST(ImageProjectManager, AVelocityViewerFollowsACloneOverItsVolume)
{
    Fixture f(true, false);
    capture([&] { ASSERT_TRUE(f.project->velocity_import_segy(f.velocitySegy, f.stackMap, "Depth", "v2", 0, 4, 2)); });
    const auto owner = openManager(f);
    ImageProjectManagerWidget& w = *owner;
    w.resize(1100, 700);
    w.show();
    capture([&] { w.velocity_open(); });
    const auto windows = viewerWindows(w);
    ASSERT_EQ(windows.size(), 1u);
    QMainWindow* window = windows.front();
    auto* viewer = qobject_cast<ImageVelocityViewerWidget*>(window->centralWidget());
    ASSERT_TRUE(viewer);
    capture([&] { viewer->m_comboVelocity->setCurrentText("v2"); });
    ASSERT_TRUE(viewer->m_velocity);
    ASSERT_EQ(viewer->m_velocity->m_name, "v2");
    EXPECT_EQ(viewer->m_velocity->m_lengthZ, 25);

    QString waiting, line, said;
    {
        WorkerLatch latch;
        ModalDriver driver;
        driver.expect("Clone velocity", [](QWidget* d) {
            d->findChild<QLineEdit*>()->setText("v2");
            ModalDriver::clickButton(d, "OK");
        });
        driver.press("Replace velocity v2?", "Yes");
        driver.press(" cloned as ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
        capture([&] {
            clickRow(w.m_velocityTableWidget, 0);
            button(&w, "Clone selected")->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
            EXPECT_FALSE(viewer->isEnabled());
            EXPECT_FALSE(w.isEnabled());
            waiting = window->statusBar()->currentMessage();
            line = w.m_progress->text();
            showAndGrab(&w, "clone_copying");
            showAndGrab(window, "viewer_waiting_for_the_clone");
            latch.open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 3 && !w.importing(); }, 60000));
        });
        driver.finish();
    }
    EXPECT_EQ(waiting, "Waiting for the clone of velocity v1 as v2 to end");
    EXPECT_EQ(line, "Cloning velocity v1 as v2");
    EXPECT_EQ(said, "Clone velocity\nVelocity v1 cloned as v2.");
    EXPECT_TRUE(viewer->isEnabled());
    ASSERT_TRUE(viewer->m_velocity);
    EXPECT_EQ(viewer->m_velocity->m_lengthZ, 50);
    EXPECT_EQ(viewer->m_inlineSlice->m_volume, viewer->m_velocity);
    EXPECT_EQ(viewer->m_notice, "Velocity v2 was replaced: shown from its new volume, 50 samples a trace");
    EXPECT_EQ(window->statusBar()->currentMessage(), viewer->m_notice);
    ASSERT_EQ(w.m_velocityTable->row_count(), 2u);
    EXPECT_EQ(folderEntries(f.root + "/Images/p/Velocities"), (std::set<std::string>{"v1/", "v2/"}));
    // The depth slice of the clone is drawn on the viewer's map.
    const QImage after = showAndGrab(window, "velocity_viewer_after_the_clone");
    EXPECT_GT(colouredPixels(after, inside(window, viewer->m_map->m_painter)), 10000);
}

// A clone from or over a velocity that another work of this program is importing (the project's
// mark) is refused before anything is copied, saying why; once that import has ended it is made.
TEST(ImageProjectManager, ACloneIsRefusedWhileThisProgramImportsItsVolume)
{
    Fixture f(true, false);
    const auto owner = openManager(f);
    ImageProjectManagerWidget& w = *owner;
    w.resize(1000, 700);
    const auto before = folderTree(f.root + "/Images/p/Velocities");
    const auto clone = [&](const std::vector<std::pair<QString, QString>>& boxes, QString* said) {
        ModalDriver driver;
        driver.expect("Clone velocity", [](QWidget* d) {
            d->findChild<QLineEdit*>()->setText("v3");
            ModalDriver::clickButton(d, "OK");
        });
        for (const auto& [text, answer] : boxes)
            driver.press(text, answer, [said](QWidget* box) { *said = ModalDriver::titleOrText(box); });
        capture([&] {
            clickRow(w.m_velocityTableWidget, 0);
            button(&w, "Clone selected")->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2 && !w.importing(); }, 60000));
        });
        driver.finish();
    };
    QString said;
    {
        auto importing = w.m_project->importMark("velocity v1");
        clone({{"is being imported in this program", "OK"}}, &said);
    }
    EXPECT_EQ(said, "Clone velocity\nVelocity v1 was not cloned as v3: the velocity v1 is being imported in this "
                    "program. Clone it once the import has ended.");
    EXPECT_EQ(changedPaths(before, folderTree(f.root + "/Images/p/Velocities")), std::vector<std::string>{});
    EXPECT_EQ(w.m_velocityTable->row_count(), 1u);

    clone({{"Velocity v1 cloned as v3.", "OK"}}, &said);
    ASSERT_EQ(w.m_velocityTable->row_count(), 2u);
    EXPECT_EQ(cell(w.m_velocityTable, 1, "Name"), "v3");
}
