/*
 * Measures how well a layered ground model explains picked dispersion curves. prep() takes its
 * statistics from the mode-0 picks, groups the picks into one curve per mode, and sizes the model,
 * scan and result arrays. compute() then solves a given model, turns the solved velocities into
 * frequencies and returns the misfit from compute_error(). The Curve arrays carry the results
 * between these steps and are overwritten by each solve. Recently solved models are kept, so that
 * asking for the same one again costs a copy.
 */
#include "SWI/SWI_Inversion.h"

#include "SWI/SWI_Inversion_Pick_Data.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/swi_forward_computation.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_inversion";

// Values compared by their bits: a model is the same model only to the last bit.
void appendBits(std::vector<uint64_t>& to, const double* from, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        // Compared as bits, a NaN matches itself, and 0.0 differs from -0.0, which costs at most
        // one more solve.
        uint64_t bits = 0;
        std::memcpy(&bits, from + i, sizeof bits);
        to.push_back(bits);
    }
}
} // namespace

// The list starts empty but not null, because prep() reads it without a test.
SWI_Inversion::SWI_Inversion() : PickList(std::make_shared<SWI_PickList>()) {}

SWI_Inversion::~SWI_Inversion() = default;

// Picks, model arrays, results and solved models are left out. The copy needs its own picks and
// its own prep() before compute() can solve; with an Evaluator set, compute() works without
// either.
std::shared_ptr<SWI_Inversion> SWI_Inversion::settingsCopy() const
{
    auto copy = std::make_shared<SWI_Inversion>();
    copy->Verbose = Verbose;
    copy->Iterations = Iterations;
    copy->MaxMode = MaxMode;
    copy->VelocityStep = VelocityStep;
    copy->EdgeWeight = EdgeWeight;
    copy->EdgeRange = EdgeRange;
    copy->Poisson = Poisson;
    copy->FrequencyStep = FrequencyStep;
    copy->MaxThickness = MaxThickness;
    copy->MinThickness = MinThickness;
    copy->AllowThicknessUpdate = AllowThicknessUpdate;
    copy->ClipLowFactor = ClipLowFactor;
    copy->ClipHighFactor = ClipHighFactor;
    copy->ClipLow = ClipLow;
    copy->ClipHigh = ClipHigh;
    copy->ClipInterior = ClipInterior;
    copy->Modes = Modes;
    copy->Evaluator = Evaluator;
    copy->SeedProvider = SeedProvider;
    return copy;
}

// The ratio is sqrt(2(1 - p) / (1 - 2p)): p = 0.25 gives sqrt(3), so vs 200 becomes about 346.4.
// At p = 0.5 it would divide by zero, so from 0.49999 on the ratio stays at the value reached
// there, about 223.6. At or below 0 it is that for p = 0, sqrt(2).
double SWI_Inversion::compute_vp(double vs, double poisson)
{
    double factor = 0;
    if (poisson <= 0)
        factor = std::sqrt(2.0);
    else if (poisson < 0.49999)
        factor = std::sqrt(2 * (1 - poisson) / (1 - 2 * poisson));
    else
        factor = std::sqrt(50000.99999995);
    return vs * factor;
}

