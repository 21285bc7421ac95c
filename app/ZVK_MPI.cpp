// The distributed worker: started by mpirun without arguments, every rank reads the job from
// "zvk_mpi.data" in the data root and runs it. The VNS and the AANS tomography are served: each rank
// traces its block of the picks and the ranks sum their contributions after every pass, so
// that all of them make the same update. Rank 0 alone makes and saves the output model and
// sends the job's status; the others save nothing. Ends with status 1 when the job failed.

#include "Job/TomoAANS/AANS_Job_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include <QCoreApplication>

#include <mpi.h>

#include <clocale>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The job of this run, or the reason why there is none (the same on every rank).
std::shared_ptr<Velmora::DataStore> readJob(std::string& refused)
{
    const std::string path = Velmora::QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data";
    if (!std::filesystem::is_regular_file(path)) {
        refused = "no job file " + path;
        return nullptr;
    }
    bool damaged = false;
    auto options = Velmora::QuandorFileSystem::singleton().dataStore_readChecked(path, damaged);
    if (!options || damaged) {
        refused = "unreadable job file " + path;
        return nullptr;
    }
    const std::string process = options->value_get("ProcessMPI", "");
    if (process != "ProcessMPI_VNS" && process != "ProcessMPI_AANS") {
        refused = "ProcessMPI not served: \"" + process + "\"";
        return nullptr;
    }
    return options;
}

// The job on this rank: its block of the picks, sums over every rank, and only rank 0 writes
// and speaks. The exit status of the rank.
template <class Job>
int runRanked(std::unique_ptr<Job> job, const std::shared_ptr<Velmora::DataStore>& options, int rank, int ranks)
{
    job->m_rank = rank;
    job->m_rankCount = ranks;
    job->m_writer = rank == 0;
    job->m_reduceSum = [](std::vector<double>& values) {
        MPI_Allreduce(MPI_IN_PLACE, values.data(), static_cast<int>(values.size()), MPI_DOUBLE, MPI_SUM,
                      MPI_COMM_WORLD);
    };
    if (rank == 0) {
        job->execute(options);
    } else {
        job->prep_thread(options);
        job->run();
    }
    const int status = job->status_IsFailed() ? 1 : 0;
    job.reset(); // rank 0's final status goes out here
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    MPI_Init(&argc, &argv);
    int rank = 0;
    int ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    int status = 1;
    {
        QCoreApplication application(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        std::setlocale(LC_TIME, "C");

        std::string refused;
        const auto options = readJob(refused);
        if (!options) {
            if (rank == 0)
                std::cout << "ZVK_MPI: " << refused << std::endl;
        } else {
            if (options->value_get("ProcessMPI", "") == "ProcessMPI_AANS")
                status = runRanked(std::make_unique<Velmora::AANS_Job_CPU>(true), options, rank, ranks);
            else
                status = runRanked(std::make_unique<Velmora::TomoVNSJob_CPU>(true), options, rank, ranks);
        }
    }
    MPI_Finalize();
    return status;
}
