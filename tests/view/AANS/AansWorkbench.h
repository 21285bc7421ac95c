#pragma once

// What the AANS workbench tests share: an areal survey as merge "line" whose surface rises from
// 100 in the west to 300 in the east (17 x 17 stations every 150 over 0..2400, 8 x 8 shots with
// "Pick_User" first breaks), the AANS model "Area1" made by the new-model dialog's creation
// (vertical spacing 40, model depth 2000, horizontal spacing 120), and a host that opens a
// workbench as the project window's add_aans does.

#include "ArealRefractionSurvey.h"
#include "Capture.h"
#include "FileContents.h"
#include "GridFields.h"
#include "ModelWorksEnded.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include "AANS/AANS_Model.h"
#include "AANS/AANS_ModelWidget.h"
#include "AANS/AANS_NewModelWidget.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WorkerRun.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace QuandorTest {

// The push button under parent with that text; a failure of the test where there is none.
inline QPushButton* button(QWidget* parent, const QString& text)
{
    for (auto* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The slowness of the model at the survey's middle at level k.
inline float middleSlowness(Velmora::AANS_Model& model, int k)
{
    EXPECT_TRUE(model.m_modelGrid->setNearestIndices(1200, 1200));
    return model.threeD_Get("Slowness")->get(model.m_modelGrid->m_nearestIndexX, model.m_modelGrid->m_nearestIndexY, k);
}

// Every worker of the windows ended (its lines captured): no read or import outlives the test.
inline void expectWorkersEnded()
{
    capture([] { EXPECT_TRUE(QTest::qWaitFor([] { return Velmora::WorkerRun::running() == 0; }, 60000)); });
}

// The surface elevation at easting x: 100 at 0, 300 at 2400.
inline double arealSurface(double x) { return 100 + x / 12; }

// The areal survey with its surface.
inline SyntheticSurvey risingSurvey(const ArealRefractionSurvey& areal)
{
    SyntheticSurvey s = areal.survey();
    s.shotGather = [&areal](int shot) {
        auto g = areal.shotGather(shot);
        auto& d = *g->m_dictionary;
        for (const char* plane : {"Shot", "Station"}) {
            const int32_t x = d.index(plane, "Easting", Velmora::DataType::Float64);
            const int32_t z = d.index(plane, "Elevation", Velmora::DataType::Float64);
            for (int32_t t = 0; t < g->traceCount(); ++t) {
                auto trace = g->getTrace(t, false);
                trace->putHeader_Double(z, arealSurface(trace->getHeader_Double(x)));
            }
        }
        return g;
    };
    return s;
}

struct AansWorkbench {
    ArealRefractionSurvey areal;
    SyntheticMergeFixture f{risingSurvey(areal), false};
    std::string modelName = "Area1";
    Captured made;

    AansWorkbench()
    {
        if (f.ok())
            made = capture([&] { createModel(modelName); });
    }
    bool ok() const { return f.ok() && std::filesystem::exists(modelPath()); }
    std::string modelPath(const std::string& name = "Area1") const { return f.merge->path_sub("AANS") + "/" + name; }
    std::map<std::string, std::string> snapshot(const std::string& name = "Area1") const
    {
        return folderFiles(modelPath(name));
    }
    // The model as a new opening of its folder reads it.
    std::shared_ptr<Velmora::AANS_Model> read(const std::string& name = "Area1") const
    {
        return Velmora::AANS_Model::instance(modelPath(name), f.merge->geometry_Shot(), f.merge->geometry_Station());
    }

    // A model as the new-model dialog makes one (its defaults: 40 and 2000, 120 apart).
    bool createModel(const std::string& name)
    {
        Velmora::AANS_NewModelWidget dialog(f.merge);
        dialog.m_name->setText(QString::fromStdString(name));
        return dialog.createNewModel();
    }
};

// Unchecks "Create new model": the action writes the model itself.
inline void writeInPlace(QWidget* dialog)
{
    for (auto* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == "Create new model")
            box->setChecked(false);
}

inline void setField(QWidget* dialog, const QString& label, const QString& text)
{
    if (auto* edit = field<QLineEdit>(dialog, label))
        edit->setText(text);
}

// A text import's file: "x,y,z,velocity" on a lattice over the survey, every `step` from 0 to
// 2400 each way, at the elevations from -1900 to 300 every zStep (at 0 alone when zStep is 0).
inline void writeLatticePoints(const std::string& path, int step, int zStep, int velocity = 4000)
{
    std::string text;
    for (int x = 0; x <= 2400; x += step)
        for (int y = 0; y <= 2400; y += step)
            for (int z = zStep > 0 ? -1900 : 0; z <= (zStep > 0 ? 300 : 0); z += zStep > 0 ? zStep : 1)
                text += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "," +
                        std::to_string(velocity) + "\n";
    writeText(path, text);
}

// The text import's dialog, answered for an import of the file into the window's own model.
inline void answerTextImport(ModalDriver& driver, const std::string& file)
{
    driver.press("Import from ASCII file", "OK", [file](QWidget* d) {
        writeInPlace(d);
        setField(d, "Select ASCII file", QString::fromStdString(file));
    });
}

// The project window's part: a workbench per model as a tab.
class AansHost {
public:
    explicit AansHost(std::shared_ptr<Velmora::Program_Merge> merge) : m_merge(std::move(merge)) {}

    // The tab, as the project window adds it, while its model is still being read.
    Velmora::AANS_ModelWidget* open_aans(const std::string& name)
    {
        auto* window = new Velmora::AANS_ModelWidget(m_merge, name);
        tabs.addTab(window, QString::fromStdString("AANS - " + name));
        return window;
    }
    // The tab once its model is read (or found unopenable).
    Velmora::AANS_ModelWidget* add_aans(const std::string& name)
    {
        auto* window = open_aans(name);
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->opening(); }, 60000));
        return window;
    }

    QTabWidget tabs;

private:
    std::shared_ptr<Velmora::Program_Merge> m_merge;
};

// The fixture with "Area1" opened as a tab.
struct OpenAans {
    AansWorkbench w;
    AansHost host{w.f.merge};
    Velmora::AANS_ModelWidget* window = nullptr;
    Captured opened;
    explicit OpenAans(const std::string& name = "Area1")
    {
        if (!w.ok())
            return;
        opened = capture([&] { window = host.add_aans(name); });
        host.tabs.resize(1400, 900);
    }
    bool ok() const { return window && window->model(); }
};

} // namespace QuandorTest