// Allocates the model arrays but does not fill them: the caller supplies thicknesses, velocities
// and densities. Rho matters even for trial models, since compute() takes no density of its own.
void SWI_Inversion::prep(int32_t n, double poisson, double frequencyStep)
{
    Messages.clear();
    // An empty list ends here with only the messages cleared; Prepared and the arrays stay as they
    // were.
    if (PickList->m_picks.empty())
        return;
    // The tilt divides by N and the statistics need mode-0 picks: without them nothing is set up,
    // as for an empty list.
    const bool anyFundamental = std::any_of(PickList->m_picks.begin(), PickList->m_picks.end(),
                                            [](const std::shared_ptr<SWI_Pick>& p) { return p->m_mode == 0; });
    if (n < 1 || !anyFundamental) {
        Errors::handle(n < 1 ? "N must be at least 1" : "no mode-0 picks", __LINE__, Source);
        Prepared = false;
        return;
    }
    Poisson = poisson;
    N = n;
    FrequencyStep = frequencyStep;
    Forward = std::make_shared<swi_forward_computation>();
    // The kept models go together with the solver that made them.
    m_solved.clear();
    m_solvedScans.clear();

    MaxFreq = 0;
    MinFreq = 100000;
    MinVelocity = 100000;
    MaxVelocity = 0;
    PickCount = 0;
    double sum = 0;
    for (const auto& p : PickList->m_picks) {
        // Higher modes do not shape the statistics, so the wavelength and velocity scans below
        // follow the mode-0 picks alone.
        if (p->m_mode != 0)
            continue;
        MaxFreq = std::max(MaxFreq, p->m_frequency);
        MinFreq = std::min(MinFreq, p->m_frequency);
        MaxVelocity = std::max(MaxVelocity, p->m_velocity);
        MinVelocity = std::min(MinVelocity, p->m_velocity);
        sum += p->m_velocity;
        ++PickCount;
    }
    if (PickCount > 0)
        AverageVelocity = sum / PickCount;

    prepare_pick_data();

    // N layers have a thickness; the half space below them has none but does have velocities and a
    // density. N = 3 gives 3 thicknesses and 4 of each other value.
    H = Array_Double_1D::instance(N);
    Vp = Array_Double_1D::instance(N + 1);
    Vs = Array_Double_1D::instance(N + 1);
    Rho = Array_Double_1D::instance(N + 1);
    TrialH = Array_Double_1D::instance(N);
    TrialVp = Array_Double_1D::instance(N + 1);
    TrialVs = Array_Double_1D::instance(N + 1);
    Gradient = Array_Double_1D::instance(N + 1);

    WavelengthCount = 100;
    Wavelengths = Array_Double_1D::instance(static_cast<uint64_t>(WavelengthCount));
    // The wavelengths come from frequencies spaced evenly between 0.3 times the lowest and 2.2
    // times the highest pick, so they run from long to short. With an average velocity of 200 and
    // picks from 5 to 50, the frequencies run from 1.5 to 110 and the wavelengths from about 106.7
    // down to 1.45. The divisor 99 is the count less one and must change with it.
    const double fLow = 0.3 * MinFreq;
    const double fHigh = 2.2 * MaxFreq;
    for (int32_t i = 0; i < WavelengthCount; ++i)
        Wavelengths->m_data[i] = 0.8 * AverageVelocity / (fLow + i * (fHigh - fLow) / 99);

    CurveWavelength = Array_Double_2D::instance(WavelengthCount, Modes);
    CurveVelocity = Array_Double_2D::instance(WavelengthCount, Modes);
    CurveFrequency = Array_Double_2D::instance(WavelengthCount, Modes);
    for (const auto& a : {CurveWavelength, CurveVelocity, CurveFrequency})
        a->clear(0.0);
    // No cell counts as found before the first solve.
    CurveFound = Array_Bool_2D::instance(WavelengthCount, Modes);
    CurveFound->clear(false);
    RootCount = Array_I32_1D::instance(static_cast<uint64_t>(WavelengthCount));

    VelocityScanCount = 200;
    // The scan reaches past the picks on both sides: picks from 150 to 400 give 120 to 560, in 199
    // equal steps of about 2.21.
    const double vLow = 0.8 * MinVelocity;
    const double vHigh = 1.4 * MaxVelocity;
    if (Verbose)
        std::cout << " SWI_Inversion::prep() " << " average_vel " << AverageVelocity << " minscanv " << vLow
                  << " maxscanv " << vHigh << std::endl;
    VelocityScan = Array_Double_1D::instance(static_cast<uint64_t>(VelocityScanCount));
    for (int32_t i = 0; i < VelocityScanCount; ++i)
        VelocityScan->m_data[i] = vLow + i * (vHigh - vLow) / 199;
    // Set last, because compute(), compute_error() and model_table() take it as proof that the
    // arrays exist.
    Prepared = true;
}

void SWI_Inversion::prepare_pick_data()
{
    PickData.clear();
    // The count covers all modes. With fewer than 3 picks PickData stays empty, and
    // compute_error() then has nothing to compare and returns 0.
    if (PickList->m_picks.size() >= 3)
        prepare_pick_data_list(PickList);
    for (const auto& d : PickData)
        // The edges weigh over the edge range, not over one frequency step: a weighting that
        // shrinks with the step made the fit, and its misfit, depend on the record's length.
        d->prep(0.2 * FrequencyStep, EdgeRange, EdgeWeight);
}

