// Damaged records of the VNS model: its model record and its "threed.data" array file, each
// written by the model's own writer, truncated and with single bytes overwritten; every damaged
// copy is read in a child process under an address-space limit and a time bound, then written,
// read and written again, and a copy cut short of the record is reported.

#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "RecordBytes.h"
#include "TestSupport.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ---- Fixtures: the exact bytes of damage that once went wrong ---------------------------------

namespace {

// The position of the first volume record in a record.
size_t firstVolume(const Bytes& record)
{
    const Bytes magic = le<int32_t>(Partial3D_Float::Magic);
    return static_cast<size_t>(std::search(record.begin(), record.end(), magic.begin(), magic.end()) - record.begin());
}

} // namespace

// An array whose first size has its third byte set (16,711,683 columns by 3) is refused before
// its reader builds a 401 MB column table, and nothing is stored under its name.
TEST(DamagedVnsRecordFixtures, ArrayOfOtherColumnsThanTheGridIsRefusedBeforeItIsRead)
{
    Bytes record = threeDBytes(*sampleModel());
    const size_t at = firstVolume(record);
    ASSERT_LT(at + 11, record.size());
    record[at + 10] = 0xFF;
    checkFixture("threed.data, first size 16711683", record, [](const Bytes& input, int64_t before) {
        auto model = sampleModel();
        model->threeD_unserialize(bufferOf(input));
        if (!model->m_threeD.empty())
            return std::string("arrays were kept");
        const Captured c = sweepCaseOutput(before);
        if (c.count("array NodeZ does not fit the model grid") != 1)
            return std::string("not refused as not fitting the grid");
        return std::string();
    });
}

// A model record cut just before its decimated arrays, and one cut inside a volume's count,
// are said to be cut; an array its reader refused is dropped, not kept as a one-column stand-in.
TEST(DamagedVnsRecordFixtures, CutRecordsAreReportedAndRefusedArraysDropped)
{
    auto model = sampleModel();
    const Bytes full = writtenBy(*model);
    auto noDecimated = Buffer::instance(16);
    noDecimated->putInt32(TomoVNS::RecordMagic);
    noDecimated->putInt32(TomoVNS::RecordVersion);
    for (double v : {model->m_errorSumWeight, model->m_errorSumAbs, model->m_errorSumWeighted, model->m_errorCount})
        noDecimated->putDouble(v);
    model->serialize_base(noDecimated);
    model->threeD_serialize(noDecimated);
    const Bytes cut = written(noDecimated);
    ASSERT_EQ(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut.size())), cut);
    checkFixture("model record without its decimated arrays", cut, [](const Bytes& input, int64_t before) {
        TomoVNS read(bufferOf(input));
        if (!sweepCaseOutput(before).has("record ends early"))
            return std::string("no \"record ends early\"");
        return std::string();
    });

    Bytes arrays = threeDBytes(*model);
    const size_t at = firstVolume(arrays);
    arrays.resize(at + 20); // the volume's head without its count
    checkFixture("threed.data cut inside a volume's head", arrays, [](const Bytes& input, int64_t before) {
        auto m = sampleModel();
        m->threeD_unserialize(bufferOf(input));
        if (!m->m_threeD.empty())
            return std::to_string(m->m_threeD.size()) + " arrays kept";
        if (!sweepCaseOutput(before).has("bad length"))
            return std::string("no \"bad length\"");
        return std::string();
    });
}
