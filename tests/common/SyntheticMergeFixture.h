#pragma once

// The synthetic refraction line (SyntheticRefractionLine.h) as a merge on disk, for the tests
// of the jobs that read a merge: one header-only dataset of its 31 shot gathers (shots,
// stations with elevations, "Pick_User" first breaks at offsets 200 to 1500) written through
// the dataset and merge builders, the merge "line" opened from a data root of the test's own,
// and the delay-time model "line" in the merge's "DelayTime" folder with one branch (offsets
// 150 to 2000, velocity 2000, delay time 10) and "Velocity_0" 800. Another survey (an areal one,
// ArealRefractionSurvey.h) goes the same way from its own shot gathers, branch and model grid.
// Header-only: the test executable links the data library.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "RefractorBranch.h"
#include "SyntheticRefractionLine.h"
#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

// What a synthetic merge is made of: its shot gathers (with every header the merge builder reads
// and "Pick_User"), the branch of its delay-time model and the model's grid.
struct SyntheticSurvey {
    int shotCount = 0;
    std::function<std::shared_ptr<Velmora::Gather>(int)> shotGather;
    std::shared_ptr<Velmora::Branch> branch;
    double gridX0 = -100;
    double gridY0 = -100;
    double gridSpacing = 50;
    int32_t gridNX = 65;
    int32_t gridNY = 5;
    // The order of the dataset: "Shot", or "Station" when shotGather gives station gathers.
    std::string order = "Shot";
    // Whether the gathers carry samples that the dataset keeps (a seismic dataset).
    bool seismic = false;
};

class SyntheticMergeFixture {
public:
    // The data root (merges under "Merges", scratch folders under "ScratchDisk").
    TempDir dir;
    SyntheticRefractionLine line;
    std::string root = dir.str();
    std::string mergeName = "line";
    std::string modelName = "line";
    std::string datasetPath = (dir / "datasets" / "line").string();
    std::shared_ptr<Velmora::Program_Merge> merge;
    std::shared_ptr<Velmora::Model_DT> model;
    // What building printed (the builders talk on standard output).
    Captured built;

    // Builds dataset, merge and model of the line; ok() tells whether every step worked.
    explicit SyntheticMergeFixture(bool makeModel = true)
        : SyntheticMergeFixture(SyntheticSurvey{}, makeModel)
    {
    }

    // The same of another survey (the line when the survey has no shot gathers). A name, when
    // given, names the data root (a folder of that name in the temporary folder), the merge and
    // the model in place of "line".
    explicit SyntheticMergeFixture(SyntheticSurvey survey, bool makeModel = true, const std::string& name = "")
        : root(name.empty() ? dir.str() : (dir / name).string()),
          mergeName(name.empty() ? "line" : name),
          modelName(name.empty() ? "line" : name),
          m_survey(std::move(survey))
    {
        namespace fs = std::filesystem;
        fs::create_directories(root);
        if (!m_survey.shotGather) {
            m_survey.shotCount = static_cast<int>(line.shotX.size());
            m_survey.shotGather = [this](int s) { return shotGather(s); };
            m_survey.branch = lineBranch();
        }
        Velmora::QuandorAppData::singleton().path_SetQuandorData(root);
        fs::create_directories(dir / "datasets");
        built = capture([&] {
            {
                Velmora::SeismicDatasetBuilder b(datasetPath, m_survey.order, "Meters", m_survey.seismic);
                for (int s = 0; s < m_survey.shotCount; ++s)
                    b.add_gather(m_survey.shotGather(s));
                b.finish();
            }
            Velmora::MergeBuilder_SeismicDataset m;
            m.datasets = {datasetPath};
            m_built = m.build(mergeName, root);
            if (!m_built)
                return;
            merge = std::make_shared<Velmora::Program_Merge>(mergeName, root);
            if (makeModel && merge->valid())
                model = createModel(modelName);
        });
    }

