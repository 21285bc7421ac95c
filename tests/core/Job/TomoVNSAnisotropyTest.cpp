// The anisotropy pass of the VNS job on picks of a known medium: the gradient medium of the job
// fixture made azimuthally anisotropic, its picks the analytic times of that medium (the isotropic
// time divided by the direction's velocity factor), the model the isotropic medium. The pass must
// find the fast direction and the strength where the rays run, and nothing in an isotropic medium;
// the whole job must end with that anisotropy in its model and use it in its last iteration.

#include "Job/TomoVNS/TomoVNSJob_CPU.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The anisotropy the pass left at the nodes under the middle of the survey (300 … 2100 both
// ways, where rays of every direction cross), on the levels it wrote.
struct Recovered {
    std::vector<double> percent;
    std::vector<double> azimuthDegrees; // folded into −90 … 90 around the true fast direction
    double maxPercent = 0;
};

Recovered recovered(TomoVNS& model, double trueAzimuthDegrees)
{
    Recovered r;
    const auto percent = model.threeD_Get("Anisotropy_Percent");
    const auto azimuth = model.threeD_Get("Anisotropy_Azimuth");
    const ModelGrid& grid = *model.m_modelGrid;
    for (int32_t i = 0; i < percent->size1(); ++i)
        for (int32_t j = 0; j < percent->size2(); ++j) {
            if (!percent->valid(i, j))
                continue;
            const double x = grid.nodeX(i, j);
            const double y = grid.nodeY(i, j);
            const bool middle = x >= 300 && x <= 2100 && y >= 300 && y <= 2100;
            for (int32_t k = 0; k < percent->size3(); ++k) {
                const double p = percent->get(i, j, k);
                r.maxPercent = std::max(r.maxPercent, std::fabs(p));
                if (!middle || p == 0)
                    continue;
                r.percent.push_back(p);
                double d = azimuth->get(i, j, k) * 180 / kPi - trueAzimuthDegrees;
                d = std::remainder(d, 180.0);
                r.azimuthDegrees.push_back(d + trueAzimuthDegrees);
            }
        }
    return r;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double fractionWithin(const std::vector<double>& v, double centre, double bound)
{
    if (v.empty())
        return 0;
    return static_cast<double>(std::count_if(v.begin(), v.end(),
                                             [&](double x) { return std::fabs(x - centre) <= bound; })) /
           static_cast<double>(v.size());
}

} // namespace

namespace {

// Nodes every 30: anisotropy layers of 150, enough lattice nodes under the survey.
std::unique_ptr<VnsJobFixture> htiFixture(const HtiMedium& medium)
{
    return std::make_unique<VnsJobFixture>(1.0, 88, 24, false, medium, 30);
}

std::shared_ptr<DataStore> htiOptions(const VnsJobFixture& f)
{
    auto options = f.options(6);
    options->value_put("chkComputeAnis", "1");
    return options;
}

double iterationError(const std::vector<std::string>& history, int iteration)
{
    const std::string prefix = "Iter " + std::to_string(iteration) + ",";
    for (const std::string& line : history)
        if (line.rfind(prefix, 0) == 0)
            return errOf(line);
    return -1;
}

struct Medium {
    const char* what;
    HtiMedium medium;
};
const Medium kMedia[] = {{"6 % fast at 30 degrees", {6, 30}}, {"isotropic", {0, 0}}};

} // namespace

TEST(TomoVNSAnisotropy, ThePassFindsTheMediumsFastDirectionAndStrength)
{
    for (const Medium& c : kMedia) {
        SCOPED_TRACE(c.what);
        const auto f = htiFixture(c.medium);
        ASSERT_TRUE(f->ok());
        EventReader reader;
        TomoVNSJob_CPU job(true);
        job.prep_thread(htiOptions(*f));
        bool ok = false;
        std::string refused;
        const Captured run = capture([&] {
            ok = job.prep(job.m_options, [&](const std::string& r) { refused = r; }) && job.prepModels();
            if (ok) {
                job.refreshCopies();
                job.hti_compute(0);
            }
        });
        ASSERT_TRUE(ok) << refused << run.out;

        const Recovered r = recovered(*job.m_tomo, c.medium.fastAzimuthDegrees);
        std::cout << "pass, " << c.what << ": " << r.percent.size() << " nodes, median percent "
                  << median(r.percent) << ", median azimuth " << median(r.azimuthDegrees) << ", largest percent "
                  << r.maxPercent << std::endl;
        if (c.medium.percent == 0) {
            EXPECT_LT(r.maxPercent, 0.5);
            continue;
        }
        // Every level the rays run flat on, over the middle of the survey.
        ASSERT_GE(r.percent.size(), 5000u);
        EXPECT_NEAR(median(r.percent), c.medium.percent, 1.0);
        EXPECT_NEAR(median(r.azimuthDegrees), c.medium.fastAzimuthDegrees, 5.0);
        // Not only the middle value: nearly every node of the middle holds the medium.
        EXPECT_GE(fractionWithin(r.percent, c.medium.percent, 1.0), 0.9);
        EXPECT_GE(fractionWithin(r.azimuthDegrees, c.medium.fastAzimuthDegrees, 5.0), 0.9);
        EXPECT_LE(r.maxPercent, c.medium.percent + 1.0);
    }
}

