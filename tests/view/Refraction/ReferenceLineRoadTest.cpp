// The refraction road through the windows on a real line (the reference data's pyrefra-profile5:
// 31 shot files of 60 traces, 100 ms of pre-trigger, a person's first-break picks), as a new user
// takes it: the SEG-Y import dialog with a header map made in the editor it opens (lag time A for
// the first-sample time), the person's picks drawn trace by trace in the picking window, a
// delay-time model with one branch drawn in the branch editor, the standard analysis through the
// built runner, a model with a weathering velocity, statics and their export. A second road takes
// the same picks from their file through the window's Picks -> Import picks and reaches the same
// model. Each step is checked where its user sees it (pictures, dialog texts) and in what it
// stored; no dialog or window shows the null marker -9999 as a number.

#include "JobTestSupport.h"
#include "ModalSteps.h"
#include "ReferenceLine.h"
#include "ReferenceLineLeastSquares.h"
#include "Mouse.h"
#include "FileDialogAnswers.h"
#include "GridFields.h"
#include "RefractionTestSupport.h"
#include "ReferenceLineRoadSupport.h"

#include "DelayTime/BranchLocation.h"
#include "DelayTime/BranchWidget.h"
#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeMapWidget.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/NewDTModelWidget.h"
#include "DelayTime/NewModelDialogs.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Project/BasicQuandorAppWidget.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "Segy/SegyDictionaryEditorWidget.h"
#include "Segy/SegyMapWidgets.h"
#include "Segy/SegyWidget.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/StaticsButton.h"
#include "Shared/StaticsComputationWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/ViewKeyNames.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
namespace {


// Every text the widget tree shows a person: labels, line edits, buttons, combo entries, item
// views. Null markers appear as "-9999" (with or without decimals).
QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    auto visible = [root](QWidget* w) { return w->isVisibleTo(root) || w == root; };
    for (auto* w : root->findChildren<QLabel*>())
        if (visible(w))
            texts << w->text();
    for (auto* w : root->findChildren<QLineEdit*>())
        if (visible(w))
            texts << w->text();
    for (auto* w : root->findChildren<QComboBox*>())
        if (visible(w))
            texts << w->currentText();
    for (auto* w : root->findChildren<QAbstractItemView*>()) {
        if (!visible(w) || !w->model())
            continue;
        auto* m = w->model();
        for (int r = 0; r < std::min(m->rowCount(), 500); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                texts << m->data(m->index(r, c)).toString();
    }
    return texts;
}

void expectNoNullShown(QWidget* root, const std::string& step)
{
    for (const QString& t : shownTexts(root))
        EXPECT_FALSE(t.contains("-9999")) << step << ": shows \"" << t.toStdString() << "\"";
}

// Mean absolute amplitude of the samples in [from, to) ms of a trace on its own time axis.
double meanAmplitude(const std::shared_ptr<Trace>& trace, double t0, double interval, double from, double to)
{
    const auto n = static_cast<long>(trace->m_samples->m_length);
    long a = std::max(0L, std::lround((from - t0) / interval));
    long b = std::min(n, std::lround((to - t0) / interval));
    double sum = 0;
    for (long k = a; k < b; ++k)
        sum += std::fabs(trace->m_samples->get(uint64_t(k)));
    return b > a ? sum / double(b - a) : 0;
}

QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (auto* button : dialog->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

// The picture of shot point 8 in the picking window and of its window: every (trace, pick) drawn
// in the pick colour within 3 pixels of where it lies.
void expectPicksDrawn(RefractionSeismicWidget& p, QWidget& window, const std::vector<std::pair<int, double>>& picks,
                      const std::string& tag)
{
    auto& g = p.m_gather;
    const QImage plot = showAndGrab(p.m_gatherPlot, tag + "2_PickedShot8");
    showAndGrab(&window, tag + "2_PickerWindow");
    QColor pickColour;
    for (const auto& entry : p.m_wiggles->m_pickEntries)
        if (entry->m_column == "Pick_User")
            pickColour = entry->m_color;
    ASSERT_TRUE(pickColour.isValid());
    const QPoint inPlot = surface(p)->mapTo(p.m_gatherPlot, QPoint(0, 0));
    int marked = 0;
    for (const auto& [t, pick] : picks) {
        const QPoint at = pixelOf(p, g->getTrace(t, false)->m_worldX, pick) + inPlot;
        bool found = false;
        for (int dx = -3; dx <= 3 && !found; ++dx)
            for (int dy = -3; dy <= 3 && !found; ++dy)
                found = plot.rect().contains(at + QPoint(dx, dy)) && plot.pixelColor(at + QPoint(dx, dy)) == pickColour;
        marked += found ? 1 : 0;
    }
    EXPECT_EQ(marked, int(picks.size()));
}

} // namespace

// How the person's picks reach the merge: drawn trace by trace in the picking window, or
// imported from their file through the refraction window's Picks -> Import picks.
enum class PicksBy { Drawing, Importing };

// What a road ends with: the model's figures and every shot's and station's static by ID.
struct RoadFigures {
    bool reached = false;
    double refractorVelocity = NAN;
    double weatheringVelocity = NAN;
    double delayTime = NAN;
    double coverThickness = NAN;
    std::map<std::string, std::map<int64_t, double>> statics; // "shot" or "station" -> ID -> static
};

// The person's picks with the geometry columns of picks.csv: (source x, receiver x, pick).
std::vector<std::tuple<double, double, double>> personPickRows(const std::string& line)
{
    std::vector<std::tuple<double, double, double>> rows;
    std::ifstream csv(line + "/picks.csv");
    std::string text;
    std::getline(csv, text);
    while (std::getline(csv, text)) {
        std::vector<std::string> f;
        std::stringstream s(text);
        for (std::string x; std::getline(s, x, ',');)
            f.push_back(x);
        if (f.size() >= 7)
            rows.emplace_back(std::stod(f[3]), std::stod(f[4]), std::stod(f[6]));
    }
    return rows;
}

// One road from the SEG-Y files to the exported statics for the project of that name; the
// pictures of the road that imports the picks carry "Imported_" before their names.
void road(PicksBy way, const std::string& project, RoadFigures& figures)
{
    const std::string line = referenceLine();
    ASSERT_FALSE(line.empty());
    const std::string tag = way == PicksBy::Drawing ? "" : "Imported_";
    const QString projectName = QString::fromStdString(project);
    // The pick import is one more job the window starts.
    const size_t importStarts = way == PicksBy::Importing ? 1 : 0;
    const auto person = referenceLinePicks(line);
    ASSERT_EQ(person.size(), 1858u);
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    QuandorAppData::singleton().path_SetQuandorData(root);
    QuandorAppData::singleton().quandorPathList_set({root});
    QuandorAppData::singleton().suggestions_set(false);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    RecordingStarter starter;

    // ---- 1. the import dialog, the map made in the editor it opens ---------------------------
    const std::vector<std::string> files = referenceLineShotFiles(line);
    const std::string mapBase = root + (way == PicksBy::Drawing ? "/profil5" : "/profil5_imported");
    const std::string made = mapBase + ".segy_csv";
    QString firstSample;
    bool opened = false, mapMade = false;
    std::map<std::string, QStringList> mapValues;
    {
        BasicQuandorAppWidget project;
        project.resize(1100, 700);
        ModalDriver driver;
        driver
            .expect("SEGY import", pressLater("Open SEG-Y dictionary editor",
                                              [&](QWidget* dialog) {
                                                  auto* list = dialog->findChild<MultiFileSelectionWidget*>();
                                                  for (const auto& f : files)
                                                      list->addFile(QString::fromStdString(f));
                                                  field<QLineEdit>(dialog, "Project name")->setText(projectName);
                                                  auto* units = field<QComboBox>(dialog, "Units");
                                                  units->setCurrentIndex(units->findText("Meters"));
                                                  auto* generation = field<QComboBox>(dialog, "Dataset generation");
                                                  generation->setCurrentIndex(1);
                                              }))
            .expect("SEG-Y dictionary editor", later([&](QWidget* editor) {
                editor->findChild<SegyWidget*>()->open();
                opened = true;
            }))
            .expect("Select SEG-Y file", answerWith(QString::fromStdString(files[0]), "Open"))
            .expect("SEG-Y dictionary editor",
                    later(
                        [&](QWidget* editor) {
                            editor->findChild<SegyWidget*>()->m_editor->newMap();
                            mapMade = true;
                        },
                        [&] { return opened; }))
            .expect("Name of new dictionary file", answerWith(QString::fromStdString(mapBase), "Save"))
            .expect("SEG-Y dictionary editor", later([&](QWidget* editor) {
                auto* tool = editor->findChild<SegyWidget*>();
                auto* form = tool->m_editor->m_form;
                auto& map = *tool->m_dictionary;
                auto row = [&](const std::string& table, const std::string& column) {
                    for (unsigned i = 0; i < map.size(); ++i)
                        if (map.get(i)->m_tableName == table && map.get(i)->m_columnName == column)
                            return size_t(i);
                    ADD_FAILURE() << "no map row " << table << " " << column;
                    return size_t(0);
                };
                auto enter = [](QLineEdit* edit, const QString& text) {
                    edit->setText(text);
                    QTest::keyClick(edit, Qt::Key_Return);
                };
                // The line's shot point and receiver number words (bytes 17 and 13).
                enter(form->m_byte[row(WG::Shot, WG::PointNumber)], "17");
                enter(form->m_byte[row(WG::Station, WG::PointNumber)], "13");
                // Lag time A gives the first-sample time.
                const size_t n = map.size();
                form->m_status[n]->pressed();
                form->m_table[n]->setCurrentIndex(form->m_table[n]->findText("Trace"));
                form->m_column[n]->setCurrentIndex(form->m_column[n]->findText("LagTimeA"));
                form->m_headerType[n]->setCurrentIndex(form->m_headerType[n]->findText("Int16"));
                enter(form->m_byte[n], "105");
                firstSample = tool->m_editor->m_firstSampleLabel->text();
                for (const auto& [key, r] : std::map<std::string, size_t>{{"shot", row(WG::Shot, WG::PointNumber)},
                                                                         {"station", row(WG::Station, WG::PointNumber)},
                                                                         {"shotX", row(WG::Shot, WG::Easting)},
                                                                         {"stationX", row(WG::Station, WG::Easting)},
                                                                         {"scalar", row(WG::Scalar, WG::CoordinateScalar)}})
                    for (int t = 0; t < 5; ++t)
                        mapValues[key] << form->m_values[r][size_t(t)]->text();
                editor->resize(1400, 900);
                showAndGrab(editor, tag + "1_HeaderMapEditor");
                expectNoNullShown(editor, "header map editor");
                ModalDriver::clickButton(editor, "Close");
            }, [&] { return mapMade; }))
            .expect("SEGY import", pressLater("OK", [&](QWidget* dialog) {
                EXPECT_EQ(field<QLineEdit>(dialog, "Header map")->text().toStdString(), made);
                EXPECT_EQ(dialog->findChild<MultiFileSelectionWidget*>()->selected_std(), files);
                EXPECT_EQ(field<QLineEdit>(dialog, "Project name")->text(), projectName);
                dialog->resize(800, 700);
                showAndGrab(dialog, tag + "1_ImportDialog");
            }));
        const Captured shown = capture([&] { project.new_import_segy(); });
        driver.finish();
        printOnFailure(shown);
    }
    EXPECT_TRUE(firstSample.contains("First sample at -100 ms (minus lag time A, bytes 105-106)"))
        << firstSample.toStdString();
    // sp01: shot point 1, receivers 1..5 at 0, 0.94, 1.92 ... m in cm under scalar -100.
    EXPECT_EQ(mapValues["shot"], QStringList({"1", "1", "1", "1", "1"}));
    EXPECT_EQ(mapValues["station"], QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(mapValues["scalar"], QStringList({"-100", "-100", "-100", "-100", "-100"}));
    ASSERT_EQ(starter.starts().size(), 1u);
    {
        auto job = lastJobRequest();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->value_get("ClassName", ""), "SegyImportHDF5");
        EXPECT_EQ(job->value_get("Dictionary", ""), made);
    }
    auto imported = runSavedJob(root, reader, "import", false);
    ASSERT_TRUE(imported);

    // What the import stored: 31 shots, 60 stations at the line's positions, every trace's first
    // sample 100 ms before the shot instant.
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = Program_Merge_Collection::singleton().merge(project, root); });
    ASSERT_TRUE(merge && merge->valid());
    auto shots = merge->geometry_Shot();
    auto stations = merge->geometry_Station();
    ASSERT_EQ(shots->row_count(), 31u);
    ASSERT_EQ(stations->row_count(), 60u);
    std::map<int, int64_t> shotID; // shot point -> ID
    std::map<int, double> shotX;
    for (uint64_t r = 0; r < shots->row_count(); ++r) {
        const int point = int(std::lround(cell(shots, r, "PointNumber")));
        shotID[point] = std::llround(cell(shots, r, "ShotID"));
        shotX[point] = cell(shots, r, "Easting");
    }
    ASSERT_EQ(shotID.size(), 31u);
    EXPECT_NEAR(shotX[1], 0.0, 1e-6);
    EXPECT_NEAR(shotX[31], 60.13, 1e-6);

    // ---- 2. the person's picks drawn in the picking window, trace by trace --------------------
    TabbedWindow window([&] {
        auto o = DataStore::instance();
        o->value_put("Merge_Name", project);
        o->value_put("QuandorPath", root);
        return o;
    }(), false);
    window.resize(1300, 900);
    window.show();
    RefractionSeismicWidget* picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPicker(window, picker));
    RefractionSeismicWidget& p = *picker;
    window.m_tabsMain->setCurrentWidget(&p);
    if (way == PicksBy::Drawing) {
        auto* leftButton = p.m_hotKeys->m_leftButtonCombo;
        leftButton->setCurrentIndex(leftButton->findText(QString::fromStdString(PickerMouseStrings::PolyLine_Add_Picks_No_Snap)));
        ASSERT_EQ(leftButton->currentText().toStdString(), PickerMouseStrings::PolyLine_Add_Picks_No_Snap);
        double msPerPixel = 0;
        int onArrival = 0, compared = 0, zeroAtMinus100 = 0, tracesSeen = 0;
        for (const auto& [point, id] : shotID) {
            capture([&] { loadID(p, QString::number(id)); });
            ASSERT_TRUE(p.m_gather) << point;
            auto& g = p.m_gather;
            ASSERT_EQ(g->traceCount(), 60) << point;
            // Drawn once the window has painted the new gather.
            EXPECT_TRUE(QTest::qWaitFor([&] { return drawnOrder(g).size() == 60; }, 10000)) << point;
            const std::vector<int> order = drawnOrder(g);
            ASSERT_EQ(order.size(), 60u) << point;
            msPerPixel = std::max(msPerPixel, 1.0 / std::fabs(p.m_gatherPlot->m_viewport->m_ScaleY));
            std::vector<std::pair<int, double>> picked; // (trace, person pick)
            std::vector<int> unpicked;
            for (int t : order) {
                const int receiver = int(headerOf(g, t, "Station", "PointNumber"));
                const auto it = person.find({point, receiver});
                if (it == person.end())
                    unpicked.push_back(t);
                else
                    picked.push_back({t, it->second.pick});
            }
            // One multiline through the picks, left to right, ended by a double click; it starts and
            // ends a third of a trace beyond the outer traces, as a user's line does, so that a pixel's
            // rounding cannot leave them outside.
            const double spacing = (g->getTrace(order.back(), false)->m_worldX - g->getTrace(order.front(), false)->m_worldX) / 59;
            std::vector<std::pair<double, double>> vertices;
            for (const auto& [t, pick] : picked)
                vertices.push_back({g->getTrace(t, false)->m_worldX, pick});
            vertices.insert(vertices.begin(), {vertices.front().first - spacing / 3, vertices.front().second});
            vertices.push_back({vertices.back().first + spacing / 3, vertices.back().second});
            capture([&] {
                for (size_t k = 0; k < vertices.size(); ++k) {
                    const QPoint at = pixelOf(p, vertices[k].first, vertices[k].second);
                    mouseTo(surface(p), at);
                    if (k + 1 < vertices.size())
                        QTest::mouseClick(surface(p), Qt::LeftButton, Qt::NoModifier, at);
                    else
                        doubleClick(surface(p), at);
                }
                // The traces the person left unpicked: "W" kills what the line gave them.
                for (int t : unpicked)
                    pressOver(p, Qt::Key_W, t, 10);
            });
            if (point == 8) {
                // The picture: the pick colour where the person's picks lie.
                ASSERT_NO_FATAL_FAILURE(expectPicksDrawn(p, window, picked, tag));
                expectNoNullShown(&p, "picking window");
            }
            // The picks lie on the first onsets the trace shows: quiet before, energy after.
            for (const auto& [t, pick] : picked) {
                auto trace = g->getTrace(t, false);
                ++tracesSeen;
                zeroAtMinus100 += trace->getInitialTime0() == -100.0f ? 1 : 0;
                if (std::fabs(g->headerDouble(t, "Trace", "Offset")) < 3)
                    continue;
                const double before = meanAmplitude(trace, trace->getInitialTime0(), g->m_sampleInterval, pick - 20, pick - 3);
                const double after = meanAmplitude(trace, trace->getInitialTime0(), g->m_sampleInterval, pick, pick + 10);
                ++compared;
                onArrival += after > 2 * before ? 1 : 0;
            }
        }
        EXPECT_EQ(zeroAtMinus100, tracesSeen);
        EXPECT_GT(onArrival, compared * 8 / 10) << onArrival << " of " << compared;
        ASSERT_GT(msPerPixel, 0);
        std::cout << "picking resolution " << msPerPixel << " ms per pixel" << std::endl;
    } else {
        // ---- 2. the person's picks through Picks -> Import picks --------------------------------
        // The picking window shows shot point 8 before the import, so that the picks can be seen
        // to arrive in the open window.
        capture([&] { loadID(p, QString::number(shotID[8])); });
        ASSERT_TRUE(p.m_gather);
        EXPECT_TRUE(QTest::qWaitFor([&] { return drawnOrder(p.m_gather).size() == 60; }, 10000));
        // The file a person who picked elsewhere brings: source x, source y, receiver x,
        // receiver y and pick after the shot instant, blank-separated, under a header line.
        const std::string file = root + "/Profil5 hand picks.txt";
        {
            std::ofstream out(file);
            out << "# Fontaines salees Profil5, hand picks\nsx sy rx ry pick_ms\n";
            char text[128];
            for (const auto& [sx, rx, pick] : personPickRows(line)) {
                std::snprintf(text, sizeof text, "%.2f 0.00\t%.2f 0.00  %.2f\n", sx, rx, pick);
                out << text;
            }
        }
        auto entry = [](QMenu* menu, const QString& text) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->text() == text)
                    return a;
            return nullptr;
        };
        QAction* imports = entry(window.m_menuPicks, "Import picks");
        ASSERT_TRUE(imports && imports->menu());
        QAction* xyp = entry(imports->menu(), "(sx, sy, rx, ry, p ) file");
        ASSERT_TRUE(xyp);
        {
            // The dialog's file field is filled by its "Select file" button and the file dialog
            // it opens, as a user chooses the file.
            bool chosen = false;
            ModalDriver driver;
            driver
                .expect("ASCII import", later([&](QWidget* dialog) {
                    EXPECT_EQ(field<QComboBox>(dialog, "Import this version")->currentText(), "Pick_User");
                    auto* delimiter = field<QComboBox>(dialog, "Delimiter");
                    delimiter->setCurrentIndex(delimiter->findText("Space"));
                    EXPECT_FALSE(dialog->findChild<QCheckBox*>()->isChecked());
                    QToolButton* select = nullptr;
                    for (auto* b : dialog->findChildren<QToolButton*>())
                        if (b->toolTip() == "Select file" || b->text() == "Select file")
                            select = b;
                    ASSERT_TRUE(select);
                    select->click();
                    chosen = true;
                }))
                .expect("ASCII file", answerWith(QString::fromStdString(file), "Open"))
                .expect("ASCII import", later(
                                            [&](QWidget* dialog) {
                                                EXPECT_EQ(field<QLineEdit>(dialog, "ASCII file")->text().toStdString(), file);
                                                dialog->resize(700, 200);
                                                showAndGrab(dialog, tag + "2_PickImportDialog");
                                                expectNoNullShown(dialog, "pick import dialog");
                                                ModalDriver::clickButton(dialog, "OK");
                                            },
                                            [&] { return chosen; }))
                .press("Pick import running in batch", "OK");
            capture([&] { xyp->trigger(); });
            // The notice does not hold the menu entry: it is answered once the event loop turns.
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 4; }, 5000));
            driver.finish();
        }
        ASSERT_EQ(starter.starts().size(), 2u);
        {
            auto job = lastJobRequest();
            ASSERT_TRUE(job);
            EXPECT_EQ(job->value_get("ClassName", ""), "PickImport_XYP_Job");
            EXPECT_EQ(job->value_get("File", ""), file);
            EXPECT_EQ(job->value_get("Delimit", ""), "Space");
            EXPECT_EQ(job->value_get("pickName", ""), "Pick_User");
        }
        auto picked = runSavedJob(root, reader, "pick import");
        ASSERT_TRUE(picked);
        // The window's message on the finished job, and the picks in the open picking window.
        QString message;
        {
            ModalDriver driver;
            driver.press("Pick import finished", "OK", [&](QWidget* box) {
                message = ModalDriver::titleOrText(box);
                showAndGrab(box, tag + "2_PickImportFinished");
            });
            capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(picked); });
            driver.finish();
        }
        for (const char* text : {"Lines read: 1858 (after one header line)", "Picks written: 1858 into \"Pick_User\"",
                                 "Lines unmatched: 0", "Lines unreadable: 0", "Traces no line matched: 2 (their picks kept)"})
            EXPECT_TRUE(message.contains(text)) << text << "\n" << message.toStdString();
        auto& g = p.m_gather;
        ASSERT_TRUE(g);
        EXPECT_TRUE(QTest::qWaitFor([&] { return drawnOrder(g).size() == 60; }, 10000));
        // The gather the window reads again after the job: found by each trace's receiver.
        auto inGather = [&] {
            int n = 0;
            for (int t = 0; g && t < g->traceCount(); ++t) {
                const auto it = person.find({8, int(headerOf(g, t, "Station", "PointNumber"))});
                n += it != person.end() && std::fabs(pickOf(g, t) - it->second.pick) <= 0.01 ? 1 : 0;
            }
            return n;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return inGather() == 60; }, 10000))
            << inGather() << " of 60: the open window does not show the imported picks of shot point 8";
        EXPECT_TRUE(QTest::qWaitFor([&] { return drawnOrder(g).size() == 60; }, 10000));
        std::vector<std::pair<int, double>> shown; // (trace, person pick)
        for (int t = 0; t < g->traceCount(); ++t) {
            const auto it = person.find({8, int(headerOf(g, t, "Station", "PointNumber"))});
            if (it != person.end())
                shown.push_back({t, it->second.pick});
        }
        ASSERT_EQ(shown.size(), 60u);
        ASSERT_NO_FATAL_FAILURE(expectPicksDrawn(p, window, shown, tag));
        expectNoNullShown(&p, "picking window after the import");
    }

    // Stored: read by a merge of its own, every person's pick as drawn (or imported), the two
    // unpicked traces unpicked.
    {
        // Drawn: a pixel's rounding in time, and in place where the picks climb fast near the
        // shot, within the person's median uncertainty of 1 ms; imported: as the file gives them.
        const double within = way == PicksBy::Drawing ? 1.0 : 0.01;
        int matched = 0, killed = 0;
        std::vector<std::string> off;
        capture([&] {
            auto other = std::make_shared<Program_Merge>(project, root);
            for (const auto& [point, id] : shotID) {
                auto g = Gather::instance();
                other->gather(g, static_cast<long>(id), true, "Shot");
                for (int i = 0; i < g->traceCount(); ++i) {
                    const int receiver = int(headerOf(g, i, "Station", "PointNumber"));
                    const auto it = person.find({point, receiver});
                    const double stored = pickOf(g, i);
                    if (it == person.end()) {
                        killed += stored == -9999 ? 1 : 0;
                        continue;
                    }
                    if (std::fabs(stored - it->second.pick) <= within)
                        ++matched;
                    else
                        off.push_back("shot " + std::to_string(point) + " receiver " + std::to_string(receiver) +
                                      ": stored " + std::to_string(stored) + ", person " +
                                      std::to_string(it->second.pick));
                }
            }
        });
        EXPECT_EQ(matched, 1858);
        for (const auto& o : off)
            ADD_FAILURE() << o;
        EXPECT_EQ(killed, 2);
    }

    // ---- 3. a delay-time model with one branch --------------------------------------------------
    // The person's eye on the picks: the refractor's straight run from 10 to 55 m offset.
    std::vector<std::pair<double, double>> refracted, direct;
    for (const auto& [key, pk] : person) {
        const double x = std::fabs(pk.offset);
        if (x >= 10 && x <= 55)
            refracted.push_back({x, pk.pick});
        if (x > 0.5 && x <= 6)
            direct.push_back({x, pk.pick});
    }
    const auto [slope, intercept] = fitLine(refracted);
    const double apparentV1 = 1000 / slope;
    // The first arrivals before the crossover (about 8 m): the weathering velocity a user reads
    // off the picks.
    const double v0 = std::round(1000 / fitLine(direct).first / 10) * 10;
    std::cout << "picks: refractor line " << apparentV1 << " m/s, intercept " << intercept << " ms; direct wave "
              << v0 << " m/s" << std::endl;

    std::string model;
    {
        ModalDriver driver;
        driver.expect("Create new delay time model", [&](QWidget* dialog) {
            auto* form = dialog->findChild<NewDTModelWidget*>();
            form->m_name->setText("Road");
            form->m_spacing->setText("2");
            QTest::keyClick(form->m_spacing, Qt::Key_Return);
            expectNoNullShown(dialog, "new model dialog");
            showAndGrab(dialog, tag + "3_NewModel");
            ModalDriver::clickButton(dialog, "OK");
        });
        capture([&] { model = NewModelDialogs::create_delaytime(nullptr, merge); });
        driver.finish();
    }
    ASSERT_EQ(model, "Road");

    QuandorAppData::singleton().suggestions_set(true);
    DelayTimeWidget* dt = nullptr;
    double branchVelocity = 0;
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        driver.press("Suggested next step", "No branches assigned - open branch assignment dialog");
        driver.expect("Branch Assignment", [&](QWidget* dialog) {
            auto* editor = dialog->findChild<BranchWidget*>();
            RefractionMapWidget* map = editor->m_map;
            // The user sees the map before clicking on it.
            dialog->resize(1400, 900);
            showAndGrab(dialog, tag + "3_BranchAssignmentOpened");
            click(map->m_plot->m_painter, mapPixel(map, 30, 0));
            EXPECT_TRUE(editor->m_location);
            editor->m_plotKeyUIH->m_Key = Qt::Key_1;
            editor->handlePlotKey(editor->m_plotKeyUIH.get());
            auto& drag = *editor->m_plotLineUIH;
            drag.m_StartX = 10, drag.m_StartY = intercept + 10 * slope;
            drag.m_EndX = 55, drag.m_EndY = intercept + 55 * slope;
            drag.m_Dragging = false;
            editor->handlePlotLine(&drag);
            if (editor->m_location)
                branchVelocity = editor->m_location->m_velocities->get(uint64_t{1});
            const QImage shown = showAndGrab(dialog, tag + "3_BranchAssignment");
            // The branch is drawn as a band over its offsets, the picks over it.
            QWidget* plot = editor->m_plot->m_painter;
            const QRect r(plot->mapTo(dialog, QPoint(0, 0)), plot->size());
            int band = 0;
            for (int y = r.top(); y <= r.bottom(); y += 2)
                for (int x = r.left(); x <= r.right(); x += 2) {
                    const QColor c = shown.pixelColor(x, y);
                    band += c.red() > 200 && c.green() < 160 && c.blue() < 160 ? 1 : 0;
                }
            EXPECT_GT(band, r.width() * r.height() / 4 / 10) << "no branch band drawn";
            expectNoNullShown(dialog, "branch assignment");
            ModalDriver::clickButton(dialog, "OK");
        });
        driver.press("Interpolate delay times/velocities to shots/stations?", "Yes");
        driver.press("Suggested next step", "Perform standard delay time analysis");
        driver.expect("Delay time analysis", [&](QWidget* dialog) {
            expectNoNullShown(dialog, "analysis dialog");
            showAndGrab(dialog, tag + "4_AnalysisDialog");
            ModalDriver::clickButton(dialog, "OK");
        });
        capture([&] { window.add_delaytime(model); });
        auto found = window.findChildren<DelayTimeWidget*>();
        ASSERT_EQ(found.size(), 1);
        dt = found[0];
        window.m_tabsMain->setCurrentWidget(dt);
        const Captured dialogs =
            capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return starter.starts().size() >= 2 + importStarts; }, 30000)); });
        driver.finish();
        printOnFailure(dialogs);
    }
    EXPECT_NEAR(branchVelocity, apparentV1, 1);
    EXPECT_EQ(dt->m_analysisWidget->m_statusLabel->text(), "<font color=blue>Single refractor assigned</font>");
    ASSERT_EQ(starter.starts().size(), 2u + importStarts);
    EXPECT_EQ(lastJobRequest()->value_get("ClassName", ""), "DelayTimeJob_BigData");
    const auto analysisOptions = lastJobRequest();

    // ---- 4. the standard analysis through the runner; 5. the weathering velocity --------------
    auto solved = runSavedJob(root, reader, "delay-time analysis");
    ASSERT_TRUE(solved);
    QStringList offered;
    {
        ModalDriver driver;
        driver.expect("Suggested next step", [&](QWidget* dialog) {
            offered = buttonTexts(dialog);
            ModalDriver::clickButton(dialog, "Compute model by selecting weathering velocity");
        });
        driver.expect("Set weathering velocity", [&](QWidget* dialog) {
            expectNoNullShown(dialog, "weathering velocity dialog");
            field<QLineEdit>(dialog, "Weathering velocity")->setText(QString::number(v0));
            field<QLineEdit>(dialog, "Refractor surface smoothing radius")->setText("100");
            showAndGrab(dialog, tag + "5_WeatheringVelocity");
            ModalDriver::clickButton(dialog, "OK");
        });
        capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(solved); });
        driver.finish();
    }
    EXPECT_TRUE(offered.contains("Compute model by selecting weathering velocity")) << offered.join("|").toStdString();
    auto& m = *dt->m_dt;
    for (const auto& t : {m.m_shotTable, m.m_stationTable})
        for (const char* column : {"DelayTime_1", "Velocity_1", "Velocity_0", "Elevation_1"})
            ASSERT_TRUE(t->column_exists(column)) << t->name() << " " << column;
    // The typed weathering velocity only starts the model: the refractor it gives is smoothed, and
    // each row's weathering velocity is derived again from its delay time and its depth below that
    // smoothed refractor, held within 0.1 to 0.9 of the refractor velocity; where a bound holds it,
    // the refractor is moved to fit the delay time. Checked here with the figures a geophysicist
    // works out by hand: the cover depth a delay time d gives under one layer of velocity w over a
    // refractor of velocity v, d w v / sqrt(v² − w²). With the typed velocity it gives each row's
    // refractor before the smoothing; at every row that no bound holds (and whose delay time and
    // cover are above the model's least, 1 ms and 1 m), the saved weathering velocity gives back
    // the saved cover over the smoothed refractor, and the smoothed refractor lies within the
    // range of the typed one, flattened to its middle by a radius longer than the line.
    {
        double typedLow = INFINITY, typedHigh = -INFINITY, typedCover = 0;
        int rows = 0;
        const auto cover = [](double d, double w, double v) { return d * w * v / std::sqrt(v * v - w * w); };
        for (const auto& t : {m.m_shotTable, m.m_stationTable})
            for (uint64_t r = 0; r < t->row_count(); ++r) {
                const double v = cell(t, r, "Velocity_1"), d = 0.001 * cell(t, r, "DelayTime_1");
                const double z = cell(t, r, "Elevation") - cover(d, v0, v);
                typedLow = std::min(typedLow, z), typedHigh = std::max(typedHigh, z);
                typedCover += cover(d, v0, v);
                ++rows;
            }
        typedCover /= std::max(rows, 1);
        int held = 0, unheld = 0;
        double smoothLow = INFINITY, smoothHigh = -INFINITY, smoothCover = 0;
        for (const auto& t : {m.m_shotTable, m.m_stationTable})
            for (uint64_t r = 0; r < t->row_count(); ++r) {
                const double w = cell(t, r, "Velocity_0"), v = cell(t, r, "Velocity_1");
                const double z1 = cell(t, r, "Elevation_1");
                const double h = cell(t, r, "Elevation") - z1;
                const double d = 0.001 * cell(t, r, "DelayTime_1");
                EXPECT_GE(w, 0.1 * v - 0.01) << t->name() << " " << r;
                EXPECT_LE(w, 0.9 * v + 0.01) << t->name() << " " << r;
                if (w > 0.1 * v + 0.01 && w < 0.9 * v - 0.01) {
                    ++unheld;
                    if (d >= 0.001 && h >= 1) {
                        EXPECT_NEAR(cover(d, w, v), h, 0.01) << t->name() << " " << r;
                    }
                    EXPECT_GE(z1, typedLow - 0.001) << t->name() << " " << r;
                    EXPECT_LE(z1, typedHigh + 0.001) << t->name() << " " << r;
                    smoothLow = std::min(smoothLow, z1), smoothHigh = std::max(smoothHigh, z1);
                    smoothCover += h;
                } else {
                    ++held;
                }
            }
        EXPECT_GT(unheld, held) << "too few rows left to the smoothed refractor for its check";
        smoothCover /= std::max(unheld, 1);
        std::cout << "ROAD NOTE cover at the typed velocity " << typedCover << " m on average, over the smoothed "
                  << "refractor " << smoothCover << " m where no bound holds" << std::endl;
        EXPECT_NEAR(smoothCover, typedCover, 0.1 * (typedHigh - typedLow) + 0.01);
        // Smoothed over a radius longer than the line, the refractor is all but flat.
        EXPECT_LT(smoothHigh - smoothLow, 0.1 * (typedHigh - typedLow));
        std::cout << "ROAD NOTE weathering velocity held at a bound on " << held << " of " << held + unheld
                  << " rows; the refractor at " << v0 << " m/s before smoothing: " << typedLow << " to "
                  << typedHigh << " m, after it (where no bound holds) " << smoothLow << " to " << smoothHigh << " m"
                  << std::endl;
    }
    // The map of the refractor elevation: the shots and stations coloured along the line.
    {
        auto* mapView = dt->m_mapWidget;
        dt->m_tabs->setCurrentWidget(mapView);
        auto* attribute = mapView->m_attributeCombo;
        ASSERT_GE(attribute->findText("Elevation_1"), 0);
        capture([&] { attribute->setCurrentIndex(attribute->findText("Elevation_1")); });
        const QImage image = showAndGrab(&window, tag + "5_ModelMap");
        QWidget* plot = mapView->m_plot->m_painter;
        const QPoint origin = plot->mapTo(&window, QPoint(0, 0));
        int coloured = 0;
        for (double x = 1; x < 59; x += 0.25) {
            const QPoint at = pixelAt(mapView->m_plot, x, 0) + origin;
            for (int dy = -4; dy <= 4; ++dy) {
                const QColor c = image.pixelColor(at + QPoint(0, dy));
                coloured += c.saturation() > 120 && c.value() > 80 ? 1 : 0;
            }
        }
        EXPECT_GT(coloured, 50) << "the map shows no coloured shots or stations";
    }
    expectNoNullShown(dt, "delay-time window after the model");

    // The pick check of shot point 16: the person's picks and the model's predictions drawn.
    window.show();
    dt->m_tabs->setCurrentWidget(dt->m_pickQCWidget);
    capture([&] { emit merge->ipc_selectShot(project, shotID[16]); });
    ASSERT_TRUE(dt->m_pickQCWidget->m_filteredGather);
    {
        auto& g = dt->m_pickQCWidget->m_filteredGather;
        int near = 0, valid = 0;
        for (int i = 0; i < g->traceCount(); ++i) {
            const double predicted = g->headerDouble(i, "Trace", "Predicted");
            const double pick = g->headerDouble(i, "Trace", "Pick_User");
            if (pick == -9999 || predicted == -9999 || std::fabs(g->headerDouble(i, "Trace", "Offset")) < 10)
                continue;
            ++valid;
            near += std::fabs(predicted - pick) < 3 ? 1 : 0;
        }
        EXPECT_GT(valid, 30);
        EXPECT_GT(near, valid * 8 / 10) << near << " of " << valid;
        const QImage image = showAndGrab(&window, tag + "5_PickQC");
        QWidget* plot = dt->m_pickQCWidget->m_gatherPlot->m_painter;
        const QRect r(plot->mapTo(&window, QPoint(0, 0)), plot->size());
        EXPECT_GT(pixelsOf(image, r, QColor(255, 0, 0)), 30) << "no picks drawn";
        EXPECT_GT(pixelsOf(image, r, QColor(0, 0, 255)), 30) << "no predictions drawn";
        expectNoNullShown(dt, "pick check");
    }

    // ---- 6. statics and their export --------------------------------------------------------
    StaticsButton* statics = dt->m_analysisWidget->m_staticsButton;
    ASSERT_TRUE(statics);
    auto trigger = [&](const QString& text) {
        QAction* found = nullptr;
        for (QAction* a : statics->menu()->actions())
            if (a->text() == text)
                found = a;
        ASSERT_TRUE(found) << text.toStdString();
        capture([&] { found->trigger(); });
    };
    {
        ModalDriver driver;
        driver.expect("Compute statics", [&](QWidget* w) {
            auto* form = w->findChild<StaticsComputationWidget*>();
            ASSERT_NE(form, nullptr);
            form->m_name->setText("Road");
            form->m_repVel->setText("3500");
            form->m_intermediate->setText("-10");
            form->m_final->setText("0");
            form->m_tieOptions->setCurrentIndex(form->m_tieOptions->findText("Do not tie"));
            expectNoNullShown(w, "statics form");
            showAndGrab(w, tag + "6_ComputeStatics");
            ModalDriver::clickButton(w, "OK");
        });
        driver.press("Statics computed", "OK");
        trigger("Shortcut");
        driver.finish();
    }
    // Each row's static, worked from its layers as the textbook does: the time from the surface
    // down to the intermediate datum through the cover and the refractor taken away, the time from
    // there up to the final datum at the replacement velocity added.
    std::map<std::string, std::map<int64_t, double>> staticOf; // table -> ID -> static
    for (const auto& t : {m.m_shotTable, m.m_stationTable}) {
        ASSERT_TRUE(t->column_exists("Statics_Road")) << t->name();
        const std::string idColumn = t == m.m_shotTable ? "ShotID" : "StationID";
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double surfaceZ = cell(t, r, "Elevation") - std::max(0.0, cell(t, r, "Depth"));
            const double z1 = cell(t, r, "Elevation_1");
            const double down = (surfaceZ - z1) / cell(t, r, "Velocity_0") + (z1 - -10.0) / cell(t, r, "Velocity_1");
            const double expected = -1000 * down + 1000 * (0.0 - -10.0) / 3500;
            EXPECT_NEAR(cell(t, r, "Statics_Road"), expected, 0.01) << t->name() << " " << r;
            staticOf[t == m.m_shotTable ? "shot" : "station"][std::llround(cell(t, r, idColumn.c_str()))] =
                cell(t, r, "Statics_Road");
        }
    }
    Program_Merge::s_staticsStampHook = [] { return std::string("Road_export"); };
    UrlRecorder urls;
    const std::string folder = merge->path_sub("StaticsExport") + "/Road_export";
    {
        ModalDriver driver;
        driver.press(QString::fromStdString(folder), "OK");
        trigger("Export statics - one statics field per file");
        // The export runs on a worker; its box comes at its end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 1; }, 60000));
        driver.finish();
    }
    Program_Merge::s_staticsStampHook = nullptr;
    // A value for every shot and station, none of them the null marker.
    for (const auto& [kind, count] : {std::pair<std::string, size_t>{"shot", 31}, {"station", 60}}) {
        const std::string file = folder + "/DelayTime___Road___Road___" + kind + ".csv";
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        std::string header;
        std::getline(in, header);
        std::vector<std::string> names;
        {
            std::stringstream s(header);
            for (std::string f; std::getline(s, f, ',');)
                names.push_back(f);
        }
        const auto column = std::find(names.begin(), names.end(), "Statics_Road") - names.begin();
        ASSERT_LT(size_t(column), names.size()) << header;
        const auto idColumn = std::find(names.begin(), names.end(), kind == "shot" ? "ShotID" : "StationID") - names.begin();
        ASSERT_LT(size_t(idColumn), names.size()) << header;
        std::set<int64_t> ids;
        size_t rows = 0;
        for (std::string l; std::getline(in, l);) {
            if (l.empty())
                continue;
            std::vector<std::string> f;
            std::stringstream s(l);
            for (std::string x; std::getline(s, x, ',');)
                f.push_back(x);
            ASSERT_GT(f.size(), size_t(column)) << l;
            const double v = std::stod(f[size_t(column)]);
            EXPECT_TRUE(std::isfinite(v) && v != -9999) << kind << ": " << l;
            const int64_t id = std::stoll(f[size_t(idColumn)]);
            ids.insert(id);
            ASSERT_TRUE(staticOf[kind].count(id)) << kind << ": " << l;
            EXPECT_NEAR(v, staticOf[kind][id], 0.001) << kind << ": " << l;
            ++rows;
        }
        EXPECT_EQ(rows, count) << file;
        EXPECT_EQ(ids.size(), count) << file;
    }
    // The export of every field in three files carries the geometry's columns that the SEG-Y
    // import fills: every shot's and station's fold adds up to the traces of the line's files as
    // segyio counts them, and a shot's offset range is that of the stations it recorded, from the
    // exported positions.
    {
        Program_Merge::s_staticsStampHook = [] { return std::string("Road_all"); };
        const std::string all = merge->path_sub("StaticsExport") + "/Road_all";
        {
            ModalDriver driver;
            driver.press(QString::fromStdString(all), "OK");
            trigger("Export statics - all statics fields saved in three files");
            // The export runs on a worker; its box comes at its end.
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 1; }, 60000));
            driver.finish();
        }
        Program_Merge::s_staticsStampHook = nullptr;
        struct Counted {
            double fold, minOffset, maxOffset, x, y;
        };
        std::map<std::string, std::vector<Counted>> counted;
        for (const std::string kind : {"shot", "station"}) {
            std::ifstream in(all + "/Road_all_" + kind + ".csv");
            ASSERT_TRUE(in) << kind;
            std::string header;
            std::getline(in, header);
            std::vector<std::string> names;
            {
                std::stringstream h(header);
                for (std::string x; std::getline(h, x, ',');)
                    names.push_back(x);
            }
            std::vector<size_t> at;
            for (const char* name : {"Fold", "MinOffset", "MaxOffset", "Easting", "Northing"}) {
                at.push_back(size_t(std::find(names.begin(), names.end(), name) - names.begin()));
                ASSERT_LT(at.back(), names.size()) << name << " in " << header;
            }
            for (std::string l; std::getline(in, l);) {
                if (l.empty())
                    continue;
                std::vector<std::string> f;
                std::stringstream row(l);
                for (std::string x; std::getline(row, x, ',');)
                    f.push_back(x);
                ASSERT_EQ(f.size(), names.size()) << l;
                counted[kind].push_back({std::stod(f[at[0]]), std::stod(f[at[1]]), std::stod(f[at[2]]), std::stod(f[at[3]]),
                                         std::stod(f[at[4]])});
            }
        }
        EXPECT_EQ(counted["shot"].size(), 31u);
        EXPECT_EQ(counted["station"].size(), 60u);
        std::string script = "import segyio, sys\nn = 0\nfor p in sys.argv[1:]:\n"
                             "    with segyio.open(p, ignore_geometry=True) as f:\n        n += f.tracecount\nprint(n)\n";
        std::vector<std::string> args{"/usr/bin/python3", "-c", script};
        args.insert(args.end(), files.begin(), files.end());
        int status = -1;
        const std::string out = runProgram(args, &status);
        ASSERT_EQ(status, 0) << out;
        const double traces = std::stod(out);
        for (const auto& [kind, rows] : counted) {
            double fold = 0;
            for (const Counted& c : rows) {
                fold += c.fold;
                EXPECT_GT(c.fold, 0) << kind;
                EXPECT_GT(c.minOffset, 0) << kind;
                EXPECT_LE(c.minOffset, c.maxOffset) << kind;
                EXPECT_LT(c.maxOffset, 1000000) << kind;
            }
            EXPECT_EQ(fold, traces) << kind;
        }
        // Every shot recorded every station on this line: its range is that of all stations.
        if (counted["shot"].size() * counted["station"].size() == size_t(traces))
            for (const Counted& shot : counted["shot"]) {
                double lo = 1e12, hi = 0;
                for (const Counted& station : counted["station"]) {
                    const double d = std::hypot(station.x - shot.x, station.y - shot.y);
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
                EXPECT_NEAR(shot.minOffset, lo, 0.02 + 1e-5 * lo);
                EXPECT_NEAR(shot.maxOffset, hi, 0.02 + 1e-5 * hi);
            }
    }

    // ---- the closing note: what the model found beside the line's published model ------------
    std::vector<double> v1, v0s, thickness, delay;
    for (const auto& t : {m.m_shotTable, m.m_stationTable})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            v1.push_back(cell(t, r, "Velocity_1"));
            v0s.push_back(cell(t, r, "Velocity_0"));
            delay.push_back(cell(t, r, "DelayTime_1"));
            thickness.push_back(cell(t, r, "Elevation") - cell(t, r, "Elevation_1"));
        }
    const auto [v1min, v1max] = std::minmax_element(v1.begin(), v1.end());
    const auto [hmin, hmax] = std::minmax_element(thickness.begin(), thickness.end());
    std::cout << "ROAD NOTE refractor velocity median " << median(v1) << " m/s (" << *v1min << " to " << *v1max
              << "), weathering velocity " << median(v0s) << " m/s, delay time median " << median(delay)
              << " ms, cover thickness median " << median(thickness) << " m (" << *hmin << " to " << *hmax
              << "); published: refractor 3000-4500 m/s under 3-4 m of cover at 200-1000 m/s" << std::endl;
    testing::Test::RecordProperty(tag + "RefractorVelocity", std::to_string(median(v1)));
    testing::Test::RecordProperty(tag + "CoverThickness", std::to_string(median(thickness)));
    // Beside the textbook intercept-time reading of the same picks: the refractor's apparent
    // velocity over 10-55 m, half its intercept as the delay time, and the cover that the
    // model's own weathering velocity gives that delay time.
    const double w = median(v0s), v = median(v1);
    const double coverFromIntercept = 0.5 * intercept / 1000 * w * v / std::sqrt(v * v - w * w);
    std::cout << "ROAD NOTE intercept-time reading: refractor " << apparentV1 << " m/s, delay time " << intercept / 2
              << " ms, cover " << coverFromIntercept << " m at " << w << " m/s" << std::endl;
    // That reading is the textbook's, not a bound. The bound is numpy's least squares of the job's
    // own pick equation, t = Ds + Dr + x / V (one velocity: the line is shorter than the smoothing
    // window), on the very picks the job used, read back from the merge as the job reads them.
    {
        std::vector<UsedPick> used;
        std::shared_ptr<Program_Merge> other;
        std::shared_ptr<Model_DT> read;
        capture([&] {
            other = std::make_shared<Program_Merge>(project, root);
            read = other->delayTime("Road", true);
        });
        if (read && analysisOptions)
            used = usedPicks(other, read, analysisOptions, "Pick_User");
        ASSERT_GT(used.size(), 500u);
        const LeastSquaresFit ls = leastSquaresOneVelocity(used, root + "/" + project + "_used_picks.txt");
        ASSERT_EQ(ls.status, 0) << ls.out;
        const double lsVelocity = ls.velocity, lsRms = ls.rms;
        ASSERT_EQ(ls.picks, used.size());
        // The road's picks under the road's model.
        const double rms = modelMisfit(m, used).rms;
        std::cout << "ROAD NOTE least squares of the same " << used.size() << " picks (numpy): refractor " << lsVelocity
                  << " m/s, pick RMS " << lsRms << " ms; the road: refractor " << median(v1) << " m/s, pick RMS " << rms
                  << " ms" << std::endl;
        testing::Test::RecordProperty(tag + "LeastSquaresVelocity", std::to_string(lsVelocity));
        testing::Test::RecordProperty(tag + "PickRms", std::to_string(rms) + " " + std::to_string(lsRms));
        EXPECT_NEAR(median(v1), lsVelocity, 0.03 * lsVelocity);
        EXPECT_LE(rms, 1.1 * lsRms);
    }
    EXPECT_NEAR(median(delay), intercept / 2, 1.0);
    EXPECT_NEAR(median(thickness), coverFromIntercept, 0.15 * coverFromIntercept);
    showAndGrab(&window, tag + "6_AfterStatics");
    QuandorAppData::singleton().suggestions_set(false);
    figures.refractorVelocity = median(v1);
    figures.weatheringVelocity = median(v0s);
    figures.delayTime = median(delay);
    figures.coverThickness = median(thickness);
    figures.statics = staticOf;
    figures.reached = true;
}

