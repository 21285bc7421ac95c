#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class CubicArrayInterpolator1D;
class Gather;
class Moveout;

// Normal moveout of a whole gather on one output axis: traces are dealt round-robin to one worker
// per hardware thread (Tools_System::maxThreads), each on its own std::thread; the call returns
// when every worker has finished and written its rows. Output rows are grouped by worker (traces
// 0, W, 2W, … then 1, W + 1, …) and stay readable until the next run. Workers, their threads and
// the arrays are kept between runs while the thread count stays the same, so a velocity scan
// starts no thread after its first run; one caller at a time.
class Moveout_Array {
public:
    Moveout_Array(float t0, float dt, int n);
    ~Moveout_Array();

    Moveout_Array(const Moveout_Array&) = delete;
    Moveout_Array& operator=(const Moveout_Array&) = delete;

    void gather_ConstantVelocity(std::shared_ptr<Gather> gather, float stretchPercent, float velocity);
    void gather_ArrayVelocity(std::shared_ptr<Gather> gather, float stretchPercent,
                              std::shared_ptr<Array_Float_1D> velocity);
    std::shared_ptr<Gather> output_Gather();

    // ---- steps of a run ----
    bool gather_Init(std::shared_ptr<Gather> gather);
    void thread_PrepareThreadList(std::shared_ptr<Gather> gather);
    void input_clear();
    void input_append(std::shared_ptr<Array_Float_1D> samples, float t0, float dt, float offset, float azimuth);
    void thread_ConstantVelocity();
    void thread_ArrayVelocity();
    void output_ConfirmSize(int count);
    void output_Interpolate(int k);
    void gather_Finish();
    void output_MergeThreadOutput();

    std::shared_ptr<Moveout> m_moveout;
    float m_t0 = 0;
    float m_dt = 0;
    int32_t m_n = 2;
    std::shared_ptr<CubicArrayInterpolator1D> m_interpolator;
    std::vector<std::shared_ptr<Moveout_Array>> m_workers;
    std::vector<std::thread> m_threads;

    std::vector<std::shared_ptr<Array_Float_1D>> m_inputSamples;
    std::vector<float> m_inputT0;
    std::vector<float> m_inputDt;
    std::vector<float> m_inputOffset;
    std::vector<float> m_inputAzimuth;

    float m_stretchPercent = 25;
    float m_velocity = 0;
    std::shared_ptr<Array_Float_1D> m_velocityFunction;

    int32_t m_outputCount = 0;
    std::shared_ptr<Array_Float_2D> m_outputTraces;
    std::shared_ptr<Array_Float_2D> m_outputStretch;
    std::shared_ptr<Array_I32_1D> m_outputMute;
    std::shared_ptr<Array_Float_1D> m_outputOffset;
    std::shared_ptr<Array_Float_1D> m_outputAzimuth;

private:
    void allocateOutputs(int rows);
    void runWorkers(bool constantVelocity);
    // This worker's rows into the coordinator's outputs from row base on.
    void output_CopyInto(Moveout_Array& coordinator, int base);
    void workerLoop(size_t index);
    void stopWorkers();

    // The workers' threads wait here between runs: a new generation starts a run, pending counts
    // the workers still busy with it.
    std::mutex m_poolMutex;
    std::condition_variable m_poolWake;
    std::condition_variable m_poolDone;
    uint64_t m_generation = 0;
    int m_pending = 0;
    bool m_stop = false;
    bool m_constantJob = true;
    std::vector<int> m_workerBase;
};

} // namespace Velmora
