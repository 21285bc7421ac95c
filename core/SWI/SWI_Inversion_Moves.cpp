// The update moves of the layered inversion and the schedule that drives them.

#include "SWI/SWI_Inversion.h"

#include "Shared/Arrays/Array_Double_1D.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace Velmora {

namespace {
// Call-site tags of compute; they only label its diagnostic line.
enum Tag : int32_t {
    TagBulk = 1,
    TagVertical,
    TagVelocityGradient,
    TagHGradient,
    TagGrid,
    TagRandom,
    TagRun,
};

// Copies only the first n values and checks no size: callers pass N + 1 for velocities, which
// include the half-space, and N for thicknesses, which do not.
void copyValues(const std::shared_ptr<Array_Double_1D>& from, const std::shared_ptr<Array_Double_1D>& to, int32_t n)
{
    std::copy(from->m_data, from->m_data + n, to->m_data);
}
} // namespace

double SWI_Inversion::evaluateModel(int32_t tag)
{
    return compute(H, Vs, Vp, tag);
}

// Only the trial arrays are written, so value may read any entry of the model while it is scaled
// or shifted, and a rejected trial needs no undoing. Vp is rebuilt along with Vs to keep the pair
// consistent.
void SWI_Inversion::setTrialVelocities(const std::function<double(int32_t)>& value)
{
    for (int32_t i = 0; i <= N; ++i) {
        TrialVs->m_data[i] = value(i);
        TrialVp->m_data[i] = compute_vp(TrialVs->m_data[i], Poisson);
    }
}

// Overwrites the model in place from index 0 upwards, so value(i) may read Vs at i itself but
// would see already replaced numbers at lower indices.
void SWI_Inversion::setModelVelocities(const std::function<double(int32_t)>& value)
{
    for (int32_t i = 0; i <= N; ++i) {
        Vs->m_data[i] = value(i);
        Vp->m_data[i] = compute_vp(Vs->m_data[i], Poisson);
    }
}

// With the default limits of 20 and 300, a thickness of 10 becomes 20 and one of 400 becomes 300.
double SWI_Inversion::clampH(double x) const
{
    return std::max(MinThickness, std::min(MaxThickness, x));
}

double SWI_Inversion::clampV(double x) const
{
    return std::min(ClipHigh, std::max(ClipLow, x));
}

// Each random move builds a fresh engine here, so SeedProvider is asked once per move; a provider
// that returns a constant gives each move the same sequence of draws.
std::mt19937 SWI_Inversion::generator()
{
    if (SeedProvider)
        return std::mt19937(SeedProvider());
    std::random_device device("default");
    return std::mt19937(device());
}

// ---- deterministic moves ------------------------------------------------------------------------

double SWI_Inversion::update_velocity_bulk(double step)
{
    if (!Prepared)
        return 0;
    double best = evaluateModel(TagBulk);
    // Walks upwards as long as the misfit falls, then downwards from wherever that ended. With
    // step 5, Vs 200 and misfits of 10 at 200, 8 at 205 and 9 at 210, the model stops at 205; the
    // downward pass then tries 200, sees 10 again and ends.
    for (const double shift : {step, -step}) {
        for (;;) {
            setTrialVelocities([&](int32_t i) { return Vs->m_data[i] + shift; });
            const double e = compute(H, TrialVs, TrialVp, TagBulk);
            if (Verbose)
                std::cout << "SWI_Inversion::run() " << " bulk " << shift << " error " << e << " min_error " << best
                          << errorItems() << std::endl;
            // There is no cap on the number of shifts: the walk ends at the first trial that is
            // not strictly better, which includes an equal misfit, a step of 0 and a NaN.
            if (!(e < best))
                break;
            copyValues(TrialVs, Vs, N + 1);
            copyValues(TrialVp, Vp, N + 1);
            best = e;
        }
    }
    if (Verbose)
        std::cout << "SWI_Inversion::run() " << " min_error " << best << errorItems() << std::endl;
    return best;
}

