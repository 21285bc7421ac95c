// Damaged records of the VNS model: its model record and its "threed.data" array file, each
// written by the model's own writer, truncated and with single bytes overwritten; every damaged
// copy is read in a child process under an address-space limit and a time bound, then written,
// read and written again, and a copy cut short of the record is reported.

#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "TestSupport.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<TomoVNS> sampleModel()
{
    auto model = vnsModel("", 3, 3, {0, 10});
    model->threeD_Get("Slowness")->clear(0.5f);
    model->decimated_get(6, "Change")->clear(3);
    model->m_errorSumWeight = 1.5;
    model->m_errorCount = 4;
    return model;
}

RecordKind modelKind()
{
    const Bytes record = writtenBy(*sampleModel());
    return {"TomoVNS", record, cutReportedCheck(record, [](const Bytes& bytes) {
                TomoVNS read(bufferOf(bytes));
                return writtenBy(read);
            }, true)};
}

// The arrays of "threed.data": what threeD_save writes and threeD_read reads.
Bytes threeDBytes(TomoVNS& model)
{
    auto buffer = Buffer::instance(16);
    model.threeD_serialize(buffer);
    return written(buffer);
}

RecordKind threeDKind()
{
    const Bytes record = threeDBytes(*sampleModel());
    return {"threed.data", record, cutReportedCheck(record, [](const Bytes& bytes) {
                static const std::shared_ptr<TomoVNS> model = sampleModel();
                model->threeD_unserialize(bufferOf(bytes));
                return threeDBytes(*model);
            })};
}

} // namespace

class DamagedVnsRecordSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedVnsRecordSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(Vns, DamagedVnsRecordSweep,
                         testing::Values(SweepRow{"Model", modelKind}, SweepRow{"ThreeD", threeDKind}), sweepRowName);

