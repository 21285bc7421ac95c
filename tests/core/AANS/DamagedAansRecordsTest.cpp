// Damaged records of the AANS model: its model record and its "threed.data" array file, each
// written by its own writer, truncated and with single bytes overwritten; every damaged copy is read in a child process under an
// address-space limit and a time bound, then written, read and written again, and a copy cut
// short of the record is reported.

#include "AANS/AANS_Model.h"
#include "Shared/Base/Buffer.h"

#include "AansFixture.h"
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

RecordKind modelKind()
{
    TempDir dir;
    auto model = newAans(dir, aansGrid(2, 2), 3, 100, 20);
    model->m_analysisSumWeight = 1.5;
    model->m_analysisCount = 4;
    const Bytes record = writtenBy(*model);
    return {"AANS_Model", record, cutReportedCheck(record, [](const Bytes& bytes) {
                AANS_Model read(bufferOf(bytes));
                return writtenBy(read);
            }, true)};
}

// The arrays of "threed.data": what threeD_save writes and threeD_read reads.
Bytes threeDBytes(AANS_Model& model)
{
    auto buffer = Buffer::instance(16);
    model.threeD_serialize(buffer);
    return written(buffer);
}

RecordKind threeDKind()
{
    static TempDir dir;
    static const auto model = newAans(dir, aansGrid(2, 2), 3, 100, 20);
    const Bytes record = threeDBytes(*model);
    return {"threed.data", record, cutReportedCheck(record, [](const Bytes& bytes) {
                model->threeD_unserialize(bufferOf(bytes));
                return threeDBytes(*model);
            })};
}

} // namespace

class DamagedAansRecordSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedAansRecordSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(Aans, DamagedAansRecordSweep,
                         testing::Values(SweepRow{"Model", modelKind}, SweepRow{"ThreeD", threeDKind}), sweepRowName);