// The whole job as the window starts it with "Compute anisotropy": the saved model holds the
// anisotropy found, and the last iteration, which traces with it, fits the picks better than the
// same run without it. The five isotropic iterations before the pass take up part of the
// anisotropy into the slowness, so the job finds less of it than the pass on the medium itself.
TEST(TomoVNSAnisotropy, TheJobSavesTheAnisotropyAndTracesWithIt)
{
    const HtiMedium medium{6, 30};
    double lastError[2] = {-1, -1};
    for (const bool anisotropy : {true, false}) {
        SCOPED_TRACE(anisotropy ? "with anisotropy" : "without");
        const auto f = htiFixture(medium);
        ASSERT_TRUE(f->ok());
        EventReader reader;
        auto options = htiOptions(*f);
        options->value_put("chkComputeAnis", anisotropy ? "1" : "0");
        auto job = std::make_unique<TomoVNSJob_CPU>(true);
        const Captured run = capture([&] { job->execute(options); });
        ASSERT_NE(job->status_Get("Result"), "Failed") << run.out;
        job.reset();

        std::shared_ptr<TomoVNS> saved;
        capture([&] { saved = f->merge->merge->vns_get("new_name", true); });
        ASSERT_TRUE(saved);
        lastError[anisotropy ? 0 : 1] = iterationError(saved->m_history, 6);
        std::cout << (anisotropy ? "with" : "without") << " anisotropy: Iter 5 Err "
                  << iterationError(saved->m_history, 5) << ", Iter 6 Err " << lastError[anisotropy ? 0 : 1]
                  << std::endl;
        if (!anisotropy)
            continue;
        const Recovered r = recovered(*saved, medium.fastAzimuthDegrees);
        std::cout << "job: " << r.percent.size() << " nodes, median percent " << median(r.percent)
                  << ", median azimuth " << median(r.azimuthDegrees) << ", largest percent " << r.maxPercent
                  << std::endl;
        ASSERT_GE(r.percent.size(), 5000u);
        EXPECT_NEAR(median(r.azimuthDegrees), medium.fastAzimuthDegrees, 5.0);
        EXPECT_GE(median(r.percent), 0.6 * medium.percent);
        EXPECT_LE(median(r.percent), medium.percent + 1.0);
    }
    ASSERT_GT(lastError[1], 0);
    EXPECT_LT(lastError[0], 0.85 * lastError[1]);
}

// Two ranks of a distributed run, each with its block of the picks, summing through the ranks'
// reduction: both solve the same layers, so both models hold the same anisotropy, and it is the
// medium's.
TEST(TomoVNSAnisotropy, RanksOfADistributedRunFindTheSameAnisotropy)
{
    const HtiMedium medium{6, 30};
    const auto f = htiFixture(medium);
    ASSERT_TRUE(f->ok());
    EventReader reader;

    // The sum over the two ranks, each rank's thread calling it in the same order.
    std::barrier<> meet(2);
    std::mutex lock;
    std::vector<double> total;
    size_t sizes[2] = {0, 0};
    int calls[2] = {0, 0};
    const auto reduceFor = [&](int rank) {
        return [&, rank](std::vector<double>& values) {
            ++calls[rank];
            sizes[rank] = values.size();
            {
                std::lock_guard<std::mutex> hold(lock);
                if (total.size() < values.size())
                    total.resize(values.size(), 0.0);
                for (size_t n = 0; n < values.size(); ++n)
                    total[n] += values[n];
            }
            meet.arrive_and_wait();
            std::copy_n(total.begin(), values.size(), values.begin());
            meet.arrive_and_wait();
            if (rank == 0)
                total.clear();
            meet.arrive_and_wait();
        };
    };

    std::unique_ptr<TomoVNSJob_CPU> jobs[2];
    for (int rank = 0; rank < 2; ++rank) {
        SCOPED_TRACE(rank);
        jobs[rank] = std::make_unique<TomoVNSJob_CPU>(true);
        TomoVNSJob_CPU& job = *jobs[rank];
        job.m_rank = rank;
        job.m_rankCount = 2;
        job.m_writer = rank == 0;
        job.m_reduceSum = reduceFor(rank);
        job.prep_thread(htiOptions(*f));
        bool ok = false;
        std::string refused;
        const Captured prepared = capture([&] {
            ok = job.prep(job.m_options, [&](const std::string& r) { refused = r; }) && job.prepModels();
            if (ok)
                job.refreshCopies();
        });
        ASSERT_TRUE(ok) << refused << prepared.out;
    }
    capture([&] {
        std::thread second([&] { jobs[1]->hti_compute(0); });
        jobs[0]->hti_compute(0);
        second.join();
    });
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_GT(calls[0], 0);
    EXPECT_EQ(sizes[0], sizes[1]);

    for (const char* name : {"Anisotropy_Percent", "Anisotropy_Azimuth"}) {
        SCOPED_TRACE(name);
        const auto a = jobs[0]->m_tomo->threeD_Get(name);
        const auto b = jobs[1]->m_tomo->threeD_Get(name);
        ASSERT_EQ(a->size3(), b->size3());
        int64_t differing = 0;
        for (int32_t i = 0; i < a->size1(); ++i)
            for (int32_t j = 0; j < a->size2(); ++j)
                if (a->valid(i, j))
                    for (int32_t k = 0; k < a->size3(); ++k)
                        differing += a->get(i, j, k) != b->get(i, j, k);
        EXPECT_EQ(differing, 0);
    }
    const Recovered r = recovered(*jobs[0]->m_tomo, medium.fastAzimuthDegrees);
    std::cout << "two ranks: " << r.percent.size() << " nodes, median percent " << median(r.percent)
              << ", median azimuth " << median(r.azimuthDegrees) << std::endl;
    ASSERT_GE(r.percent.size(), 5000u);
    EXPECT_NEAR(median(r.percent), medium.percent, 1.0);
    EXPECT_NEAR(median(r.azimuthDegrees), medium.fastAzimuthDegrees, 5.0);
}