double SWI_Inversion::update_velocity_vertical(double fraction, int32_t K)
{
    if (!Prepared)
        return 0;
    double best = evaluateModel(TagVertical);
    if (Verbose)
        std::cout << "SWI_Inversion::update_velocity_vertical( ) START " << " min_error " << best << errorItems()
                  << std::endl;
    int32_t bestK = 0;
    int stop = 0;
    // K below 1 gives no scan at all, and the guard keeps it from dividing by zero.
    const double dk = K >= 1 ? (1 - fraction) / K : 0;
    // Tilts the profile: the top layer is multiplied by g, the half-space by 1 / g, and the layers
    // between by a straight line joining the two. With fraction 0.6 and K 20, dk is 0.02 and k =
    // -20 gives g = 0.6, so the top is scaled by 0.6 and the half-space by about 1.67; k = 0
    // leaves the model as it is.
    auto factor = [&](int32_t k, int32_t j) {
        const double g = 1 + k * dk;
        const double slope = (1 / g - g) / N;
        return g + j * slope;
    };
    for (int32_t k = -K; K >= 1 && k <= K; ++k) {
        setTrialVelocities([&](int32_t j) { return Vs->m_data[j] * factor(k, j); });
        const double e = compute(H, TrialVs, TrialVp, TagVertical);
        if (e < best)
            bestK = k;
        best = std::min(best, e);
        // Gives up once a trial is more than half as bad again as the best, for example above 6
        // when the best is 4. The test starts at k = 4, so the negative tilts are scanned in full
        // first.
        stop = k > 3 && e > 1.5 * best ? 1 : 0;
        if (Verbose)
            std::cout << "SWI_Inversion::update_velocity_vertical( ) " << " k " << k << " best_k " << bestK
                      << " min_error " << best << " error " << e << " fraction " << 1 + k * dk << " stop " << stop
                      << std::endl;
        if (stop)
            break;
    }
    // The scan leaves Vs untouched, so its trials all tilt the same starting model and only the
    // winner is applied. Zero means that no tilt beat that model.
    if (bestK != 0) {
        // The factors read the model's own values, so they are taken before any is replaced.
        setTrialVelocities([&](int32_t j) { return Vs->m_data[j] * factor(bestK, j); });
        copyValues(TrialVs, Vs, N + 1);
        copyValues(TrialVp, Vp, N + 1);
    }
    // The last trial scanned is seldom the one kept, so the model is evaluated again to make the
    // returned misfit and the printed error items belong to it.
    best = evaluateModel(TagVertical);
    if (Verbose)
        std::cout << "SWI_Inversion::update_velocity_vertical( ) END " << " best_k " << bestK << " min_error " << best
                  << errorItems() << " stop " << stop << std::endl;
    return best;
}

// One-sided differences: each value is raised by delta on its own and the change in misfit is
// recorded, at a cost of count + 1 evaluations. The model is not changed. Gradient is shared by
// both kinds, and the thickness case fills only its first N entries, so a search must use it
// before the other kind is computed.
double SWI_Inversion::computeGradient(bool velocity)
{
    const double e0 = evaluateModel(velocity ? TagVelocityGradient : TagHGradient);
    const int32_t count = velocity ? N + 1 : N;
    const double delta = velocity ? 1.0 : 0.5;
    // The small starting value keeps the division below defined when no layer changes the misfit;
    // the gradient is then all zeros.
    double sum = 1e-6;
    for (int32_t i = 0; i < count; ++i) {
        double e = 0;
        if (velocity) {
            setTrialVelocities([&](int32_t j) { return Vs->m_data[j] + (j == i ? delta : 0.0); });
            e = compute(H, TrialVs, TrialVp, TagVelocityGradient);
        } else {
            // Copying H afresh for each layer removes the previous layer's increment.
            copyValues(H, TrialH, N);
            TrialH->m_data[i] += delta;
            e = compute(TrialH, Vs, Vp, TagHGradient);
        }
        Gradient->m_data[i] = e - e0;
        sum += (e - e0) * (e - e0);
    }
    // Scales the differences to nearly unit length, so delta need not be divided out and a
    // line-search step is the overall distance moved. Differences of 3 and 4 become about 0.6 and
    // 0.8.
    const double norm = std::sqrt(sum);
    for (int32_t i = 0; i < count; ++i) {
        Gradient->m_data[i] /= norm;
        message("Layer " + std::to_string(i + 1) + "  Gradient " + fixed(Gradient->m_data[i]) + " (step "
                + fixed(delta) + ")");
    }
    return e0;
}

