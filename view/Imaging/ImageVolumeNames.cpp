/*
 * Two modal checks on a typed name: each returns true at once when nothing stands against the
 * name, and otherwise holds the caller until its box is closed.
 */
#include "Imaging/ImageVolumeNames.h"

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Utf8.h"

#include <QMessageBox>

#include <algorithm>

namespace Velmora::ImageVolumeNames {

bool valid(QWidget* parent, const QString& title, const std::string& name)
{
    if (QuandorFileSystem::name_valid(name))
        return true;
    QMessageBox box(QMessageBox::Critical, title, "Name must be a single folder name", QMessageBox::Ok, parent);
    box.exec();
    return false;
}

bool replaceAllowed(QWidget* parent, const QString& kind, const std::string& name,
                    const std::vector<std::string>& existing, const QString& beforeReplacing)
{
    if (std::find(existing.begin(), existing.end(), name) == existing.end())
        return true;
    // The name comes from the user and from disk: shown as plain text.
    QString question = "Replace " + kind + " " + Utf8::toQt(name) + "?";
    // The blank line between question and warning shows because the box takes plain text; rich
    // text would swallow it.
    if (!beforeReplacing.isEmpty())
        question += "\n\n" + beforeReplacing;
    QMessageBox box(QMessageBox::Question, "Replace " + kind, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter answers No, and so does Escape, as No is the only reject-like button.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace Velmora::ImageVolumeNames
