// The two workers of the trial tomography update, driven directly as their creator would: the
// plane update on six small volumes and the ray worker over a gather set in thread mode.

#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Tomography_VTI.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Job/Image/ImageTestTomoUpdate_PlaneUpdate_Thread.h"
#include "Job/Image/ImageTestTomoUpdate_Thread.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Stream/StreamItemSequence.h"

#include "Capture.h"
#include "ImageJobsFixture.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace ImagingTest;
using namespace QuandorTest;

namespace {

std::shared_ptr<Partial3D_Float> volume(float value)
{
    auto v = Partial3D_Float::instance(3, 3, 2);
    const float column[2] = {value, value};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v->insert(i, j, column);
    return v;
}

} // namespace

TEST(TomoPlaneUpdate, ClampedRatiosAndPlanesWithoutAField)
{
    for (float r : {0.5f, 2.0f}) {
        ImageTestTomoUpdate_PlaneUpdate_Thread update;
        update.m_firstPlane = 0;
        update.m_planeCount = 5; // beyond the last plane: stops at it
        update.W = volume(1.0f);
        update.R = volume(r);
        update.M = volume(3.0f);
        update.D = volume(7.0f);
        update.S = volume(4.0f);
        update.T = volume(2.0f);
        // Plane 1: exactly one counted column.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                update.W->put(i, j, 1, (i == 1 && j == 1) ? 1.0f : 0.0f);
        // A column missing from one volume is left alone.
        update.S->remove(2, 2);
        capture([&] { update.run(); });
        const float q = r < 1 ? 0.9f : 1.11f;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                if (i == 2 && j == 2) {
                    EXPECT_EQ(update.M->get(i, j, 0), 3.0f);
                    EXPECT_EQ(update.R->get(i, j, 1), r);
                    continue;
                }
                EXPECT_NEAR(update.R->get(i, j, 0), q, 1e-6) << r;
                EXPECT_NEAR(update.M->get(i, j, 0), q * 3.0f, 1e-5) << r;
                EXPECT_NEAR(update.D->get(i, j, 0), q * 3.0f - 3.0f, 1e-5) << r;
                EXPECT_NEAR(update.S->get(i, j, 0), 2.0f, 1e-6) << r;
                EXPECT_EQ(update.R->get(i, j, 1), 0.0f);
                EXPECT_EQ(update.M->get(i, j, 1), 3.0f);
                EXPECT_EQ(update.D->get(i, j, 1), 7.0f);
                EXPECT_EQ(update.S->get(i, j, 1), 4.0f);
            }
    }
}

TEST(TomoUpdateWorker, OnlyPicksInsideTheRangeAreUsed)
{
    GridSpec g;
    g.ni = 4;
    g.nc = 4;
    ImageJobsFixture f(g);
    // The velocity volume, one trace per bin.
    auto velocityTraces = fullGrid(g);
    for (auto& t : velocityTraces)
        t.velocity = 2000;
    writeSegy(f.root.str() + "/v.sgy", 20, velocityTraces);
    const std::string velocityMap = writeMap(f.root.str() + "/vmap.csv", false);
    capture([&] { f.project->velocity_import_segy(f.root.str() + "/v.sgy", velocityMap, "Depth", "V", 0, 10, 1); });
    auto velocity = f.project->velocity("V");
    ASSERT_TRUE(velocity);
    // Gathers of three traces at three bins, and a stack with picks at one of them only.
    std::vector<TraceSpec> traces;
    for (int bin = 0; bin < 3; ++bin)
        for (int t = 0; t < 3; ++t) {
            TraceSpec s;
            s.inlineNumber = 100 + bin;
            s.crossline = 200;
            s.extra = 5 * t;
            s.seed = bin + t;
            traces.push_back(s);
        }
    importGathers(f, "G", 20, traces);
    writeStack(f, "S", Partial3D_Float::instance(4, 4, 20));
    {
        // Picks at bin (2, 0) outside the depth range 0 … 50, one inside at bin (1, 0).
        auto buffer = Buffer::instance(10);
        buffer->putInt32(2);
        Image_Trace_Picks inside(1, 0);
        inside.m_picks.push_back(std::make_shared<Image_Pick>());
        inside.m_picks.back()->m_sampleIndex = 5;
        inside.m_picks.back()->m_time = 20;
        inside.serialize(buffer);
        Image_Trace_Picks picks(2, 0);
        for (float value : {-10.0f, 80.0f}) {
            auto pick = std::make_shared<Image_Pick>();
            pick->m_sampleIndex = 3;
            pick->m_time = value;
            picks.m_picks.push_back(pick);
        }
        picks.serialize(buffer);
        QuandorFileSystem::singleton().buffer_save(f.project->stack_path("S") + "/picks_prelim_peak", buffer, false);
    }

    ImageTestTomoUpdate_Thread worker(false);
    worker.prep_thread(DataStore::instance());
    worker.m_project = f.project;
    capture([&] { worker.m_tomography = std::make_shared<Image_Tomography_VTI>(velocity, 0); });
    worker.m_stack = f.project->stack("S");
    worker.m_gathers = f.project->gather("G");
    worker.m_sequence = std::make_shared<StreamItemSequence>();
    worker.m_firstGather = 0;
    worker.m_gatherCount = 3;
    worker.m_gatherStep = 1;
    worker.m_minPick = 0;
    worker.m_maxPick = 50;
    worker.m_pickInterval = 4;
    worker.m_profileSecond = 25;
    worker.m_maxAngle = 15;
    ASSERT_TRUE(worker.m_stack && worker.m_gathers);
    capture([&] { worker.run(); });
    // Only the pick inside the range is used; no pick has the 40 rays a ratio needs.
    EXPECT_EQ(worker.m_picksUsed, 1u);
    EXPECT_EQ(worker.m_raysFired, 0u);
    EXPECT_EQ(worker.processDescription(), "Test inversion thread");
}