double SWI_Inversion::compute_velocity_gradient()
{
    return Prepared ? computeGradient(true) : 0;
}

double SWI_Inversion::compute_h_gradient()
{
    return Prepared ? computeGradient(false) : 0;
}

// Steps against the gradient at distances step, 2 * step and so on, at most 30 times, until the
// misfit stops falling. The gradient is computed once, at the start, and not renewed along the
// way.
double SWI_Inversion::lineSearch(bool velocity, double step)
{
    if (!Prepared)
        return 0;
    double best = computeGradient(velocity);
    const char* name = velocity ? "SWI_Inversion::update_velocity_gradient() " : "SWI_Inversion::update_h_gradient() ";
    double bestStep = 0;
    double s = step;
    for (int trial = 0; trial < 30; ++trial) {
        double e = 0;
        if (velocity) {
            // Trials start from the unchanged model, so s is the total distance and not an
            // increment. With step 5 and misfits of 8, 7 and 7.5 at 5, 10 and 15 after a start of
            // 10, bestStep ends at 10.
            setTrialVelocities([&](int32_t j) { return Vs->m_data[j] - Gradient->m_data[j] * s; });
            e = compute(H, TrialVs, TrialVp, TagVelocityGradient);
        } else {
            for (int32_t j = 0; j < N; ++j)
                TrialH->m_data[j] = clampH(H->m_data[j] - Gradient->m_data[j] * s);
            e = compute(TrialH, Vs, Vp, TagHGradient);
        }
        message("Step = " + fixed(s) + "    error = " + fixed(e) + "   min_error = " + fixed(best));
        if (Verbose)
            std::cout << name << " Iter " << Iteration << " step " << s << " error " << e << " min_error " << best
                      << errorItems() << std::endl;
        if (e >= best)
            break;
        best = e;
        bestStep = s;
        s += step;
    }
    if (velocity) {
        // When no step helped, bestStep is still 0 and the velocities keep their values.
        setModelVelocities([&](int32_t j) { return Vs->m_data[j] - Gradient->m_data[j] * bestStep; });
    } else {
        for (int32_t j = 0; j < N; ++j)
            H->m_data[j] = std::max(4.0, H->m_data[j] - Gradient->m_data[j] * bestStep);
    }
    if (Verbose)
        std::cout << name << " Iter " << Iteration << " min_error " << best << errorItems() << std::endl;
    return best;
}

double SWI_Inversion::update_velocity_gradient(double step)
{
    return lineSearch(true, step);
}

double SWI_Inversion::update_h_gradient(double step)
{
    return lineSearch(false, step);
}

