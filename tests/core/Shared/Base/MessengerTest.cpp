// The in-process signal hub.

#include "Shared/Base/Messenger.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora;

TEST(Messenger, OneHubDeliversSynchronouslyInTheProcess)
{
    Messenger* hub = Messenger::singleton();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub, Messenger::singleton());
    EXPECT_EQ(hub->parent(), nullptr);

    std::vector<double> seen;
    int picks = 0;
    // Declared after seen and picks, so it is destroyed before them and takes its connections to
    // the shared hub with it; the lambdas cannot outlive what they capture.
    QObject receiver;
    QObject::connect(hub, &Messenger::ipc_mouseMove_XY, &receiver, [&](double x, double y) {
        seen.push_back(x);
        seen.push_back(y);
    });
    QObject::connect(hub, &Messenger::ipc_mouseMove_profile, &receiver, [&](double o, double d) {
        seen.push_back(o + d);
    });
    QObject::connect(hub, &Messenger::ipc_pickControlsChanged, &receiver, [&] { ++picks; });
    // No event loop runs here, so a queued delivery would leave seen empty; 10 and 5 arrive as
    // their sum, 15.
    emit hub->ipc_mouseMove_XY(1.5, -2);
    emit hub->ipc_mouseMove_profile(10, 5);
    emit hub->ipc_pickControlsChanged();
    EXPECT_EQ(seen, (std::vector<double>{1.5, -2, 15}));
    EXPECT_EQ(picks, 1);
}
