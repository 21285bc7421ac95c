// Damaged uphole records: a survey record and a location record, written by their own writers,
// truncated and with single bytes overwritten; every damaged copy is read in a child process
// under an address-space limit and a time bound, then written, read and written again, and a copy
// cut short of the record is reported.

#include "Shared/Base/Buffer.h"
#include "Uphole/UpholeSurvey.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

RecordKind surveyKind()
{
    TempDir dir;
    Bytes record;
    capture([&] {
        UpholeSurvey survey(dir.str(), "North");
        auto a = survey.add(1000.5, 2000.25, 3, "A", "UpholeType_DepthVint");
        a->add_depth_vint(10, 500);
        a->add_depth_vint(30, 1200);
        auto b = survey.add(1100, 2100, 2, "B", "UpholeType_DepthTime");
        b->add_depth_time(20, 9.5, 9.25);
        record = writtenBy(survey);
    });
    return {"UpholeSurvey", record, cutReportedCheck(record, [](const Bytes& bytes) {
                UpholeSurvey read(bufferOf(bytes));
                return writtenBy(read);
            }, true)};
}

RecordKind locationKind()
{
    UpholeSurvey_Location location(1000.5, 2000.25, 3, "A", "UpholeType_DepthVint");
    location.add_depth_vint(10, 500);
    location.add_depth_vint(30, 1200);
    const Bytes record = writtenBy(location);
    return {"UpholeSurvey_Location", record, cutReportedCheck(record, [](const Bytes& bytes) {
                UpholeSurvey_Location read(bufferOf(bytes));
                return writtenBy(read);
            }, true)};
}

} // namespace

class DamagedUpholeRecordSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedUpholeRecordSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(Uphole, DamagedUpholeRecordSweep,
                         testing::Values(SweepRow{"Survey", surveyKind}, SweepRow{"Location", locationKind}),
                         sweepRowName);