double SWI_Inversion::grid(int32_t K, double ratioH, double ratioV, bool scaleH, bool scaleV, const char* name)
{
    if (!Prepared)
        return 0;
    // Spreads the ratio evenly over the indices -K to K, with 1 at the centre: K = 3 and r = 1.03
    // give 0.97, 0.98, 0.99, 1, 1.01, 1.02 and 1.03. It divides by K, so the loop below does not
    // run for K below 1.
    auto factor = [K](int32_t i, double r) { return 1 + i * (r - 1) / K; };
    // A quantity that is not scaled gets the single index 0. Scaling one takes 2K + 1 trials a
    // pass, scaling both takes the square of that, so 9 for K = 1.
    const int32_t kh = scaleH ? K : 0;
    const int32_t kv = scaleV ? K : 0;
    double current = evaluateModel(TagGrid);
    int pass = 0;
    // Each pass centres the grid on the winner of the one before, so small ratios add up: two
    // passes that both choose 1.02 scale by 1.0404. The search ends when the centre wins, or after
    // 30 passes.
    while (pass < 30 && K >= 1) {
        ++pass;
        double best = current;
        int32_t bestH = 0;
        int32_t bestV = 0;
        for (int32_t i = -kh; i <= kh; ++i) {
            for (int32_t j = -kv; j <= kv; ++j) {
                const double fh = scaleH ? factor(i, ratioH) : 1.0;
                const double fv = scaleV ? factor(j, ratioV) : 1.0;
                for (int32_t l = 0; l < N; ++l)
                    TrialH->m_data[l] = scaleH ? clampH(H->m_data[l] * fh) : H->m_data[l];
                setTrialVelocities([&](int32_t l) { return Vs->m_data[l] * fv; });
                const double e = scaleH && scaleV ? compute(TrialH, TrialVs, TrialVp, TagGrid)
                                 : scaleH         ? compute(TrialH, Vs, Vp, TagGrid)
                                                  : compute(H, TrialVs, TrialVp, TagGrid);
                if (e < best) {
                    best = e;
                    bestH = i;
                    bestV = j;
                }
            }
        }
        if (bestH == 0 && bestV == 0)
            break;
        // Repeats the product and the clamp of the winning trial, because the trial arrays by now
        // hold the last grid point instead.
        if (scaleH)
            for (int32_t l = 0; l < N; ++l)
                H->m_data[l] = clampH(H->m_data[l] * factor(bestH, ratioH));
        if (scaleV) {
            const double fv = factor(bestV, ratioV);
            setModelVelocities([&](int32_t l) { return Vs->m_data[l] * fv; });
        }
        current = evaluateModel(TagGrid);
        if (Verbose) {
            if (scaleH && scaleV)
                std::cout << name << " niter " << pass << " best_h " << bestH << " best_v " << bestV << " min_error "
                          << current << errorItems() << std::endl;
            else if (scaleH)
                std::cout << name << " niter " << pass << " best_h " << bestH << " min_error " << current
                          << errorItems() << std::endl;
        }
    }
    if (Verbose)
        std::cout << name << " niter " << pass << " min_error " << current << errorItems() << std::endl;
    return current;
}

double SWI_Inversion::update_grid_h(int32_t K, double ratio)
{
    return grid(K, ratio, 1.0, true, false, "SWI_Inversion::update_grid_h() ");
}

double SWI_Inversion::update_grid_velocity(int32_t K, double ratio)
{
    return grid(K, 1.0, ratio, false, true, "SWI_Inversion::update_grid_velocity() ");
}

double SWI_Inversion::update_grid_bulk(int32_t K, double ratioH, double ratioV)
{
    return grid(K, ratioH, ratioV, true, true, "SWI_Inversion::update_grid_bulk() ");
}

// ---- random moves -------------------------------------------------------------------------------

double SWI_Inversion::randomMove(int32_t count, double amplitude, bool velocities, bool thicknesses, const char* name)
{
    if (!Prepared)
        return 0;
    double best = evaluateModel(TagRandom);
    std::mt19937 mt = generator();
    auto uniform = [&mt] { return std::generate_canonical<double, std::numeric_limits<double>::digits>(mt); };
    // The limits are reciprocal, so a value can shrink by the same factor as it can grow:
    // amplitude 0.25 gives factors from 0.8 to 1.25, and 0.9 gives about 0.53 to 1.9.
    const double lo = 1 / (1 + amplitude);
    const double hi = 1 + amplitude;
    // Runs once, before the first draw, and not again when a trial is accepted.
    if (velocities)
        clip_velocity_prep();
    for (int32_t t = 0; t < count; ++t) {
        if (velocities) {
            setTrialVelocities([&](int32_t j) { return (lo + uniform() * (hi - lo)) * Vs->m_data[j]; });
            // Only layers 1 to N - 1 are clipped; the top layer and the half-space keep their
            // draws. Vp has to be derived again because setTrialVelocities took it from the
            // unclipped Vs.
            if (ClipInterior)
                for (int32_t j = 1; j < N; ++j) {
                    TrialVs->m_data[j] = clampV(TrialVs->m_data[j]);
                    TrialVp->m_data[j] = compute_vp(TrialVs->m_data[j], Poisson);
                }
        }
        // Thickness draws follow the velocity draws from the same engine, so changing this order
        // changes the result of a seeded run.
        if (thicknesses)
            for (int32_t j = 0; j < N; ++j)
                TrialH->m_data[j] = clampH((lo + uniform() * (hi - lo)) * H->m_data[j]);
        const auto& h = thicknesses ? TrialH : H;
        const auto& vs = velocities ? TrialVs : Vs;
        const auto& vp = velocities ? TrialVp : Vp;
        const double e = compute(h, vs, vp, TagRandom);
        // A trial must lower the misfit and also stay above 2 to be accepted. Later trials then
        // vary the accepted model, not the one the move started from.
        if (e > 2 && e < best) {
            if (thicknesses)
                copyValues(TrialH, H, N);
            if (velocities) {
                copyValues(TrialVs, Vs, N + 1);
                copyValues(TrialVp, Vp, N + 1);
            }
            best = e;
            // Success extends the search by 10 trials, up to 200 in total: a move started with 20
            // runs to 30 after its first hit.
            count = std::min(count + 10, 200);
        }
    }
    if (Verbose)
        std::cout << name << " min_error " << best << errorItems() << std::endl;
    return best;
}

