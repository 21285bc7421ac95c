/*
 * Loads layered models from a results record and blends them by weighted averages at points, in
 * bins, along a profile and on grids. The model blends share one path: resetModel zeroes the
 * target, interp_add accumulates each weighted model, and interp_finish divides by the weight sum.
 * sort_list orders Shots by distance from a point and leaves Distance2 on the models, which the
 * bin and velocity blends read for their weights. Since that order and those distances live in
 * shared objects, both blends sort and read under one lock.
 */
#include "SWI/SWI_Inversion_Results_Collection.h"

#include "SWI/SWI_Order.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/swi_forward_computation_wrapper.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_inversion";
// Magic, version, four doubles, id, N and four array records of at least their 8-byte heads.
constexpr uint64_t MinimumShotBytes = 8 + 32 + 8 + 4 + 4 * 8;

// Fresh zero arrays for n layers, WeightSum at its start.
void resetModel(SWI_Inversion_Results_Shot& model, int32_t n, bool newArrays)
{
    if (newArrays || !model.H || !model.Vp || !model.Vs || !model.Rho) {
        model.N = n;
        const auto layers = static_cast<uint64_t>(std::max(n, 0));
        model.H = Array_Double_1D::instance(layers);
        // One entry more than H: index N is the half-space, which has no thickness. A model of 3
        // layers gets 3 thicknesses and 4 values of each other property.
        model.Vp = Array_Double_1D::instance(layers + 1);
        model.Vs = Array_Double_1D::instance(layers + 1);
        model.Rho = Array_Double_1D::instance(layers + 1);
    }
    for (const auto& a : {model.H, model.Vp, model.Vs, model.Rho})
        a->clear(0.0);
    // The tiny start keeps interp_finish from dividing zero by zero when nothing was added, and is
    // too small to shift a real average: even a weight of 1e-8 is 1e12 times larger.
    model.WeightSum = 1e-20;
}
} // namespace

bool swi_bin_sort_func(const std::shared_ptr<SWI_Inversion_Results_Shot>& a,
                       const std::shared_ptr<SWI_Inversion_Results_Shot>& b)
{
    // std::sort needs a strict weak ordering, which a plain less-than on the distances would break
    // once one of them is NaN.
    return swi_lessNaNLast(a->Distance2, b->Distance2);
}

SWI_Inversion_Results_Collection::SWI_Inversion_Results_Collection(int32_t n)
    : N(n), XRange(Bounds::instance()), YRange(Bounds::instance())
{
}

SWI_Inversion_Results_Collection::SWI_Inversion_Results_Collection(const std::string& name, const std::string& path)
    : Name(name), Path(path), XRange(Bounds::instance()), YRange(Bounds::instance())
{
    ElapsedTimer timer;
    read();
    timer.milli("SWI_Inversion_Results_Collection::SWI_Inversion_Results_Collection");
}

SWI_Inversion_Results_Collection::~SWI_Inversion_Results_Collection() = default;

void SWI_Inversion_Results_Collection::read()
{
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(Path);
    if (!buffer)
        buffer = Buffer::instance(8);
    buffer->m_position = 0;
    if (buffer->getInt32() != Magic) {
        Errors::handle("magic", __LINE__, Source);
        return;
    }
    if (buffer->getInt32() != Version) {
        Errors::handle("Bad version", __LINE__, Source);
        return;
    }
    // The store reader ends the process on a foreign record: test it first.
    if (!DataStore::record_isStore(buffer)) {
        Errors::handle("bad options", __LINE__, Source);
        return;
    }
    auto options = std::make_shared<DataStore>(buffer, true);
    // The store has reported what it could not read; the shots after it cannot be found then.
    if (!options->m_readOk) {
        Errors::handle("bad options", __LINE__, Source);
        return;
    }
    const int32_t n = options->value_getInt32("N", 1);
    const bool counted = record_bytesLeft(*buffer) >= 4;
    const int32_t count = counted ? buffer->getInt32() : 0;
    // Options and N are set only once the header has been accepted, so each earlier return leaves
    // N at 0 and Options null.
    Options = options;
    N = n;
    int32_t fitting = count;
    if (!counted || count < 0 || !record_fits(*buffer, count, MinimumShotBytes)) {
        Errors::handle("bad count", __LINE__, Source);
        // Tries as many records as the remaining bytes could hold at the smallest size: 200 bytes
        // at 84 per record give 2. The loop still checks the bytes before each record, because
        // real ones may be longer.
        fitting = count < 0 ? 0 : static_cast<int32_t>(record_bytesLeft(*buffer) / MinimumShotBytes);
    }
    // One report at most: a shot that went wrong leaves the ones after it unfindable.
    bool reported = !counted || fitting != count;
    for (int32_t i = 0; i < fitting; ++i) {
        if (record_bytesLeft(*buffer) < MinimumShotBytes) {
            if (!reported)
                Errors::handle("record ends early", __LINE__, Source);
            reported = true;
            break;
        }
        auto shot = std::make_shared<SWI_Inversion_Results_Shot>(buffer);
        // An invalid shot has reported itself.
        if (!shot->Valid) {
            reported = true;
            break;
        }
        // Every model of a run has the run's layer count.
        if (shot->N != N && !reported) {
            Errors::handle("bad N", __LINE__, Source);
            reported = true;
        }
        Shots.push_back(shot);
        ShotMap[shot->ShotID] = shot;
    }
    // The run writes the file to its last shot: bytes after the counted ones mean a damaged count.
    if (!reported && !record_onlyPaddingLeft(*buffer))
        Errors::handle("bytes after the counted shots", __LINE__, Source);
    ForwardModel = std::make_shared<swi_forward_computation_wrapper>(N);
}

