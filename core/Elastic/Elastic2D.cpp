#include "Elastic/Elastic2D.h"

#include "Elastic/Elastic2D_Barrier.h"
#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Elastic/Elastic2D_Thread.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
constexpr const char* Source = "Elastic/elastic2d";
// About the instructions per row of a column's passes in a step, and what the taper of the
// five fields adds on a row where it is not exactly 1: blocks are dealt by them, so that the
// side zones' columns, tapered on every row, do not keep one block's thread longer.
constexpr int64_t kRowCost = 83;
constexpr int64_t kTaperRowCost = 36;
const char* const RecordedFields[] = {"e2d_vx", "e2d_vz", "e2d_txx", "e2d_tzz", "e2d_txz", "e2d_sum_vx", "e2d_sum_vz"};
}

Elastic2D::Elastic2D(int32_t nx, int32_t nz, double spacing)
    : m_nx(std::max(nx, 1)), m_nz(std::max(nz, 1)), m_node_spacing(spacing)
{
}

Elastic2D::Elastic2D(double width, double depth, double taper_width, double node_spacing,
                     double receiver_station_spacing, double wavelet_frequency, double maximum_velocity,
                     double trace_length, double sample_interval, double poisson_ratio, double unit_factor)
{
    const double h = node_spacing;
    m_node_spacing = h;
    m_wavelet_frequency = wavelet_frequency;
    m_sample_interval = sample_interval;
    m_poisson_ratio = poisson_ratio;
    m_unit_factor = unit_factor;
    m_propagation_time = 2.0;
    std::cout << "Elastic2D::Elastic2D receiver_station_spacing " << receiver_station_spacing
              << " node_spacing " << h << "\n";

    m_nodes_per_station = int32_t(0.5 + receiver_station_spacing / h);
    if (m_nodes_per_station <= 0)
        m_nodes_per_station = 1;
    const double stationSpacing = m_nodes_per_station * h;
    m_traces_per_gather = int32_t(0.5 + width / stationSpacing);
    std::cout << "Elastic2D::Elastic2D m_nodes_per_station " << m_nodes_per_station
              << " m_traces_per_gather " << m_traces_per_gather << "\n";
    std::cout << "Elastic2D::Elastic2D receiver_station_spacing " << stationSpacing << "\n";

    const double totalWidth = width + 4 * taper_width;
    std::cout << "Elastic2D::Elastic2D total_model_width " << totalWidth << "\n";
    m_nx = int32_t(totalWidth / h) + 1;
    m_nz = int32_t((depth + taper_width) / h) + 1;
    std::cout << "Elastic2D::Elastic2D m_nx " << m_nx << " m_nz " << m_nz << "\n";

    m_taper = int32_t(taper_width / h) + 1;
    m_source_column = 2 * m_taper;
    std::cout << "Elastic2D::Elastic2D m_dt " << 0.5 * h / maximum_velocity << "\n";
    chooseTimeStep(maximum_velocity);
    std::cout << "Elastic2D::Elastic2D m_taper " << m_taper << " m_steps_per_recording_sample "
              << m_steps_per_recording_sample << " m_dt " << m_dt << "\n";

    const double f = wavelet_frequency;
    m_time0 = 1.2 / f;
    m_wavelet_alpha = 9.869587728099999 * f * f;
    m_wavelet_beta = 19.739175456199998 * f * f;
    m_samples_per_trace = int32_t(trace_length / sample_interval);
    std::cout << "Elastic2D::Elastic2D m_samples_per_trace " << m_samples_per_trace << " m_time0 "
              << m_time0 << " m_dt " << m_dt << " m_wavelet_alpha " << m_wavelet_alpha << "\n";

    for (const char* name : {"e2d_vx", "e2d_vz", "e2d_txx", "e2d_tzz", "e2d_txz", "e2d_rho", "e2d_mu", "e2d_lm",
                             "e2d_vp", "e2d_vs", "e2d_sum_vx", "e2d_sum_vz"})
        array_2d_clear(name, 0.0);
    m_step_count = 0;
    m_sample_index = 0;
    create_taper();
    for (const char* name : RecordedFields)
        gather(name);
}

Elastic2D::~Elastic2D() = default;

