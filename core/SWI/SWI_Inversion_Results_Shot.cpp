/*
 * Reads, writes and queries one layered model, and lets it serve as the accumulator of a weighted
 * average. The buffer constructor and serialize must keep the same field order, and clone relies
 * on that by writing a record and reading it back. Depth queries walk the thicknesses in H and
 * take the half-space at index N once the layers are used up. For averaging, the caller zeroes the
 * arrays and sets WeightSum, calls interp_add for each model and then interp_finish once.
 */
#include "SWI/SWI_Inversion_Results_Shot.h"

#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "SWI/SWI_RecordHead.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_inversion";

uint64_t lengthOf(const std::shared_ptr<Array_Double_1D>& a)
{
    return a ? a->m_length : 0;
}

// In-place addition that leaves indices outside the array alone.
void addAt(const std::shared_ptr<Array_Double_1D>& a, int32_t i, double value)
{
    if (a && i >= 0 && static_cast<uint64_t>(i) < a->m_length)
        a->m_data[i] += value;
}

// Null arrays and indices outside them read as 0, so a model without H has depth 0.
double valueAt(const std::shared_ptr<Array_Double_1D>& a, int32_t i)
{
    return a && i >= 0 && static_cast<uint64_t>(i) < a->m_length ? a->m_data[i] : 0.0;
}

void divideAt(const std::shared_ptr<Array_Double_1D>& a, int32_t i, double divisor)
{
    if (a && i >= 0 && static_cast<uint64_t>(i) < a->m_length)
        a->m_data[i] /= divisor;
}
} // namespace

SWI_Inversion_Results_Shot::SWI_Inversion_Results_Shot(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Valid = false;
        return;
    }
    if (!swi_recordHead(*buffer, Magic, Version, Source)) {
        Valid = false;
        return;
    }
    X = buffer->getDouble();
    Y = buffer->getDouble();
    AverageError = buffer->getDouble();
    MaximumError = buffer->getDouble();
    ShotID = buffer->getInt64();
    N = buffer->getInt32();
    H = Array_Double_1D::instance(buffer);
    Vp = Array_Double_1D::instance(buffer);
    Vs = Array_Double_1D::instance(buffer);
    Rho = Array_Double_1D::instance(buffer);
    // The arrays must hold what N promises; otherwise every walk over them would read past
    // their ends.
    const uint64_t layers = N >= 0 ? static_cast<uint64_t>(N) : 0;
    // Arrays may be longer than N asks for, but not shorter: with N 3, H needs 3 entries and the
    // others 4.
    if (N < 0 || lengthOf(H) < layers || lengthOf(Vp) < layers + 1 || lengthOf(Vs) < layers + 1
        || lengthOf(Rho) < layers + 1) {
        Errors::handle("bad N", __LINE__, Source);
        N = 0;
        for (const auto& a : {H, Vp, Vs, Rho})
            a->clear(0.0);
        Valid = false;
    }
}

std::shared_ptr<SWI_Inversion_Results_Shot> SWI_Inversion_Results_Shot::instance()
{
    return std::make_shared<SWI_Inversion_Results_Shot>();
}

void SWI_Inversion_Results_Shot::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(X);
    buffer->putDouble(Y);
    buffer->putDouble(AverageError);
    buffer->putDouble(MaximumError);
    buffer->putInt64(ShotID);
    buffer->putInt32(N);
    // A model without arrays is written with empty ones of the smallest length, so that the
    // record stays readable.
    for (const auto* a : {&H, &Vp, &Vs, &Rho})
        (*a ? *a : Array_Double_1D::instance(Array_Double_1D::MinimumLength))->serialize(buffer);
}

std::shared_ptr<SWI_Inversion_Results_Shot> SWI_Inversion_Results_Shot::clone()
{
    auto buffer = Buffer::instance(100);
    serialize(buffer);
    // Back to the start of the record; the read would otherwise begin behind it.
    buffer->m_position = 0;
    return std::make_shared<SWI_Inversion_Results_Shot>(buffer);
}

double SWI_Inversion_Results_Shot::depth()
{
    double sum = 0;
    for (int32_t i = 0; i < N; ++i)
        sum += valueAt(H, i);
    return sum;
}

double SWI_Inversion_Results_Shot::valueAtDepth(const std::shared_ptr<Array_Double_1D>& values, double z)
{
    if (!values)
        return Array_Double_1D::Missing;
    double sum = 0;
    // With thicknesses 5 and 10, z = 5 fails z < 5 and lands in layer 1, while z = 15 fails both
    // tests and falls through to the half-space at index 2. A NaN depth fails every test too.
    for (int32_t i = 0; i < N; ++i) {
        sum += valueAt(H, i);
        if (z < sum)
            return valueAt(values, i);
    }
    return valueAt(values, N);
}

double SWI_Inversion_Results_Shot::alpha_at_depth(double z)
{
    return valueAtDepth(Vp, z);
}

double SWI_Inversion_Results_Shot::beta_at_depth(double z)
{
    return valueAtDepth(Vs, z);
}

double SWI_Inversion_Results_Shot::rho_at_depth(double z)
{
    return valueAtDepth(Rho, z);
}

void SWI_Inversion_Results_Shot::populate_e2d_node_definition(
    const std::shared_ptr<Elastic2D_NodeDefinition>& definition)
{
    if (!definition)
        return;
    const size_t n = definition->m_nodes.size();
    const double total = depth();
    for (size_t i = 0; i < n; ++i) {
        // Five nodes over a depth of 20 lie at 0, 5, 10, 15 and 20. The n > 1 test keeps a single
        // node from dividing by zero.
        const double z = n > 1 ? double(i) * total / double(n - 1) : 0.0;
        auto& values = definition->m_nodes[i]->m_values;
        values[0] = z;
        values[1] = alpha_at_depth(z);
        values[2] = beta_at_depth(z);
        values[3] = rho_at_depth(z);
    }
}

void SWI_Inversion_Results_Shot::prep_range_z()
{
    // Elevation is not part of the record, so it has to be set before this call: with 100 and
    // layers 30 deep, ZBottom becomes 70.
    ZTop = Elevation;
    ZBottom = Elevation - depth();
}

void SWI_Inversion_Results_Shot::interp_add(double weight, const std::shared_ptr<SWI_Inversion_Results_Shot>& other)
{
    WeightSum += weight;
    if (!other)
        return;
    // Runs over this model's N, so the other model should have the same layer count: entries it
    // lacks add 0 while its weight counts in full.
    for (int32_t i = 0; i <= N; ++i) {
        addAt(Vp, i, weight * valueAt(other->Vp, i));
        addAt(Vs, i, weight * valueAt(other->Vs, i));
        addAt(Rho, i, weight * valueAt(other->Rho, i));
        if (i < N)
            addAt(H, i, weight * valueAt(other->H, i));
    }
}

// Turns the weighted sums into averages in place: 200 at weight 1 and 400 at weight 3 sum to 1400,
// and 1400 / 4 is 350. WeightSum is not reset, so a second call would divide again.
void SWI_Inversion_Results_Shot::interp_finish()
{
    for (int32_t i = 0; i <= N; ++i) {
        divideAt(Vp, i, WeightSum);
        divideAt(Vs, i, WeightSum);
        divideAt(Rho, i, WeightSum);
        if (i < N)
            divideAt(H, i, WeightSum);
    }
}

} // namespace Velmora
