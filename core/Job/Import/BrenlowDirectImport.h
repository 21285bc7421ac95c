#pragma once

// The Brenlow project imports: one project version of a Brenlow project home becomes a dataset
// "<kind>/brenlow_import_<project>" (else the next "_v<k>_" folder) with the merge named by
// "quandor_project", announced by "Event_MergeCreated". The seismic import keeps the samples
// ("SeismicDatasets"), the pick import only picks and geometry ("PickDatasets"). A project that
// does not open, a bad name, a missing root or a merge in use end "Failed" with nothing written.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class BrenlowDirectImport : public Job_Base {
public:
    // What tells the two imports apart.
    struct Kind {
        const char* className;
        const char* jobName;
        const char* datasetParent;
        bool withSamples;
    };

    BrenlowDirectImport(bool flag, const Kind& kind);
    ~BrenlowDirectImport() override;
    void run() override;

private:
    Kind m_kind;
};

class BrenlowDirectImport_Seismic : public BrenlowDirectImport {
public:
    explicit BrenlowDirectImport_Seismic(bool flag = true);
    std::string processDescription() override { return "Brenlow/Seismic import"; }
};

class BrenlowDirectImport_Picks : public BrenlowDirectImport {
public:
    explicit BrenlowDirectImport_Picks(bool flag = true);
    std::string processDescription() override { return "Brenlow/Picks import"; }
};

} // namespace Velmora