void Elastic2D::chooseTimeStep(double velocity)
{
    m_maximum_velocity = velocity;
    const double dt0 = 0.5 * m_node_spacing / velocity;
    m_steps_per_recording_sample = int32_t(m_sample_interval / dt0) + 1;
    m_dt = m_sample_interval / m_steps_per_recording_sample;
}

std::shared_ptr<Array_Double_2D> Elastic2D::array_2d(const std::string& name)
{
    auto& a = m_arrays[name];
    if (!a)
        a = Array_Double_2D::instance(m_nx, m_nz);
    return a;
}

void Elastic2D::array_2d_clear(const std::string& name, double value)
{
    array_2d(name)->clear(value);
}

std::shared_ptr<Gather> Elastic2D::gather(std::string name)
{
    auto& g = m_gathers[name];
    if (g)
        return g;
    g = Gather::instance(nullptr, nullptr, 0.0f, float(1000.0 * m_sample_interval), m_samples_per_trace);
    const int32_t offsetSlot = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    const int32_t indexSlot = g->m_dictionary->index("Trace", "IndexX", DataType::Int32);
    for (int32_t k = 1; k <= m_traces_per_gather; ++k) {
        auto trace = g->appendTrace();
        trace->putHeader_Int32(indexSlot, k * m_nodes_per_station + 2 * m_taper);
        trace->putHeader_Double(offsetSlot, k * m_unit_factor * m_nodes_per_station * m_node_spacing);
    }
    return g;
}

void Elastic2D::update_velocity_using_node_definition(const std::shared_ptr<Elastic2D_NodeDefinition>& definition,
                                                      double factor)
{
    if (!definition)
        return;
    auto vs = array_2d(m_name_vs);
    auto rho = array_2d(m_name_rho);
    for (int32_t j = 0; j < m_nz; ++j) {
        const double d = j * m_node_spacing * factor;
        const double v = definition->value_at_depth_linear(2, d) / factor;
        const double density = definition->value_at_depth_linear(3, d);
        for (int32_t i = 0; i < m_nx; ++i) {
            vs->m_data[i][j] = v;
            rho->m_data[i][j] = density;
        }
    }
    compute_vp_using_poisson(m_poisson_ratio);
    reset_propagation();
}

void Elastic2D::compute_vp_using_poisson(double ratio)
{
    const double q = Elastic2D_Node::poisson_factor(ratio);
    auto vs = array_2d(m_name_vs);
    auto vp = array_2d(m_name_vp);
    double largest = 0;
    for (int32_t i = 0; i < m_nx; ++i)
        for (int32_t j = 0; j < m_nz; ++j) {
            const double v = vs->get(i, j) * q;
            vp->put(i, j, v);
            largest = std::max(largest, v);
        }
    // A time step chosen for a lower velocity than the model has is unstable.
    if (m_maximum_velocity > 0 && largest > m_maximum_velocity && m_sample_interval > 0) {
        chooseTimeStep(largest);
        std::cout << "Elastic2D::compute_vp_using_poisson maximum_velocity " << largest
                  << " m_steps_per_recording_sample " << m_steps_per_recording_sample << " m_dt " << m_dt << "\n";
    }
    compute_lame();
}

void Elastic2D::compute_lame()
{
    auto vs = array_2d(m_name_vs);
    auto vp = array_2d(m_name_vp);
    auto rho = array_2d(m_name_rho);
    auto mu = array_2d(m_name_mu);
    auto lm = array_2d(m_name_lm);
    for (int32_t i = 0; i < m_nx; ++i)
        for (int32_t j = 0; j < m_nz; ++j) {
            const double s = vs->m_data[i][j];
            const double p = vp->m_data[i][j];
            const double d = rho->m_data[i][j];
            mu->m_data[i][j] = s * (d * s);
            lm->m_data[i][j] = (p * p - 2 * s * s) * d;
        }
    for (const auto& a : {vs, vp, rho, mu, lm})
        a->m_rangeStale = true;
}

void Elastic2D::smooth_vertical(int32_t half_width)
{
    array_2d(m_name_vs)->smooth(half_width);
    m_sample_index = 0;
    compute_vp_using_poisson(m_poisson_ratio);
}

