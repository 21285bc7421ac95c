#pragma once

// What the VNS workbench tests share: the synthetic line as merge "line" with a VNS model
// "Line1" (linear node layout 30/60/500 on the line's model grid, every node column covered, the
// top level's velocity rising eastward so that map cells can be told apart), and a host that
// opens a workbench as the project window's add_vns does.

#include "Capture.h"
#include "FileContents.h"
#include "GridFields.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNSAnalysisWidget.h"
#include "VNS/VNSMapWidget.h"
#include "Shared/ModelWork.h"
#include "Shared/WorkerRun.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// Velocity of the top level at grid column i: 1000 + 20·i.
inline double topVelocity(int i) { return 1000.0 + 20.0 * i; }
// Velocity below the top level: 2000 + level·100.
inline double deepVelocity(int k) { return 2000.0 + 100.0 * k; }

struct VnsWorkbench {
    SyntheticMergeFixture f{false};
    std::string modelName = "Line1";

    VnsWorkbench()
    {
        if (f.ok())
            createModel(modelName);
    }
    bool ok() const { return f.ok() && std::filesystem::exists(modelPath()); }
    std::string modelPath(const std::string& name = "Line1") const { return f.merge->path_sub("VNS") + "/" + name; }
    std::map<std::string, std::string> snapshot(const std::string& name = "Line1") const
    {
        return folderFiles(modelPath(name));
    }
    // The model as a new opening of its folder reads it.
    std::shared_ptr<Velmora::TomoVNS> read(const std::string& name = "Line1") const
    {
        return Velmora::TomoVNS::instance(modelPath(name), f.merge->geometry_Shot(), f.merge->geometry_Station());
    }

    // A model as the new-model dialog's standard path makes one, with known slowness.
    void createModel(const std::string& name)
    {
        f.built.out += capture([&] {
            const std::string folder = f.merge->path_sub("VNS") + "/" + name;
            std::filesystem::create_directories(folder);
            auto grid = std::make_shared<Velmora::ModelGrid>();
            grid->set(-100, -100, 50, 0, 65, 5);
            auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
            for (int i = 0; i < 65; ++i)
                for (int j = 0; j < 5; ++j)
                    cover->put(i, j, true);
            auto depths = Velmora::Tools_VNS::depth_linear(30, 60, 500);
            auto model = std::make_shared<Velmora::TomoVNS>(folder, name, f.merge->geometry_Shot(),
                                                            f.merge->geometry_Station(), grid, depths);
            auto slowness = model->threeD_Get("Slowness");
            for (int i = 0; i < 65; ++i)
                for (int j = 0; j < 5; ++j)
                    for (int k = 0; k < model->m_nodeCountZ; ++k)
                        slowness->put(i, j, k, float(1000.0 / (k == 0 ? topVelocity(i) : deepVelocity(k))));
            model->threeD_save();
        }).out;
    }
};

// The fixture with "Line1" opened through the merge and an analysis window on it.
struct VnsBar {
    VnsWorkbench w;
    std::shared_ptr<Velmora::TomoVNS> model;
    std::unique_ptr<Velmora::VNSAnalysisWidget> bar;
    VnsBar()
    {
        if (!w.ok())
            return;
        capture([&] {
            model = w.f.merge->vns_get("Line1", false);
            bar = std::make_unique<Velmora::VNSAnalysisWidget>(w.f.merge, model);
        });
    }
};

inline QLineEdit* editBeside(QWidget* dialog, const QString& label)
{
    return qobject_cast<QLineEdit*>(beside(dialog, label));
}

inline void setBeside(QWidget* dialog, const QString& label, const QString& text)
{
    if (auto* edit = editBeside(dialog, label))
        edit->setText(text);
}

// Until the row's work and every work and reading of the program have ended, the end said (a
// box at the end is answered meanwhile by the test's driver).
inline bool waitForEdit(Velmora::VNSAnalysisWidget* bar)
{
    return QTest::qWaitFor(
        [bar] { return !bar->working() && Velmora::ModelWork::idle() && Velmora::WorkerRun::running() == 0; }, 60000);
}