void SWI_Inversion::prepare_pick_data_list(const std::shared_ptr<SWI_PickList>& list)
{
    if (!list || list->m_picks.size() < 2)
        return;
    // The curves need rising frequencies, so the list itself is put in order first; the caller's
    // list changes too.
    list->sort();
    std::map<int32_t, std::shared_ptr<SWI_Inversion_Pick_Data>> curves;
    bool reported = false;
    for (const auto& p : list->m_picks) {
        // MaxMode is inclusive, while Modes is a count: compute_error() compares modes 0 to Modes
        // - 1, so a curve beyond that is built but not compared.
        if (p->m_mode > MaxMode)
            continue;
        auto& curve = curves[p->m_mode];
        if (!curve)
            curve = std::make_shared<SWI_Inversion_Pick_Data>(p->m_mode);
        // An equal frequency counts as not increasing. The pick is still added, and only the first
        // case in a call is reported.
        if (!curve->Frequencies.empty() && !(p->m_frequency > curve->Frequencies.back()) && !reported) {
            Errors::ok(false, "Frequency must increase", __LINE__, Source);
            reported = true;
        }
        curve->Frequencies.push_back(p->m_frequency);
        curve->Velocities.push_back(p->m_velocity);
    }
    // The map hands the curves over in rising mode order.
    for (auto& [mode, curve] : curves)
        PickData.push_back(curve);
}

// Returns the misfit of one trial model; lower is better. The three arrays are passed in, so a
// trial need not touch the current model. The tag only marks the diagnostic line.
double SWI_Inversion::compute(const std::shared_ptr<Array_Double_1D>& h, const std::shared_ptr<Array_Double_1D>& vs,
                              const std::shared_ptr<Array_Double_1D>& vp, int32_t tag)
{
    ++ComputeCount;
    // An Evaluator replaces the solver entirely and works without prep(), but its calls are
    // counted as well.
    if (Evaluator)
        return Evaluator(h, vs, vp);
    if (!Prepared)
        return 0;
    solveModel(h, vs, vp);
    for (int32_t r = 0; r < WavelengthCount; ++r) {
        for (int32_t m = 0; m < Modes; ++m) {
            if (!CurveFound->m_data[r][m])
                continue;
            const double v = CurveVelocity->m_data[r][m];
            const double lambda = CurveWavelength->m_data[r][m];
            // Frequency is velocity over wavelength: 200 over 20 gives 10. Cells not found keep an
            // older frequency, so readers must test CurveFound first.
            const double f = v / lambda;
            if (f < -99999999)
                std::cout << "========> ERROR!!!!!! SWI_Inversion::compute ERROR " << " line " << tag << " mode " << m
                          << " v " << v << " wave " << 1 / lambda << " freq " << f << " prior_freq " << -99999999
                          << std::endl;
            CurveFrequency->m_data[r][m] = f;
        }
    }
    return compute_error();
}

