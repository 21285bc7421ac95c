// quandor_startup_probe: the start-up steps of the main program and nothing else, begun when a
// line arrives on standard input, so that a test can release several at the same moment.
//
// With "--project-window PICTURE": the program's own start without a launch code instead (start-up
// steps, then the project window its window table opens), where the project window, once shown,
// prints each row of its merge table as "merge row: " and its cells joined by '|' (UTF-8), saves its
// picture to PICTURE and closes as its close button does; the probe returns the program's status.

#include "../AppTestSupport.h"
#include "QuandorMain.h"

#include "Project/BasicQuandorAppWidget.h"
#include "Shared/SimpleTableWidget.h"

#include <QApplication>
#include <QFile>

#include <iostream>
#include <string>

namespace {

int projectWindow(QApplication& app, const QString& picture)
{
    using namespace Velmora;
    QuandorMain::startup(app);
    const auto real = QuandorMain::programFactories()[0].make;
    QuandorMain::factories()[0].make = [real, picture](const WindowRequest& request) -> QWidget* {
        auto* window = static_cast<BasicQuandorAppWidget*>(real(request));
        QuandorTest::whenExposed(window, [window, picture] {
            SimpleTableWidget* table = window->mergeTableWidget();
            for (int r = 0; r < table->rowCount(); ++r) {
                QString row;
                for (int c = 0; c < table->columnCount(); ++c)
                    row += (c ? "|" : "") + (table->item(r, c) ? table->item(r, c)->text() : QString());
                std::cout << "merge row: " << row.toUtf8().constData() << std::endl;
            }
            window->grab().save(picture);
            window->close();
        });
        return window;
    };
    return QuandorMain::run(app, QStringList{QApplication::applicationFilePath()});
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--project-window")
        return projectWindow(app, QFile::decodeName(argv[2]));
    std::string go;
    std::getline(std::cin, go);
    Velmora::QuandorMain::startup(app);
    std::cout << "started" << std::endl;
    return 0;
}