void SWI_Inversion_Results_Collection::sort_list(double x, double y)
{
    if (Shots.size() < 2)
        return;
    // A blend asks for many depths at one point: the order of the previous sort at that point
    // still holds while the list is the same.
    if (SortValid && x == SortX && y == SortY && Shots.size() == SortCount && Shots.front() == SortFirst)
        return;
    for (const auto& s : Shots)
        s->Distance2 = (s->X - x) * (s->X - x) + (s->Y - y) * (s->Y - y);
    std::sort(Shots.begin(), Shots.end(), swi_bin_sort_func);
    SortValid = true;
    SortX = x;
    SortY = y;
    SortCount = Shots.size();
    SortFirst = Shots.front();
}

void SWI_Inversion_Results_Collection::interpolate(double x, double y)
{
    std::cout << "SWI_Inversion_Results_Collection::interpolate " << " x " << x << " y " << y << std::endl;
    const bool fresh = !PointShot;
    if (fresh)
        PointShot = SWI_Inversion_Results_Shot::instance();
    PointShot->X = x;
    PointShot->Y = y;
    resetModel(*PointShot, N, fresh || PointShot->N != N);
    for (const auto& s : Shots) {
        // The weight is 1 at the model's own point and one half at a distance of 10. The floor of
        // 1e-8 takes over near a distance of 100000, so remote models still count a little.
        const double w = std::max(1e-8, 100 / ((x - s->X) * (x - s->X) + (y - s->Y) * (y - s->Y) + 100));
        PointShot->interp_add(w, s);
    }
    PointShot->interp_finish();
}

// Blends the models nearest the bin into BinShot and copies the result into ForwardModel if there
// is one. BinShot is reused from call to call and the lock ends with the call, so a result needed
// for longer has to be copied.
void SWI_Inversion_Results_Collection::interpolate_bin(double x, double y)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    BinX = x;
    BinY = y;
    if (!BinShot) {
        BinShot = SWI_Inversion_Results_Shot::instance();
        BinShot->N = N;
        if (Shots.empty() || !Shots.front()->H) {
            resetModel(*BinShot, N, true);
        } else {
            const auto& first = *Shots.front();
            BinShot->H = first.H->clone();
            BinShot->Vp = first.Vp->clone();
            BinShot->Vs = first.Vs->clone();
            BinShot->Rho = first.Rho->clone();
        }
    }
    // Once per collection: the job calls this for every shot.
    if (N != BinShot->N && !m_reportedBadN) {
        Errors::ok(false, "bad N", __LINE__, Source);
        m_reportedBadN = true;
    }
    if (Shots.empty())
        return;
    sort_list(x, y);
    resetModel(*BinShot, BinShot->N, false);
    for (size_t k = 1; k <= Shots.size(); ++k) {
        const auto& s = Shots[k - 1];
        // Squared in the addition below, the weight falls from 1 at the bin to 0.25 at a distance
        // of 500.
        const double w = 250000 / (250000 + s->Distance2);
        BinShot->interp_add(w * w, s);
        // Tested after the addition, so at least 21 models enter when there are that many. Past
        // those, the blend goes on up to and including the first model with a squared distance
        // above 1250000, about 1118 away. Stopping there relies on the ascending order left by
        // sort_list.
        if (!(k <= 20 || s->Distance2 <= 1250000))
            break;
    }
    BinShot->interp_finish();
    if (ForwardModel) {
        auto& f = *ForwardModel;
        // Stops at the smaller of N and the wrapper's layer count. The last index is the
        // half-space and gets no thickness.
        for (int32_t i = 0; i <= N && i <= f.m_layerCount; ++i) {
            f.m_vp->m_data[i] = BinShot->Vp->get(i);
            f.m_vs->m_data[i] = BinShot->Vs->get(i);
            f.m_density->m_data[i] = BinShot->Rho->get(i);
            if (i < N && i < f.m_layerCount)
                f.m_thickness->m_data[i] = BinShot->H->get(i);
        }
    }
}

