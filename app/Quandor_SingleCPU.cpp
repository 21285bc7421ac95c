// The job runner: runs the one job that the execution data name and ends with status 0 only
// when that job did not fail. It takes no arguments; the windows start it after saving the
// execution data.

#include "Job/Job_Launch.h"

#include <QCoreApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Qt takes the user's locale: numbers and dates in run files and datagrams stay in "C".
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    Velmora::Job_Launch launch;
    return launch.exitStatus();
}