void Elastic2D::create_taper()
{
    auto taper = array_2d(m_name_taper);
    taper->clear(1.0);
    const int32_t t = m_taper;
    const auto g = [t](double d) { return 1.0 - 0.5 * d * d / (double(t) * t); };
    for (int32_t i = 0; i < m_nx; ++i) {
        double c = 1.0;
        if (i > m_nx - t)
            c = g(i - (m_nx - t));
        else if (i < t)
            c = g(t - i);
        for (int32_t j = 0; j < m_nz; ++j)
            taper->m_data[i][j] = j > m_nz - t ? c * g(j - (m_nz - t)) : c;
    }
    taper->m_rangeStale = true;
}

void Elastic2D::apply_taper()
{
    auto taper = array_2d(m_name_taper);
    for (const std::string* name : {&m_name_vx, &m_name_vz, &m_name_txx, &m_name_tzz, &m_name_txz})
        array_2d(*name)->multiply(taper);
}

void Elastic2D::reset_propagation()
{
    for (const std::string* name : {&m_name_vx, &m_name_vz, &m_name_txx, &m_name_tzz, &m_name_txz, &m_name_sum_vx,
                                    &m_name_sum_vz})
        array_2d(*name)->clear(0.0);
    m_step_count = 0;
    m_sample_index = 0;
    compute_lame();
    for (const auto& [name, g] : m_gathers) {
        const int32_t count = std::min(m_traces_per_gather, g->traceCount());
        for (int32_t k = 0; k < count; ++k)
            g->getTrace(k, false)->m_samples->clear(0.0f);
    }
}

bool Elastic2D::densityIsPositive()
{
    // The free surface needs the rows above and below it.
    if (m_nz < 4) {
        Errors::handle("Bad index", __LINE__, Source);
        return false;
    }
    auto rho = array_2d(m_name_rho);
    for (int32_t i = 0; i < m_nx; ++i)
        for (int32_t j = 0; j < m_nz; ++j)
            if (!(rho->m_data[i][j] > 0)) {
                Errors::handle("density not positive", __LINE__, Source);
                return false;
            }
    return true;
}

double Elastic2D::wavelet() const
{
    return waveletAt(m_step_count);
}

double Elastic2D::waveletAt(int32_t step) const
{
    const double t = step * m_dt - m_time0;
    return 10000.0 * (1.0 - m_wavelet_beta * t * t) * std::exp(-m_wavelet_alpha * t * t);
}

Elastic2D::Recording Elastic2D::recording(int32_t row)
{
    Recording r;
    for (const auto& [name, g] : m_gathers) {
        auto found = m_arrays.find(name);
        if (found == m_arrays.end() || !found->second)
            continue;
        double** array = found->second->m_data;
        const int32_t slot = g->m_dictionary->index_if_exists("Trace", "IndexX");
        const int32_t count = std::min(m_traces_per_gather, g->traceCount());
        for (int32_t k = 0; k < count; ++k) {
            auto trace = g->getTrace(k, false);
            const int32_t column = slot >= 0 ? trace->getHeader_Int32(slot) : -1;
            Elastic2D_RecordEntry e;
            if (column >= 0 && column < m_nx && row >= 0 && row < m_nz) {
                e.value = &array[column][row];
                e.column = column;
            }
            if (trace->m_samples) {
                e.samples = trace->m_samples->m_data;
                e.length = trace->m_samples->m_length;
                r.keep.push_back(trace->m_samples);
            }
            r.entries.push_back(e);
        }
    }
    // By column, so that the entries of a block of columns follow each other.
    std::stable_sort(r.entries.begin(), r.entries.end(),
                     [](const Elastic2D_RecordEntry& a, const Elastic2D_RecordEntry& b) { return a.column < b.column; });
    return r;
}

bool Elastic2D::recordDue() const
{
    return m_step_count % m_steps_per_recording_sample == 0 && m_sample_index < m_samples_per_trace;
}