double SWI_Inversion_Results_Collection::interpolate_alpha(double x, double y, double z)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (ShotMap.empty())
        return 3000.0;
    const size_t n = std::min<size_t>(ShotMap.size(), 20);
    sort_list(x, y);
    double sum = 0;
    double weights = 0;
    for (size_t i = 0; i < n && i < Shots.size(); ++i) {
        const auto& s = Shots[i];
        // Not squared, unlike the bin's weight, so distant models count for more here: 0.5 at a
        // distance of 500 instead of 0.25.
        const double w = 250000 / (250000 + s->Distance2);
        sum += w * s->alpha_at_depth(z);
        weights += w;
    }
    return sum / (1e-16 + weights);
}

// Builds one map per layer and property, 3N + 2 passes in all, as H has none for the half-space.
// The earlier maps are dropped first and GridsValid turns true only after the last pass, so an
// early return leaves no maps and a false flag.
void SWI_Inversion_Results_Collection::interpolate_all_grids(double cellSize)
{
    GridsValid = false;
    GridsH.clear();
    GridsVp.clear();
    GridsVs.clear();
    CellSize = cellSize;
    if (!XRange || !YRange || !XRange->m_valid || !YRange->m_valid || Shots.empty() || !(CellSize > 0))
        return;
    const double xmin = XRange->m_min;
    const double ymin = YRange->m_min;
    // Counts nodes, not cells: a range of 1000 at a cell size of 100 gives 11.
    NX = static_cast<int32_t>((XRange->m_max - xmin) / CellSize + 1);
    NY = static_cast<int32_t>((YRange->m_max - ymin) / CellSize + 1);
    GridInterpolator = Interpolator_EmptyGrid_Double::instance(NX, NY);
    auto& grid = *GridInterpolator;
    auto pass = [&](std::map<int32_t, std::shared_ptr<Array_Double_2D>>& into, int32_t k,
                    std::shared_ptr<Array_Double_1D> SWI_Inversion_Results_Shot::*values) {
        grid.clear();
        for (const auto& s : Shots) {
            // Adding a half before truncation picks the nearest node: at a cell size of 100, an
            // offset of 149 gives 1 and 150 gives 2.
            const auto ix = static_cast<int32_t>((s->X - xmin) / CellSize + 0.5);
            const auto iy = static_cast<int32_t>((s->Y - ymin) / CellSize + 0.5);
            // Better fits weigh more: an average error of 0 gives 10 squared, or 100, and an error
            // of 9 gives 1.
            const double fit = 10 / (1 + s->AverageError);
            grid.add(ix, iy, (*s.*values)->get(k), fit * fit);
        }
        into[k] = grid.finish_smooth(4, 10, true);
    };
    for (int32_t k = 0; k <= N; ++k) {
        if (k < N)
            pass(GridsH, k, &SWI_Inversion_Results_Shot::H);
        pass(GridsVp, k, &SWI_Inversion_Results_Shot::Vp);
        pass(GridsVs, k, &SWI_Inversion_Results_Shot::Vs);
    }
    GridsValid = true;
}

void SWI_Inversion_Results_Collection::line_interp(const std::shared_ptr<Line>& line, int32_t sampleCount)
{
    LineValid = false;
    LineShots.clear();
    if (!line || Shots.empty())
        return;
    // The round trip through a buffer gives the collection its own line, so compute runs on the
    // copy and not on the caller's object.
    auto buffer = Buffer::instance(100);
    line->serialize(buffer);
    buffer->m_position = 0;
    ProfileLine = std::make_shared<Line>(buffer);
    ProfileLine->compute();
    const int32_t n = sampleCount <= 50 ? 50 : sampleCount > 999 ? 1000 : sampleCount;
    const double b = n - 1;
    LineSpacing = ProfileLine->m_length / b;
    // Makes the distance part of the weight one half at twice the sample spacing: with a spacing
    // of 10, s2 is 400 and a distance of 20 gives 400 / 800.
    const double s2 = 4 * LineSpacing * LineSpacing;
    // This factor depends on the model alone, so it is worked out once before the sample loop: an
    // average error of 0 gives 1, an error of 2 gives 0.25.
    for (const auto& s : Shots)
        s->LineWeight = (2 / (s->AverageError + 2)) * (2 / (s->AverageError + 2));
    const double x1 = ProfileLine->m_x1, y1 = ProfileLine->m_y1;
    const double x2 = ProfileLine->m_x2, y2 = ProfileLine->m_y2;
    LineShots.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto sample = SWI_Inversion_Results_Shot::instance();
        sample->X = x1 + (x2 - x1) / b * i;
        sample->Y = y1 + (y2 - y1) / b * i;
        resetModel(*sample, N, true);
        for (const auto& s : Shots) {
            const double d2 = (sample->X - s->X) * (sample->X - s->X) + (sample->Y - s->Y) * (sample->Y - s->Y);
            // A zero-length line has no spacing: every model then counts alike.
            const double w = s2 > 0 ? std::max(1e-6, s->LineWeight * s2 / (d2 + s2)) : s->LineWeight;
            sample->interp_add(w, s);
        }
        sample->interp_finish();
        LineShots.push_back(sample);
    }
    LineValid = true;
}

} // namespace Velmora
