// quandor: every window of the suite runs as its own process of this program; the launch code on
// the command line chooses which.

#include "QuandorMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Velmora::QuandorMain::installSignalHandling();
    Velmora::QuandorMain::startup(app);
    return Velmora::QuandorMain::run(app, QApplication::arguments());
}