void SWI_Inversion::solveModel(const std::shared_ptr<Array_Double_1D>& h, const std::shared_ptr<Array_Double_1D>& vs,
                               const std::shared_ptr<Array_Double_1D>& vp)
{
    Forward->m_option2 = Verbose;
    const auto solve = [&] {
        Forward->compute_dispersion_curves(Modes, RootCount, CurveFound, CurveVelocity, CurveWavelength, VelocityScan,
                                           Wavelengths, h, vp, vs, Rho, N);
    };
    // Kept only where the solver writes every cell of the result arrays (so that a restored
    // model leaves them as a new solve would); anything else is solved as it comes.
    const auto n = static_cast<uint64_t>(N);
    const auto W = static_cast<uint64_t>(WavelengthCount);
    const auto grid = [&](int32_t rows, int32_t columns) { return rows == WavelengthCount && columns == Modes; };
    // These tests also guard the raw copies below, which rely on the exact row and column counts.
    const bool keep = N >= 0 && Modes > 0 && WavelengthCount > 0 && h && vs && vp && Rho && Wavelengths
                      && VelocityScan && RootCount && CurveFound && CurveVelocity && CurveWavelength
                      && h->m_length >= n && vs->m_length > n && vp->m_length > n && Rho->m_length > n
                      && Wavelengths->m_length == W && VelocityScan->m_length > 0 && RootCount->m_length == W
                      && grid(CurveFound->m_length1, CurveFound->m_length2)
                      && grid(CurveVelocity->m_length1, CurveVelocity->m_length2)
                      && grid(CurveWavelength->m_length1, CurveWavelength->m_length2);
    if (!keep) {
        solve();
        return;
    }
    // Scans changed since the kept models were solved make them stale.
    std::vector<uint64_t> scans{static_cast<uint64_t>(Modes)};
    appendBits(scans, Wavelengths->m_data, W);
    appendBits(scans, VelocityScan->m_data, VelocityScan->m_length);
    if (scans != m_solvedScans) {
        m_solved.clear();
        m_solvedScans = std::move(scans);
    }
    std::vector<uint64_t> key;
    // n thicknesses and three times n + 1 other values make 4n + 3 entries, 15 for three layers.
    key.reserve(4 * n + 3);
    appendBits(key, h->m_data, n);
    appendBits(key, vs->m_data, n + 1);
    appendBits(key, vp->m_data, n + 1);
    appendBits(key, Rho->m_data, n + 1);
    const auto M = static_cast<size_t>(Modes);
    const auto hit =
        std::find_if(m_solved.begin(), m_solved.end(), [&](const SolvedModel& s) { return s.key == key; });
    if (hit != m_solved.end()) {
        // The solver's detail lines and reports stay those of the model's first solve.
        std::copy(hit->roots.begin(), hit->roots.end(), RootCount->m_data);
        // Kept results are flat, row after row: with two modes, row 3 and mode 1 sit at 3 * 2 + 1
        // = 7.
        for (size_t r = 0; r < W; ++r) {
            for (size_t m = 0; m < M; ++m)
                CurveFound->m_data[r][m] = hit->found[r * M + m] != 0;
            std::copy_n(hit->velocity.begin() + static_cast<std::ptrdiff_t>(r * M), M, CurveVelocity->m_data[r]);
            std::copy_n(hit->wavelength.begin() + static_cast<std::ptrdiff_t>(r * M), M, CurveWavelength->m_data[r]);
        }
        // Moves the hit to the front and the entries before it back by one: A B C with a hit on C
        // becomes C A B. The last entry is thus the one unused for longest. The copying is done
        // before this, because afterwards hit points at another entry.
        std::rotate(m_solved.begin(), hit, hit + 1);
        return;
    }
    solve();
    // The oldest entry's storage takes the new model.
    SolvedModel entry;
    if (m_solved.size() >= SolvedCapacity) {
        entry = std::move(m_solved.back());
        m_solved.pop_back();
    }
    // The key was built before the solve, so it describes the model as it was passed in.
    entry.key = std::move(key);
    entry.roots.assign(RootCount->m_data, RootCount->m_data + W);
    entry.found.resize(W * M);
    entry.velocity.resize(W * M);
    entry.wavelength.resize(W * M);
    for (size_t r = 0; r < W; ++r) {
        for (size_t m = 0; m < M; ++m)
            entry.found[r * M + m] = CurveFound->m_data[r][m] ? 1 : 0;
        std::copy_n(CurveVelocity->m_data[r], M, entry.velocity.begin() + static_cast<std::ptrdiff_t>(r * M));
        std::copy_n(CurveWavelength->m_data[r], M, entry.wavelength.begin() + static_cast<std::ptrdiff_t>(r * M));
    }
    m_solved.insert(m_solved.begin(), std::move(entry));
}

// Works on the cells left by the last solve. Each prepared curve of a mode is compared with the
// found cells of that mode, and cells whose frequency the curve does not match are passed over.
double SWI_Inversion::compute_error()
{
    ComparedCount = 0;
    AverageError = 0;
    MaximumError = 0;
    Penalty = 0;
    if (!Prepared)
        return 0;
    double S = 0;
    // The small start keeps the division defined when nothing matches. Differences of 3 and 4 at
    // weight 1 give 25 / 2.001, about 12.49.
    double Q = 0.001;
    for (int32_t m = 0; m < Modes; ++m) {
        ModeError_Count[m] = 0;
        ModeError_Max[m] = 0;
        // The limits start crossed, so a mode without a match is left with a minimum of 1000 above
        // a maximum of 0.
        Mode_MinFreq[m] = 1000.0;
        Mode_MaxFreq[m] = 0;
        for (const auto& entry : PickData) {
            if (entry->Mode != m || !entry->Prepared)
                continue;
            bool any = false;
            for (int32_t r = 0; r < WavelengthCount; ++r) {
                if (!CurveFound->m_data[r][m])
                    continue;
                const double f = CurveFrequency->m_data[r][m];
                const double v = CurveVelocity->m_data[r][m];
                // The result is left in the entry's Matched fields, which the next lookup
                // overwrites.
                entry->lookup(f);
                if (!entry->Matched)
                    continue;
                any = true;
                const double d = entry->MatchedVelocity - v;
                S += entry->MatchedWeight * d * d;
                Q += 1;
                ++ComparedCount;
                // A plain sum until the division at the end. Unlike S, the average and the maximum
                // ignore the weights.
                AverageError += std::fabs(d);
                MaximumError = std::max(MaximumError, std::fabs(d));
                Mode_MinFreq[m] = std::min(Mode_MinFreq[m], f);
                Mode_MaxFreq[m] = std::max(Mode_MaxFreq[m], f);
                ModeError_Count[m] += 1;
                ModeError_Max[m] = std::max(ModeError_Max[m], std::fabs(d));
            }
            // Without this a model whose curve misses the picks altogether would score a perfect
            // 0. One curve with no match gives 0 / 0.001 + 20000 = 20000.
            if (!any)
                Penalty += 20000;
        }
    }
    if (ComparedCount > 0)
        AverageError /= ComparedCount;
    return S / Q + Penalty;
}

