/*
 * Computes first-break times for a surface above three flat refractors, and checks and makes the
 * output folder for the survey jobs. surfaceElev and sineAmp must be set before readLayers(),
 * which derives its ranges from them. After that a caller sets the shot and receiver coordinates
 * and calls compute(), whose results stay in the members until the next pair overwrites them.
 */
#include "Job/SyntheticModel.h"

#include "Job/Job_Base.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

bool SyntheticModel::prepareOutput(Job_Base& job, const std::string& who, const std::string& jobName, std::string& parent,
                                   std::string& name, std::string& folder)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    std::cout << who << "::run() " << std::endl;
    parent = job.m_options->value_get("fs", "");
    if (parent.empty() || !fs.path_exists(parent)) {
        std::cout << who << "::run() bad path " << parent << std::endl;
        job.status_Fail("The output path (\"fs\") does not exist: " + parent);
        return false;
    }
    name = job.m_options->value_get("leName", "");
    if (name.size() < 2 || !QuandorFileSystem::name_valid(name)) {
        std::cout << who << "::run() bad name" << std::endl;
        job.status_Fail("The survey name (\"leName\") must have 2 characters or more and no path characters: " + name);
        return false;
    }
    job.status_SetMap("JobName", jobName);
    job.status_SetMap("Merge_Name", name);
    job.status_ElapsedTime();
    job.status_SendIPC();
    folder = parent + "/" + name;
    // A folder that exists already is accepted and used again; only a failed creation ends the
    // job.
    if (!fs.path_exists(folder) && !fs.path_create(folder)) {
        job.status_Fail("The output folder cannot be made: " + folder);
        return false;
    }
    std::cout << who << "::run() 1" << std::endl;
    return true;
}

void SyntheticModel::readLayers(const std::shared_ptr<DataStore>& options)
{
    V[0] = options->value_getDouble_Range("leV0", 1000, 200, 4000);
    for (int n = 1; n <= 3; ++n) {
        const std::string key = "leV" + std::to_string(n);
        // The range hangs on the velocity just stored: V0 = 1000 allows V1 from 1100 to 3000. The
        // gap of 100 or more keeps the root in velTerm() real.
        V[n] = options->value_getDouble_Range(key, V[n - 1] + 500, V[n - 1] + 100, V[n - 1] + 2000);
    }
    double base = surfaceElev - sineAmp;
    for (int n = 1; n <= 3; ++n) {
        const std::string key = "leZ" + std::to_string(n);
        // With a surface of 1500 ± 50 the base is 1450, so Z1 lies in 1050 to 1440 and defaults to
        // 1430; Z2 is then ranged from Z1.
        Z[n] = options->value_getDouble_Range(key, base - 20, base - 400, base - 10);
        base = Z[n];
    }
}

double SyntheticModel::elevation(double easting) const
{
    return surfaceElev + sineAmp * std::cos(6.2831852 * easting / sineLength) + easting * slope;
}

double SyntheticModel::velTerm(int n, int i) const
{
    // Needs V[n] > V[i]. For 1500 over 1000 it gives about 0.000745 s per metre of layer
    // thickness.
    return std::sqrt(V[n] * V[n] - V[i] * V[i]) / (V[n] * V[i]);
}

void SyntheticModel::delays(double e, double* terms)
{
    h1 = e - Z[1];
    h2 = Z[1] - Z[2];
    h3 = Z[2] - Z[3];
    // The direct wave runs along the surface and has no delay.
    terms[0] = 0;
    terms[1] = h1 * velTerm(1, 0);
    terms[2] = h1 * velTerm(2, 0) + h2 * velTerm(2, 1);
    terms[3] = h1 * velTerm(3, 0) + h2 * velTerm(3, 1) + h3 * velTerm(3, 2);
}

void SyntheticModel::computeShot()
{
    shotZ = elevation(shotX);
    delays(shotZ, S);
}

void SyntheticModel::compute()
{
    // Repeated here so that a changed shot position cannot leave stale shot delays in S.
    computeShot();
    recZ = elevation(recX);
    delays(recZ, R);
    const double x = std::sqrt((shotX - recX) * (shotX - recX) + (shotY - recY) * (shotY - recY));
    T[0] = x / V[0];
    for (int n = 1; n <= 3; ++n)
        T[n] = x / V[n] + S[n] + R[n];
    // The earliest arrival wins. With V0 = 1000, V1 = 1500 and both stations 90 m above Z1, the
    // two delays add 0.134 s: at 100 m the direct wave leads with 100 ms against 201 ms, at 1000 m
    // the first refractor leads it with 801 ms against 1000 ms.
    firstBreakMs = std::min(std::min(T[0], T[1]), std::min(T[2], T[3])) * 1000.0;
}

} // namespace Velmora