double SWI_Inversion::update_h_random(int32_t count, double amplitude)
{
    return randomMove(count, amplitude, false, true, "SWI_Inversion::update_h_random() ");
}

double SWI_Inversion::update_velocity_random(int32_t count, double amplitude)
{
    return randomMove(count, amplitude, true, false, "SWI_Inversion::update_random_velocity() ");
}

double SWI_Inversion::update_h_and_velocity_random(int32_t count, double amplitude)
{
    return randomMove(count, amplitude, true, true, "SWI_Inversion::update_h_and_velocity_random() ");
}

// ---- schedule -----------------------------------------------------------------------------------

void SWI_Inversion::run()
{
    if (!Prepared)
        return;
    const double s0 = VelocityStep;
    // With thicknesses fixed, only velocities are scanned, on a finer grid of 7 points, and the
    // thickness ratio a is ignored.
    auto gridStep = [&](double a, double b) {
        if (AllowThicknessUpdate)
            update_grid_bulk(1, a, b);
        else
            update_grid_velocity(3, b);
    };
    auto separator = [&] {
        if (Verbose)
            std::cout << "-------------------------------------" << std::endl;
    };
    // Velocities restart from a uniform profile on each run, while H is used as it stands, so a
    // second run continues from the thicknesses the first one left.
    setModelVelocities([&](int32_t) { return 1.1 * AverageVelocity; });
    Iteration = 0;
    update_velocity_bulk(s0);
    // The opening goes from coarse to fine: tilts reach 40, then 10, then 5 percent, and the grid
    // ratios shrink along with them.
    update_velocity_vertical(0.6, 20);
    if (AllowThicknessUpdate)
        update_grid_bulk(1, 1.1, 1.02);
    separator();
    update_velocity_bulk(s0);
    gridStep(1.1, 1.02);
    separator();
    update_velocity_vertical(0.9, 20);
    gridStep(1.05, 1.02);
    separator();
    update_velocity_bulk(0.5 * s0);
    gridStep(1.005, 1.005);
    separator();
    update_velocity_vertical(0.95, 20);
    gridStep(1.005, 1.005);
    separator();
    update_velocity_random(50, 0.9);
    gridStep(1.005, 1.005);
    separator();
    if (Verbose)
        print_mode("Before iterations");
    // Iteration is a member because the line searches print it; after the loop it stands at
    // Iterations + 1.
    for (Iteration = 1; Iteration <= Iterations; ++Iteration) {
        message("   ");
        message("Begin iteration " + std::to_string(Iteration));
        const double s = Iteration <= 2 ? s0 : 0.5 * s0;
        // The random ranges narrow as iterations pass: 0.9 / Iteration gives factors of about 0.69
        // to 1.45 in iteration 2 and 0.85 to 1.18 in iteration 5.
        if (Iteration >= 2)
            update_velocity_random(20, 0.9 / Iteration);
        if (AllowThicknessUpdate) {
            update_h_random(20, 1.5 / Iteration);
            update_h_and_velocity_random(40, 0.8 / Iteration);
        }
        update_velocity_bulk(s);
        update_velocity_gradient(s);
        if (AllowThicknessUpdate) {
            update_h_gradient(0.2);
            update_grid_bulk(1, 1.002, 1.002);
        } else {
            update_grid_velocity(3, 1.005);
        }
        separator();
        if (Verbose)
            print_mode("After iterations");
    }
    // The last move may have ended on a rejected trial, so a final evaluation makes the results
    // left by compute those of the final model.
    evaluateModel(TagRun);
}

} // namespace Velmora