// The larger of the top layer and half-space velocities sets both limits; layers between do not
// count. With 150 on top, 400 below and factors 0.5 and 2, the limits are 200 and 800. Vs must be
// filled before this, and the limits do not follow later changes to it.
void SWI_Inversion::clip_velocity_prep()
{
    if (!Vs)
        return;
    const double reference = std::max(Vs->m_data[0], Vs->m_data[N]);
    ClipLow = ClipLowFactor * reference;
    ClipHigh = ClipHighFactor * reference;
}

std::shared_ptr<Table> SWI_Inversion::model_table(double conversion)
{
    // Before prep() the table goes back with no columns or rows added here.
    auto table = Table::instance("name", 0);
    if (!Prepared)
        return table;
    const auto layer = static_cast<size_t>(table->column_index("Layer", DataType::Text));
    const auto vs = static_cast<size_t>(table->column_index("V_S", DataType::Float64));
    const auto vp = static_cast<size_t>(table->column_index("V_P", DataType::Float64));
    const auto h = static_cast<size_t>(table->column_index("H", DataType::Float64));
    for (int32_t i = 0; i <= N; ++i) {
        const auto row = static_cast<size_t>(table->row_add());
        // Layers are numbered from 1. The last row is the half space, whose thickness is left
        // unset because H has only N entries. One factor converts lengths and velocities alike.
        if (i < N) {
            table->putString(row, layer, std::to_string(i + 1));
            table->putDouble(row, h, H->m_data[i] * conversion);
        } else {
            table->putString(row, layer, "Half space");
        }
        table->putDouble(row, vs, Vs->m_data[i] * conversion);
        table->putDouble(row, vp, Vp->m_data[i] * conversion);
    }
    return table;
}

void SWI_Inversion::print_mode(const std::string& prefix)
{
    for (int32_t m = 0; m < Modes; ++m) {
        const auto it = ModeError_Count.find(m);
        // Only modes compared with no pick at all are printed. The lookup uses find(), so a mode
        // that has not been evaluated is skipped without being added.
        if (it == ModeError_Count.end() || !(it->second < 1))
            continue;
        std::cout << "print_mode " << " prefix " << prefix << " mode " << m << " Mode_MinFreq " << Mode_MinFreq[m]
                  << " Mode_MaxFreq " << Mode_MaxFreq[m] << " ModeError_Count " << ModeError_Count[m]
                  << " ModeError_Max " << ModeError_Max[m] << std::endl;
    }
}

std::string SWI_Inversion::errorItems() const
{
    std::ostringstream s;
    s << " AverageError " << AverageError << " MaximumError " << MaximumError;
    return s.str();
}

std::string SWI_Inversion::fixed(double value)
{
    // "%f" in the C locale whatever the user's locale is.
    std::ostringstream s;
    s.imbue(std::locale::classic());
    // Six decimals, rounded: 0.1234567 gives 0.123457.
    s << std::fixed << std::setprecision(6) << value;
    return s.str();
}

void SWI_Inversion::message(const std::string& line)
{
    // A line longer than the buffer is cut to leave room for the closing null. The text goes in as
    // an argument, not as the format, so percent signs in it stay as they are.
    std::snprintf(TextBuffer, sizeof(TextBuffer), "%s", line.c_str());
    Messages.emplace_back(TextBuffer);
}

} // namespace Velmora
