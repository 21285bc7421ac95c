// The standard delay-time analysis of the large-merge job on the reference line's person's picks,
// measured against the least-squares solution of its own pick equation, t = Ds + Dr + x / V, by
// numpy in /usr/bin/python3 on the very picks the job used (read back from the merge as the job
// reads them). The line (60 m) is shorter than the window's default smoothing window, so the
// least-squares solution has one refractor velocity.

#include "DelayTime/Model_DT.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "ReferenceLine.h"
#include "ReferenceLineLeastSquares.h"
#include "ReferenceLineMerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
// Branches over 6-60 m and 10-55 m at the window's defaults: the solved refractor velocity (the
// mean over the shots and stations the picks touch) within 3 % of the least-squares velocity, and
// the picks' RMS misfit under the solved model within 1.1 times the least-squares RMS.
TEST(DelayTimeReferenceLine, StandardAnalysisReachesLeastSquares)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "the reference line (pyrefra-profile5) is not in the reference data";
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    ReferenceLineMerge line(folder, root, "refline");
    ASSERT_EQ(capture([&] { EXPECT_EQ(line.build(), ""); }).reports, 0);
    for (const auto& [low, high] : {std::pair{6.0, 60.0}, std::pair{10.0, 55.0}}) {
        const std::string name = "b" + std::to_string(static_cast<int>(low)) + "_" + std::to_string(static_cast<int>(high));
        SCOPED_TRACE(name);
        ASSERT_TRUE(line.createModel(name, low, high));
        const auto options = line.standardOptions(name);
        const RunnerResult run = runRunner(options, reader);
        ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
        ASSERT_EQ(finishedResult(run), "Success") << run.out.substr(0, 8000);
        {
            std::istringstream lines(run.out);
            for (std::string l; std::getline(lines, l);)
                if (l.rfind("DelayTimeJob_BigData::leastSquares", 0) == 0)
                    std::cout << name << ": " << l << std::endl;
        }

        auto merge = line.merge();
        auto model = merge->delayTime(name, true);
        ASSERT_TRUE(model);
        const std::vector<UsedPick> picks = usedPicks(merge, model, options, "Pick_User");
        ASSERT_GT(picks.size(), 500u);
        const LeastSquaresFit ls = leastSquaresOneVelocity(picks, (fs::path(root) / (name + "_picks.txt")).string());
        ASSERT_EQ(ls.status, 0) << ls.out;
        const double lsVelocity = ls.velocity, lsRms = ls.rms;
        ASSERT_EQ(ls.picks, picks.size());

        const ModelMisfit solved = modelMisfit(*model, picks);
        const double velocity = solved.velocity, rms = solved.rms;
        std::cout << name << ": " << picks.size() << " picks; job " << velocity << " m/s, RMS " << rms
                  << " ms; least squares " << lsVelocity << " m/s, RMS " << lsRms << " ms" << std::endl;
        RecordProperty(name, std::to_string(velocity) + " " + std::to_string(rms) + " " + std::to_string(lsVelocity) +
                                 " " + std::to_string(lsRms));
        EXPECT_NEAR(velocity, lsVelocity, 0.03 * lsVelocity);
        EXPECT_LE(rms, 1.1 * lsRms);
    }
}

#endif
