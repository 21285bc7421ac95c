// The surface-wave launch code on a project that cannot be opened: the window says why, no
// window is shown and the program ends with status 1.

#include "AppTestSupport.h"
#include "Capture.h"
#include "ViewTest.h"

#include "QuandorMain.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Project/QuandorAppData.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Velmora;
using namespace QuandorTest;

TEST(SwiLaunch, AProjectThatCannotBeOpenedEndsWithStatusOne)
{
    QuandorAppData& data = QuandorAppData::singleton();
    auto saved = DataStore::instance();
    saved->value_put(WG::Merge_Name, "no such merge");
    saved->value_put(WG::QuandorPath, data.m_quandorPath);
    saved->value_put(WG::ModelName_SWI, "P");
    unsetenv(QuandorAppData::ExecutionDataVariable);
    data.executionData_Save(saved);
    unsetenv(QuandorAppData::ExecutionDataVariable);
    // Every other window stays a stand-in; the surface-wave window is the program's own.
    RecordingFactories factories({"LCSWIMainWindow"});
    ModalDriver driver;
    driver.press("Cannot open surface-wave project P of merge no such merge", "OK");
    int status = -100;
    const Captured c = capture([&] {
        status = QuandorMain::run(*static_cast<QApplication*>(QCoreApplication::instance()),
                                  {QCoreApplication::applicationFilePath(), "LCSWIMainWindow"});
    });
    driver.finish();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(c.out.find("main a.exec"), std::string::npos);
    EXPECT_TRUE(factories.opened.empty());
}