// The person's picks drawn in the picking window, then (in a project of its own) the same picks
// imported from their file through Picks -> Import picks: the second road reaches the model of
// the first.
TEST(ReferenceLineRoad, ImportPicksDelayTimeModelStaticsAndExport)
{
    if (referenceLine().empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    RoadFigures drawn, imported;
    road(PicksBy::Drawing, "Profil5", drawn);
    ASSERT_TRUE(drawn.reached);
    road(PicksBy::Importing, "Profil5_imported", imported);
    ASSERT_TRUE(imported.reached);
    std::cout << "ROAD NOTE drawn picks: refractor " << drawn.refractorVelocity << " m/s, weathering "
              << drawn.weatheringVelocity << " m/s, delay time " << drawn.delayTime << " ms, cover "
              << drawn.coverThickness << " m; imported picks: refractor " << imported.refractorVelocity
              << " m/s, weathering " << imported.weatheringVelocity << " m/s, delay time " << imported.delayTime
              << " ms, cover " << imported.coverThickness << " m" << std::endl;
    // The drawn picks lie within 1 ms of the imported ones (most far closer): the model's
    // figures agree within what such differences can move them.
    EXPECT_NEAR(imported.refractorVelocity, drawn.refractorVelocity, 0.01 * drawn.refractorVelocity);
    EXPECT_NEAR(imported.weatheringVelocity, drawn.weatheringVelocity, 0.01 * drawn.weatheringVelocity);
    EXPECT_NEAR(imported.delayTime, drawn.delayTime, 0.1);
    EXPECT_NEAR(imported.coverThickness, drawn.coverThickness, 0.02 * drawn.coverThickness);
    for (const char* kind : {"shot", "station"}) {
        ASSERT_EQ(imported.statics[kind].size(), drawn.statics[kind].size()) << kind;
        double worst = 0;
        for (const auto& [id, value] : drawn.statics[kind]) {
            ASSERT_TRUE(imported.statics[kind].count(id)) << kind << " " << id;
            worst = std::max(worst, std::fabs(imported.statics[kind][id] - value));
        }
        std::cout << "ROAD NOTE largest " << kind << " static difference between the roads " << worst << " ms"
                  << std::endl;
        EXPECT_LT(worst, 0.5) << kind;
    }
}
#endif