std::shared_ptr<Elastic2D_Thread> Elastic2D::makeWorker(int32_t first, int32_t end)
{
    auto w = std::make_shared<Elastic2D_Thread>();
    w->m_vx = array_2d(m_name_vx)->m_data;
    w->m_vz = array_2d(m_name_vz)->m_data;
    w->m_txx = array_2d(m_name_txx)->m_data;
    w->m_tzz = array_2d(m_name_tzz)->m_data;
    w->m_txz = array_2d(m_name_txz)->m_data;
    w->m_lm = array_2d(m_name_lm)->m_data;
    w->m_mu = array_2d(m_name_mu)->m_data;
    w->m_rho = array_2d(m_name_rho)->m_data;
    w->m_invrho = array_2d(m_name_invrho)->m_data;
    w->m_temp = array_2d(m_name_temp)->m_data;
    w->m_taper = array_2d(m_name_taper)->m_data;
    w->m_sum_vx = array_2d(m_name_sum_vx)->m_data;
    w->m_sum_vz = array_2d(m_name_sum_vz)->m_data;
    w->m_c = m_dt / m_node_spacing;
    w->m_surface = 2;
    w->m_nx = m_nx;
    w->m_nz = m_nz;
    w->m_first = first;
    w->m_end = end;
    return w;
}

std::shared_ptr<const std::vector<std::pair<int32_t, int32_t>>> Elastic2D::taperOnes()
{
    auto ones = std::make_shared<std::vector<std::pair<int32_t, int32_t>>>(size_t(m_nx));
    const auto taper = array_2d(m_name_taper);
    for (int32_t i = 0; i < m_nx; ++i) {
        const double* t = taper->m_data[i];
        std::pair<int32_t, int32_t> best{0, 0};
        for (int32_t j = 0; j < m_nz;) {
            if (t[j] != 1.0) {
                ++j;
                continue;
            }
            int32_t end = j;
            while (end < m_nz && t[end] == 1.0)
                ++end;
            if (end - j > best.second - best.first)
                best = {j, end};
            j = end;
        }
        (*ones)[size_t(i)] = best;
    }
    return ones;
}

void Elastic2D::computeInvRho()
{
    auto rho = array_2d(m_name_rho);
    auto invrho = array_2d(m_name_invrho);
    const double c = m_dt / m_node_spacing;
    for (int32_t i = 0; i < m_nx; ++i)
        for (int32_t j = 0; j < m_nz; ++j)
            invrho->m_data[i][j] = c / rho->m_data[i][j];
    invrho->m_rangeStale = true;
}

void Elastic2D::create_thread_workers()
{
    m_workers.clear();
    const int32_t machine = m_test_worker_count > 0 ? m_test_worker_count : Tools_System::maxThreads();
    m_thread_count = m_test_worker_count > 0 ? m_test_worker_count : std::clamp(machine, 4, 64);
    computeInvRho();
    const auto ones = taperOnes();
    for (int32_t k = 0; k < m_thread_count; ++k) {
        auto w = makeWorker(1, 1);
        w->m_taper_ones = ones;
        m_workers.push_back(w);
    }
    dealColumns(1, std::max(m_nx - 1, 1), m_thread_count);
}

void Elastic2D::step()
{
    if (!densityIsPositive())
        return;
    const double t = m_step_count * m_dt - m_time0;
    if (m_source_column >= 0 && m_source_column < m_nx && m_nz > 5)
        array_2d(m_name_tzz)->m_data[m_source_column][5] += wavelet();
    else
        Errors::handle("Bad index", __LINE__, Source);
    // One worker over every column gives the single-threaded order of the passes.
    computeInvRho();
    auto w = makeWorker(1, std::max(m_nx - 1, 1));
    w->m_taper_ones = taperOnes();
    w->m_left_edge = true;
    w->m_right_edge = true;
    w->step1();
    w->step2();
    w->step3();
    if (t >= -0.00001 && recordDue()) {
        bool bad = false;
        for (const auto& e : recording(4).entries)
            bad = !e.write(uint64_t(m_sample_index)) || bad;
        if (bad)
            Errors::handle("Bad index", __LINE__, Source);
        ++m_sample_index;
    }
    ++m_step_count;
}

