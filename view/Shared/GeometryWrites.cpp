#include "Shared/GeometryWrites.h"

#include "Shared/ColorLabel.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"

#include <QMessageBox>
#include <QPointer>

#include <string>
#include <vector>

namespace Velmora {

namespace {

// The turn written on a worker, `shown` greyed meanwhile; then `said` with whether every column
// was written, and the box naming those that were not, over `boxParent`.
void writeOn(QWidget* shown, QWidget* boxParent, const std::shared_ptr<Program_Merge>& merge,
             Program_Merge::GeometryWrite turn, std::function<void(bool)> said)
{
    auto refused = std::make_shared<std::vector<std::string>>();
    QPointer<QWidget> parent(boxParent);
    WorkerRun::start(
        shown, [queue = merge->geometry_writes(), turn = std::move(turn), refused] { *refused = queue->write(turn); },
        [parent, refused, said = std::move(said)](std::exception_ptr thrown) {
            const bool whole = !thrown && refused->empty();
            if (said)
                said(whole);
            if (whole)
                return;
            std::string text = "The geometry edit is made in this program, but not every column of it was saved";
            text += thrown ? ": " + WorkerRun::failureText(thrown) + "." : ":";
            for (const std::string& column : *refused)
                text += "\n" + column;
            // Folder names are shown as they are: the box takes no rich text.
            QMessageBox box(QMessageBox::Warning, "Geometry not saved", Utf8::toQt(text), QMessageBox::Ok, parent);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        });
}

} // namespace

void GeometryWrites::follow(QWidget* window, const std::shared_ptr<Program_Merge>& merge,
                            Program_Merge::GeometryWrite turn, std::function<void()> ended)
{
    if (!turn) {
        if (ended)
            ended();
        return;
    }
    writeOn(window, window, merge, std::move(turn), [ended = std::move(ended)](bool) {
        if (ended)
            ended();
    });
}

void GeometryWrites::followOnLine(ColorLabel* line, const std::shared_ptr<Program_Merge>& merge,
                                  Program_Merge::GeometryWrite turn, const QString& what, std::function<void()> ended)
{
    if (!turn) {
        if (ended)
            ended();
        return;
    }
    line->setTextBlue(what + ": saving");
    writeOn(line, line->window(), merge, std::move(turn), [line, what, ended = std::move(ended)](bool whole) {
        // A later edit's line stands until its own end.
        if (line->text().contains(what + ": saving")) {
            if (whole)
                line->setTextBlue(what + ": saved");
            else
                line->setTextRed(what + ": not every column of it was saved");
        }
        if (ended)
            ended();
    });
}

} // namespace Velmora
