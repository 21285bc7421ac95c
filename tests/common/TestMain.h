#pragma once

// What every test main does, shared by the data-library main and the window-test main.

#include <filesystem>

namespace QuandorTest {

// Makes this process's private folder under /tmp and points HOME and QUANDOR_HOME into it, so
// that nothing touches the real home folder or data root, names the folder as the scope of the
// single-instance guards and points the event datagrams at a loopback port of the process's own
// (QUANDOR_EVENT_DESTINATION, inherited by the processes it starts), so that no window or job of
// the user's meets the tests'. Ends the process with status 2 when the folder or the port cannot
// be made.
std::filesystem::path preparePrivateFolder();

// Runs the tests. A guard registered with atexit turns an exit of the process before the tests
// have finished (code under test that ends the process outside a death test) into a visible
// failure, whatever status it used, and removes the private folder.
int runTestsGuarded(int argc, char** argv);

} // namespace QuandorTest