std::vector<char> Elastic2D::zeroStableColumns()
{
    const double c = m_dt / m_node_spacing;
    double** b = array_2d(m_name_invrho)->m_data;
    double** lm = array_2d(m_name_lm)->m_data;
    double** mu = array_2d(m_name_mu)->m_data;
    double** taper = array_2d(m_name_taper)->m_data;
    std::vector<char> stable(size_t(m_nx), 0);
    for (int32_t i = 1; i < m_nx - 1; ++i) {
        bool ok = std::isfinite(lm[i][2] / (2.0 * mu[i][2] + lm[i][2]));
        // The factors as the passes form them: a finite factor times a zero is a zero.
        for (int32_t j = 0; j < m_nz && ok; ++j)
            ok = std::isfinite(b[i][j]) && std::isfinite(c * (lm[i][j] + 2.0 * mu[i][j])) &&
                 std::isfinite(c * lm[i][j]) && std::isfinite(c * mu[i][j]) && std::isfinite(taper[i][j]) &&
                 taper[i][j] >= 0;
        stable[size_t(i)] = ok;
    }
    return stable;
}

int32_t Elastic2D::dealColumns(int32_t first, int32_t end, int32_t blocks)
{
    blocks = std::clamp(blocks, 1, std::max(m_thread_count, 1));
    for (int32_t k = 0; k < m_thread_count; ++k)
        dealBlock(*m_workers[size_t(k)], k, first, end, blocks);
    return std::min(blocks, m_thread_count);
}

void Elastic2D::dealBlock(Elastic2D_Thread& w, int32_t k, int32_t first, int32_t end, int32_t blocks,
                          const int64_t* cost)
{
    // Blocks of neighbouring columns: a column's passes then run while its rows and its
    // neighbours' are in cache, and only the columns at a block's ends wait for the others.
    // There are no more blocks than threads to run them at once: each block adds the passes at
    // its ends, and the workers past them have nothing to do.
    end = std::max(end, first);
    const int64_t count = end - first;
    const auto edge = [&](int32_t j) {
        j = std::min(j, blocks);
        if (!cost)
            return first + int32_t(count * j / blocks);
        // The first column whose summed cost reaches the block's share: the costs grow with
        // every column, so the last edge is `end`.
        const int64_t share = (cost[end] - cost[first]) * j / blocks;
        return int32_t(std::lower_bound(cost + first, cost + end, cost[first] + share) - cost);
    };
    w.m_first = edge(k);
    w.m_end = edge(k + 1);
    w.m_left_edge = k == 0;
    w.m_right_edge = k == blocks - 1;
}

std::vector<int64_t> Elastic2D::columnCosts(const std::vector<std::pair<int32_t, int32_t>>& ones) const
{
    std::vector<int64_t> sum(size_t(m_nx) + 1, 0);
    for (int32_t i = 0; i < m_nx; ++i) {
        const int64_t tapered = m_nz - (ones[size_t(i)].second - ones[size_t(i)].first);
        sum[size_t(i) + 1] = sum[size_t(i)] + kRowCost * m_nz + kTaperRowCost * tapered;
    }
    return sum;
}

int32_t Elastic2D::poolSize() const
{
    if (m_test_pool_size > 0)
        return m_test_pool_size;
    return BoundedRunner::capFor(int64_t(m_nx) * m_nz, MinNodesPerThread);
}

