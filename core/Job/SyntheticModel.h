#pragma once

// The four-layer refraction model of the synthetic surveys: a rolling surface over three
// refractors, the delay terms of a station and the direct and head-wave arrival times of one
// shot-receiver pair. The working values of the current pair are members, as the surveys walk
// their layouts pair by pair.

#include <memory>
#include <string>

namespace Velmora {

class DataStore;
class Job_Base;

struct SyntheticModel {
    // Velocities V0 (weathering) to V3 and refractor elevations Z1 to Z3 from the options, in
    // that order, each layer faster and deeper than the one above.
    void readLayers(const std::shared_ptr<DataStore>& options);

    // The output folder "fs"/"leName" of a survey job, made when missing: a missing "fs" path or a
    // name under 2 characters or with path characters ends the job "Failed" with nothing touched.
    // `who` prefixes the printed lines; `jobName` goes to the status "JobName".
    static bool prepareOutput(Job_Base& job, const std::string& who, const std::string& jobName, std::string& parent,
                              std::string& name, std::string& folder);

    // E(x): only the easting enters.
    double elevation(double easting) const;
    // sqrt(Vn² − Vi²) / (Vn·Vi).
    double velTerm(int n, int i) const;
    // The shot's elevation and delay terms.
    void computeShot();
    // The shot's again, the receiver's, and the arrival times of the pair.
    void compute();

    // ---- model --------------------------------------------------------------------------------
    double surfaceElev = 1500;
    double sineAmp = 50;
    double sineLength = 1500;
    double slope = 0;
    double V[4] = {1000, 1500, 2000, 2500};
    double Z[4] = {0, 1410, 1390, 1370}; // Z[1..3]

    // ---- working values of the current pair ---------------------------------------------------
    double h1 = 0, h2 = 0, h3 = 0;
    double shotX = 0, shotY = 0, shotZ = 0;
    double recX = 0, recY = 0, recZ = 0;
    double S[4] = {0, 0, 0, 0};
    double R[4] = {0, 0, 0, 0};
    double T[4] = {0, 0, 0, 0};
    double firstBreakMs = 0;

private:
    void delays(double elevation, double* terms);
};

} // namespace Velmora
