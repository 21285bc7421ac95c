#pragma once

// What the delay-time workbench tests share, and the later workbench tests reuse: the synthetic
// line as merge "line" with a model "M" of two valid refractors, the areal survey as a merge with
// its one-refractor model, a copy of the line merge without dataset connections, and a host that
// plays the project window (it opens a workbench per model, answers clones by opening the new
// model, and deletes models as its "Delete model" does).

#include "ArealRefractionSurvey.h"
#include "Capture.h"
#include "FileContents.h"
#include "JobTestSupport.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include <QObject>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

// How many printed lines are exactly this line.
inline int countLines(const std::string& out, const std::string& line)
{
    int n = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        n += l == line ? 1 : 0;
    return n;
}

// The line's refractor cut into two branches at offset 800: both valid, so the workbench shows
// "2 refractors defined".
inline std::shared_ptr<Velmora::Branch> twoRefractorBranch()
{
    auto branch = SyntheticMergeFixture::refractorBranch(1500, 0, 150, 800);
    auto& location = branch->m_list.front();
    location->m_enabled->put(2, true);
    location->m_minOffsets->put(uint64_t{2}, 800.0f);
    location->m_maxOffsets->put(uint64_t{2}, 2000.0f);
    location->m_velocities->put(uint64_t{2}, 2400.0f);
    location->m_delayTimes->put(uint64_t{2}, 20.0f);
    return branch;
}

// A model of the fixture's merge made by its createModel and given this branch, saved; nothing
// of it stays open.
inline void createModel(SyntheticMergeFixture& f, const std::string& name,
                        const std::shared_ptr<Velmora::Branch>& branch)
{
    f.built.out += capture([&] {
        auto model = f.createModel(name);
        if (branch) {
            model->branch_set(branch);
            model->save_all();
        }
    }).out;
}

// The line as merge "line" with the model "M" (two refractors).
struct LineWorkbench {
    SyntheticMergeFixture f{false};
    LineWorkbench()
    {
        f.modelName = "M";
        if (f.ok())
            createModel(f, "M", twoRefractorBranch());
    }
    bool ok() const { return f.ok() && std::filesystem::exists(modelPath()); }
    std::string modelPath() const { return f.merge->delayTime_path("M"); }
    // Every file of the model folder with its bytes.
    std::map<std::string, std::string> snapshot(const std::string& model = "M") const
    {
        return folderFiles(f.merge->delayTime_path(model));
    }
};

// The areal survey as merge "line" with its one-refractor model "M".
struct ArealWorkbench {
    ArealRefractionSurvey areal;
    SyntheticMergeFixture f{areal.survey(), false};
    ArealWorkbench()
    {
        f.modelName = "M";
        if (f.ok())
            createModel(f, "M", nullptr);
    }
    bool ok() const { return f.ok() && std::filesystem::exists(f.merge->delayTime_path("M")); }
};

// The model's shots and stations get the branch's delay times and velocities, as the branch
// copy of the command bar gives them (in memory).
inline void interpolateBranches(const std::shared_ptr<Velmora::Model_DT>& model)
{
    model->m_branch->interpolate(model->m_shotTable);
    model->m_branch->interpolate(model->m_stationTable);
}

// The line's model "M" with the workbench's command bar on it.
struct BarWorkbench {
    LineWorkbench w;
    std::shared_ptr<Velmora::Model_DT> model;
    std::unique_ptr<Velmora::DelayTimeAnalysisWidgets> bar;
    Captured built;
    // prepare runs on the opened model before the bar is made.
    explicit BarWorkbench(const std::function<void(Velmora::Model_DT&)>& prepare = {})
    {
        if (!w.ok())
            return;
        built = capture([&] {
            model = w.f.merge->delayTime("M", false);
            if (prepare)
                prepare(*model);
            bar = std::make_unique<Velmora::DelayTimeAnalysisWidgets>(w.f.merge, model);
        });
    }
};

// The merge's folder copied under another name without its connection folders: the copy reads
// no dataset connection.
inline std::shared_ptr<Velmora::Program_Merge> mergeWithoutConnections(SyntheticMergeFixture& f,
                                                                       const std::string& name)
{
    namespace fs = std::filesystem;
    const std::string from = f.root + "/Merges/" + f.mergeName;
    const std::string to = f.root + "/Merges/" + name;
    std::shared_ptr<Velmora::Program_Merge> merge;
    capture([&] {
        Velmora::QuandorFileSystem::singleton().copy(from, to, true);
        fs::remove_all(to + "/PDS_DatasetConnections");
        fs::remove_all(to + "/Seismic_DatasetConnections");
        merge = std::make_shared<Velmora::Program_Merge>(name, f.root);
    });
    return merge;
}

// The project window's part: a workbench per model as a tab (or a stand-alone window), the new
// model of a clone opened as a further workbench, and "Delete model".
class WorkbenchHost {
public:
    explicit WorkbenchHost(std::shared_ptr<Velmora::Program_Merge> merge) : m_merge(std::move(merge)) {}
    ~WorkbenchHost()
    {
        for (auto* window : m_standalone)
            delete window;
    }
    WorkbenchHost(const WorkbenchHost&) = delete;
    WorkbenchHost& operator=(const WorkbenchHost&) = delete;

    Velmora::DelayTimeWidget* add_delaytime(const std::string& name, bool standalone = false)
    {
        opened.push_back(name);
        // Not captured here: the tests capture around the host.
        auto* window = new Velmora::DelayTimeWidget(m_merge, name);
        QObject::connect(window, &Velmora::DelayTimeWidget::cloned, &m_context, [this] {
            ++menuReloads;
            order.push_back("cloned");
        });
        QObject::connect(window, &Velmora::DelayTimeWidget::new_model_created, &m_context, [this](std::string n) {
            order.push_back("new_model_created " + n);
            add_delaytime(n);
        });
        if (standalone)
            m_standalone.push_back(window);
        else
            tabs.addTab(window, QString::fromStdString("DelayTime - " + name));
        return window;
    }

    // "Delete model": the model's tab goes, then the merge removes the model folder.
    void deleteModel(const std::string& name)
    {
        const QString title = QString::fromStdString("DelayTime - " + name);
        for (int i = 0; i < tabs.count(); ++i) {
            if (tabs.tabText(i) != title)
                continue;
            QWidget* page = tabs.widget(i);
            tabs.removeTab(i);
            delete page;
            break;
        }
        m_merge->delayTime_delete(name);
    }

    Velmora::DelayTimeWidget* tab(int index) const
    {
        return qobject_cast<Velmora::DelayTimeWidget*>(tabs.widget(index));
    }

    QTabWidget tabs;
    std::vector<std::string> opened;
    std::vector<std::string> order;
    int menuReloads = 0;

private:
    std::shared_ptr<Velmora::Program_Merge> m_merge;
    std::vector<Velmora::DelayTimeWidget*> m_standalone;
    QObject m_context;
};

} // namespace QuandorTest
