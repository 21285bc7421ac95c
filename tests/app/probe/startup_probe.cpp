// quandor_startup_probe: the start-up steps of the main program and nothing else, begun when a
// line arrives on standard input, so that a test can release several at the same moment.

#include "QuandorMain.h"

#include <QApplication>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string go;
    std::getline(std::cin, go);
    Velmora::QuandorMain::startup(app);
    std::cout << "started" << std::endl;
    return 0;
}