// Velocity 4000 at points every 50 m over the model's columns, from 200 m down to −800 m.
inline void writeConstantPoints(const std::string& path)
{
    std::ofstream out(path);
    for (int x = -100; x <= 3100; x += 50)
        for (int y = -100; y <= 100; y += 50)
            for (int z = 200; z >= -800; z -= 50)
                out << x << "," << y << "," << z << ",4000\n";
}

// Whether every covered node of the model holds slowness `s`.
inline bool everywhere(Velmora::TomoVNS& model, float s, float tolerance)
{
    const auto slowness = model.threeD_Get("Slowness");
    for (int i = 0; i < 65; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < model.m_nodeCountZ; ++k)
                if (std::fabs(slowness->get(i, j, k) - s) > tolerance)
                    return false;
    return true;
}

// Unchecks "Create new model": the action writes the model itself.
inline void inPlace(QWidget* dialog)
{
    for (auto* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == "Create new model")
            box->setChecked(false);
}

// The text import of the file into the window's own model, its closing message answered.
inline void answerImport(ModalDriver& driver, const std::string& file)
{
    driver.press("Import from ASCII file", "OK", [file](QWidget* d) {
        inPlace(d);
        setBeside(d, "Select ASCII file", QString::fromStdString(file));
    });
}

// "Modify velocity of selected layers" into the window's own model, one velocity at the top and
// the bottom of the layers the dialog offers.
inline void answerLayerVelocity(ModalDriver& driver, const QString& velocity)
{
    driver.press("Modify velocity of selected layers", "OK", [velocity](QWidget* d) {
        inPlace(d);
        setBeside(d, "Velocity at top", velocity);
        setBeside(d, "Velocity at bottom", velocity);
    });
}

// Counts the results of windows' workers as they reach the interface thread, by whether their
// window still existed to take them.
struct WorkerResults {
    int delivered = 0;
    int dropped = 0;
    WorkerResults()
    {
        Velmora::WorkerRun::setResultHook([this](bool taken) { ++(taken ? delivered : dropped); });
    }
    ~WorkerResults() { Velmora::WorkerRun::setResultHook({}); }
    WorkerResults(const WorkerResults&) = delete;
    WorkerResults& operator=(const WorkerResults&) = delete;
};

// The project window's part: a workbench per model as a tab.
class VnsHost {
public:
    explicit VnsHost(std::shared_ptr<Velmora::Program_Merge> merge) : m_merge(std::move(merge)) {}
    // A read still running (a reload, a model let go off the interface thread) ends before the
    // fixture's folder goes.
    ~VnsHost() { waitForWorkers(); }
    VnsHost(const VnsHost&) = delete;
    VnsHost& operator=(const VnsHost&) = delete;

    static bool waitForWorkers()
    {
        return QTest::qWaitFor([] { return Velmora::WorkerRun::running() == 0; }, 60000);
    }

    Velmora::VNSMapWidget* add_vns(const std::string& name)
    {
        auto* window = new Velmora::VNSMapWidget(m_merge, name);
        tabs.addTab(window, QString::fromStdString("VNS - " + name));
        // The model is read on a worker; the window is built once it is read.
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->opening(); }, 60000));
        return window;
    }

    QTabWidget tabs;

private:
    std::shared_ptr<Velmora::Program_Merge> m_merge;
};

// The fixture with a workbench of the model (by default "Line1") opened as a tab, as the project
// window opens it.
struct OpenVns {
    VnsWorkbench w;
    VnsHost host{w.f.merge};
    Velmora::VNSMapWidget* window = nullptr;
    Captured opened;
    explicit OpenVns(const std::string& name = "Line1", QSize size = QSize(1400, 900))
    {
        if (!w.ok())
            return;
        host.tabs.resize(size);
        opened = capture([&] { window = host.add_vns(name); });
    }
    bool ok() const { return window && window->model(); }
};

} // namespace QuandorTest