void Elastic2D::step_all()
{
    reset_propagation();
    const int32_t steps = int32_t((m_propagation_time + m_time0) / m_dt);
    create_thread_workers();
    if (!densityIsPositive())
        return;
    // One thread per block, each with the worker of its number from step to step, so that a
    // block's rows stay in the caches of the processor that updates them.
    const int32_t team = std::clamp(poolSize(), 1, std::max(m_thread_count, 1));
    m_run_threads = team;
    double** tzz = array_2d(m_name_tzz)->m_data;
    const int32_t source = m_source_column;
    const bool sourceInside = source >= 0 && source < m_nx;

    // A column that the wave has not reached holds zeros, +0 and on the surface row of tzz −0,
    // which a step leaves exactly as they are while the columns two either side hold them too
    // (a column's new values depend on theirs) and the column's factors are finite with a
    // taper that is not negative. Such columns are left out: each step updates the reached
    // columns and two more on either side, and its workers look which of those the wave has
    // reached. The first step, from the cleared fields, updates and looks at every column.
    const std::vector<char> stable = zeroStableColumns();
    // The gathers' columns and traces are looked up once; a bad one is reported once per run.
    // Each worker records the traces of its block's columns, in step2 those that step1
    // finished, while they are in its cache, the rest after step3; the traces of the columns
    // outside the blocks are shared out, those of the edge columns left to their workers.
    const Recording targets = recording(2);
    const std::vector<Elastic2D_RecordEntry>& entries = targets.entries;
    for (auto& w : m_workers) {
        w->m_stable = stable.data();
        w->m_record = entries.data();
        w->m_record_count = int32_t(entries.size());
    }
    const auto byColumn = [](const Elastic2D_RecordEntry& e, int32_t column) { return e.column < column; };
    // Blocks of about equal work: the side zones' columns take more than the others.
    const std::vector<int64_t> costs = columnCosts(*m_workers.front()->m_taper_ones);
    const auto entryAt = [&](int32_t column) {
        return int32_t(std::lower_bound(entries.begin(), entries.end(), column, byColumn) - entries.begin());
    };

    // The threads live for the whole run and meet three times per step, after each phase.
    // Each takes the same decisions between the phases from the same shared values (the
    // reached columns that every worker's look left before the last meeting), so that no
    // thread works alone while the others wait. Nothing in a step throws or allocates: a
    // thread that left the loop early would leave the others waiting.
    Elastic2D_Barrier barrier(team);
    std::vector<char> bad(size_t(team), 0);
    int32_t samples = 0;
    m_step_count = 0;
    BoundedRunner::run(team, team, [&](int32_t k) {
        Elastic2D_Thread& w = *m_workers[size_t(k)];
        int32_t lo = m_nx; // the reached interior columns [lo, hi]
        int32_t hi = 0;
        int32_t sample = m_sample_index;
        for (int32_t n = 0; n < steps; ++n) {
            int32_t first = 1;
            int32_t end = std::max(m_nx - 1, 1);
            if (n > 0) {
                first = lo <= hi ? std::max(1, lo - 2) : 1;
                end = lo <= hi ? std::min(m_nx - 1, hi + 3) : 1;
            }
            dealBlock(w, k, first, end, team, costs.data());
            // The worker looks at the columns of this step that were not reached before.
            w.m_look_before = n == 0 ? end : std::min(lo, end);
            w.m_look_after = n == 0 ? end : std::max(hi + 1, first);
            // The source's column is read in this step by its block's worker only; columns
            // outside the blocks by the edge workers.
            if (sourceInside && ((source >= w.m_first && source < w.m_end) || (k == 0 && source < w.m_first) ||
                                 (k == team - 1 && source >= w.m_end)))
                tzz[source][2] += waveletAt(n);
            w.step1();
            barrier.arriveAndWait();

            const bool due = n % m_steps_per_recording_sample == 0 && sample < m_samples_per_trace;
            w.m_record_sample = due ? sample : -1;
            w.m_record_begin = entryAt(w.m_first);
            w.m_record_end = entryAt(w.m_end);
            if (due) {
                // The entries left and right of the blocks, one after the other, in equal shares.
                const int32_t left = entryAt(first);
                const int32_t right = entryAt(end);
                const int64_t spare = left + int64_t(entries.size()) - right;
                const int32_t from = int32_t(spare * k / team);
                const int32_t to = int32_t(spare * (k + 1) / team);
                w.m_record_spare[0] = {std::min(from, left), std::min(to, left)};
                w.m_record_spare[1] = {right + std::max(from - left, 0), right + std::max(to - left, 0)};
            }
            w.step2();
            barrier.arriveAndWait();
            w.step3();
            if (w.m_record_bad)
                bad[size_t(k)] = 1;
            barrier.arriveAndWait();

            if (due)
                ++sample;
            for (int32_t j = 0; j < team; ++j) {
                lo = std::min(lo, m_workers[size_t(j)]->m_reached_first);
                hi = std::max(hi, m_workers[size_t(j)]->m_reached_last);
            }
            // The source changes its column before every step.
            if (n == 0 && sourceInside && source >= 1 && source < m_nx - 1) {
                lo = std::min(lo, source);
                hi = std::max(hi, source);
            }
        }
        if (k == 0)
            samples = sample;
    });
    m_step_count = std::max(steps, 0);
    m_sample_index = samples;
    for (auto& w : m_workers) {
        w->m_stable = nullptr;
        w->m_record = nullptr;
        w->m_record_count = 0;
        w->m_record_sample = -1;
    }
    if (std::find(bad.begin(), bad.end(), 1) != bad.end())
        Errors::handle("Bad index", __LINE__, Source);
}

} // namespace Velmora
