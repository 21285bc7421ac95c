#include "Elastic/Elastic2D.h"

#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Elastic/Elastic2D_Thread.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/ThreadPool.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
constexpr const char* Source = "Elastic/elastic2d";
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
    const double t = m_step_count * m_dt - m_time0;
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
    // Blocks of neighbouring columns: a column's passes then run while its rows and its
    // neighbours' are in cache, and only the columns at a block's ends wait for the others.
    // There are no more blocks than threads to run them at once: each block adds the passes at
    // its ends, and the workers past them have nothing to do.
    blocks = std::clamp(blocks, 1, std::max(m_thread_count, 1));
    const int64_t count = std::max(end - first, 0);
    const auto edge = [&](int32_t k) { return first + int32_t(count * std::min(k, blocks) / blocks); };
    for (int32_t k = 0; k < m_thread_count; ++k) {
        auto& w = *m_workers[size_t(k)];
        w.m_first = edge(k);
        w.m_end = edge(k + 1);
        w.m_left_edge = k == 0;
        w.m_right_edge = k == blocks - 1;
    }
    return std::min(blocks, m_thread_count);
}

void Elastic2D::step_all()
{
    reset_propagation();
    const int32_t steps = int32_t((m_propagation_time + m_time0) / m_dt);
    create_thread_workers();
    if (!densityIsPositive())
        return;
    const int32_t poolSize = m_test_pool_size > 0 ? m_test_pool_size : std::max(1, Tools_System::maxThreads());
    auto tzz = array_2d(m_name_tzz);
    const bool sourceInside = m_source_column >= 0 && m_source_column < m_nx;
    // The threads live for the whole run: each step waits three times, and starting threads
    // for every phase would cost more than the phase on small grids.
    ThreadPool pool(std::min(poolSize, std::max(1, m_thread_count)));
    // Only the workers with columns (or an edge column) get tasks. A task takes the worker of
    // its pool thread's number when no other task has, so that a block is updated by the same
    // thread step after step, with its rows still in that processor's caches; else the first
    // worker left.
    int32_t busy = 0;
    std::vector<std::atomic<bool>> taken(size_t(std::max(m_thread_count, 1)));
    const auto submit = [this, &pool, &busy, &taken](void (Elastic2D_Thread::*op)()) {
        for (int32_t k = 0; k < busy; ++k)
            taken[size_t(k)].store(false, std::memory_order_relaxed);
        for (int32_t k = 0; k < busy; ++k)
            pool.submit([this, &pool, &busy, &taken, op] {
                int32_t w = pool.threadIndex();
                if (w < 0 || w >= busy || taken[size_t(w)].exchange(true))
                    for (w = 0; w < busy && taken[size_t(w)].exchange(true); ++w) {
                    }
                (m_workers[size_t(w)].get()->*op)();
            });
    };

    // A column that the wave has not reached holds zeros, +0 and on the surface row of tzz −0,
    // which a step leaves exactly as they are while the columns two either side hold them too
    // (a column's new values depend on theirs) and the column's factors are finite with a
    // taper that is not negative. Such columns are left out: each step updates the reached
    // columns and two more on either side, and its workers look which of those the wave has
    // reached. The first step, from the cleared fields, updates and looks at every column.
    const std::vector<char> stable = zeroStableColumns();
    for (auto& w : m_workers)
        w->m_stable = stable.data();
    int32_t lo = m_nx; // the reached interior columns [lo, hi]
    int32_t hi = 0;
    // The gathers' columns and traces are looked up once; a bad one is reported once per run.
    // Only the columns at the blocks' ends and the edge columns change after step1: the
    // others' traces are recorded in step2 by the worker of the block, while the columns are
    // in its cache; the rest after step3.
    const Recording targets = recording(2);
    const std::vector<Elastic2D_RecordEntry>& entries = targets.entries;
    bool badRecording = false;
    std::vector<char> late(size_t(m_nx), 0);
    for (auto& w : m_workers) {
        w->m_record = entries.data();
        w->m_late = late.data();
    }
    const auto markLate = [&](char mark) {
        late[0] = late[size_t(m_nx - 1)] = mark;
        for (int32_t k = 0; k < busy; ++k) {
            const Elastic2D_Thread& w = *m_workers[size_t(k)];
            for (int32_t i : {w.m_first, w.m_first + 1, w.m_end - 2, w.m_end - 1})
                if (i >= w.m_first && i < w.m_end)
                    late[size_t(i)] = mark;
        }
    };
    m_step_count = 0;
    for (int32_t n = 0; n < steps; ++n) {
        int32_t first = 1;
        int32_t end = std::max(m_nx - 1, 1);
        if (n > 0) {
            first = lo <= hi ? std::max(1, lo - 2) : 1;
            end = lo <= hi ? std::min(m_nx - 1, hi + 3) : 1;
        }
        busy = dealColumns(first, end, pool.size());
        // The workers look at the columns of this step that were not reached before.
        for (int32_t k = 0; k < busy; ++k) {
            Elastic2D_Thread& w = *m_workers[size_t(k)];
            w.m_look_before = n == 0 ? end : std::min(lo, end);
            w.m_look_after = n == 0 ? end : std::max(hi + 1, first);
        }
        if (sourceInside)
            tzz->m_data[m_source_column][2] += wavelet();
        submit(&Elastic2D_Thread::step1);
        pool.wait_for_tasks();
        const bool due = recordDue();
        if (due)
            markLate(1);
        const auto byColumn = [](const Elastic2D_RecordEntry& e, int32_t column) { return e.column < column; };
        for (int32_t k = 0; k < busy; ++k) {
            Elastic2D_Thread& w = *m_workers[size_t(k)];
            w.m_record_sample = due ? m_sample_index : -1;
            w.m_record_begin = int32_t(std::lower_bound(entries.begin(), entries.end(), w.m_first, byColumn) - entries.begin());
            w.m_record_end = int32_t(std::lower_bound(entries.begin(), entries.end(), w.m_end, byColumn) - entries.begin());
        }
        submit(&Elastic2D_Thread::step2);
        pool.wait_for_tasks();
        submit(&Elastic2D_Thread::step3);
        pool.wait_for_tasks();
        if (due) {
            for (const auto& e : entries)
                if (!e.value || e.column < first || e.column >= end || late[size_t(e.column)])
                    badRecording = !e.write(uint64_t(m_sample_index)) || badRecording;
            for (int32_t k = 0; k < busy; ++k)
                badRecording = m_workers[size_t(k)]->m_record_bad || badRecording;
            markLate(0);
            ++m_sample_index;
        }
        m_step_count = n + 1;
        for (int32_t k = 0; k < busy; ++k) {
            lo = std::min(lo, m_workers[size_t(k)]->m_reached_first);
            hi = std::max(hi, m_workers[size_t(k)]->m_reached_last);
        }
        // The source changes its column before every step.
        if (n == 0 && sourceInside && m_source_column >= 1 && m_source_column < m_nx - 1) {
            lo = std::min(lo, m_source_column);
            hi = std::max(hi, m_source_column);
        }
    }
    for (auto& w : m_workers) {
        w->m_stable = nullptr;
        w->m_record = nullptr;
        w->m_late = nullptr;
        w->m_record_sample = -1;
    }
    if (badRecording)
        Errors::handle("Bad index", __LINE__, Source);
}

} // namespace Velmora