    // The merge and the model go while the data root is still theirs; then the process gets its
    // data root back, so that nothing after the fixture works in its removed folder.
    ~SyntheticMergeFixture()
    {
        model.reset();
        merge.reset();
        capture([&] { Velmora::QuandorAppData::singleton().path_SetQuandorData(m_previousRoot); });
    }

    SyntheticMergeFixture(const SyntheticMergeFixture&) = delete;
    SyntheticMergeFixture& operator=(const SyntheticMergeFixture&) = delete;

    bool ok() const { return m_built && merge && merge->valid(); }

    // A shot gather of the line with the surface elevation of both ends.
    std::shared_ptr<Velmora::Gather> shotGather(int shot) const
    {
        auto g = line.gather(false, shot);
        auto& d = *g->m_dictionary;
        const int32_t se = d.index("Shot", "Elevation", Velmora::DataType::Float64), re = d.index("Station", "Elevation", Velmora::DataType::Float64);
        const int32_t sx = d.index("Shot", "Easting", Velmora::DataType::Float64), rx = d.index("Station", "Easting", Velmora::DataType::Float64);
        for (int32_t t = 0; t < g->traceCount(); ++t) {
            auto trace = g->getTrace(t, false);
            trace->putHeader_Double(se, SyntheticRefractionLine::surface(trace->getHeader_Double(sx)));
            trace->putHeader_Double(re, SyntheticRefractionLine::surface(trace->getHeader_Double(rx)));
        }
        return g;
    }

    // The line's one refractor: a location at (1500, 0), offsets 150 to 2000, 2000 and 10 ms.
    static std::shared_ptr<Velmora::Branch> lineBranch(double minOffset = 150, double maxOffset = 2000)
    {
        return refractorBranch(1500, 0, minOffset, maxOffset);
    }

    // One refractor with one location at (x, y): offsets minOffset to maxOffset, 2000 and 10 ms.
    static std::shared_ptr<Velmora::Branch> refractorBranch(double x, double y, double minOffset, double maxOffset)
    {
        return oneRefractorBranch(x, y, minOffset, maxOffset, 2000, 10);
    }

    // A new delay-time model of the merge as the analysis window makes one, saved.
    std::shared_ptr<Velmora::Model_DT> createModel(const std::string& name)
    {
        const std::string folder = merge->path_sub("DelayTime") + "/" + name;
        std::filesystem::create_directories(folder);
        auto grid = std::make_shared<Velmora::ModelGrid>();
        grid->set(m_survey.gridX0, m_survey.gridY0, m_survey.gridSpacing, 0, m_survey.gridNX, m_survey.gridNY);
        auto m = std::make_shared<Velmora::Model_DT>(folder, name, merge->geometry_Shot(), merge->geometry_Station(),
                                                      grid);
        m->branch_set(m_survey.branch->clone());
        m->geom_columnInit("Velocity_0", 800);
        m->save_all();
        return m;
    }

    std::string modelPath() const { return merge->delayTime_path(modelName); }

    // The execution data of a large-merge run on the model, as the analysis window fills it.
    std::shared_ptr<Velmora::DataStore> options(const std::string& analysis = "DTA_Analysis_Sequence") const
    {
        auto o = Velmora::DataStore::instance();
        o->value_put("ClassName", "DelayTimeJob_BigData");
        o->value_put("DTA_Analysis", analysis);
        o->value_put("Merge_Name", mergeName);
        o->value_put("QuandorPath", root);
        o->value_put("ModelName_DelayTime", modelName);
        o->value_put("Pick_Name", "Pick_User");
        return o;
    }

    // The entries left in the data root's "ScratchDisk" folder.
    std::vector<std::string> scratchLeft() const
    {
        std::vector<std::string> left;
        const auto scratch = dir / "ScratchDisk";
        if (std::filesystem::exists(scratch))
            for (const auto& e : std::filesystem::directory_iterator(scratch))
                left.push_back(e.path().filename().string());
        return left;
    }

private:
    SyntheticSurvey m_survey;
    bool m_built = false;
    // The data root before the fixture moved it.
    std::string m_previousRoot = Velmora::QuandorAppData::singleton().m_quandorPath;
};

} // namespace QuandorTest
