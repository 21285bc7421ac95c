// Test entry point shared by every test executable of the data library.
//
// Each test process works in a private folder: HOME and QUANDOR_HOME point there before any
// test runs, so nothing touches the real home folder or data root. A guard turns an exit of the
// process before the tests have finished into a visible failure.

#include "TestMain.h"

int main(int argc, char** argv)
{
    QuandorTest::preparePrivateFolder();
    return QuandorTest::runTestsGuarded(argc, argv);
}
