/*
 * Renders a widget into m_Pixmap, copies that to the clipboard and writes it to disk. Both slots
 * start with grab() and end with tryToSave(); screenshot() also asks for a file name in between.
 * Both saves use the same m_Pixmap, so they store the same image.
 */
#include "Graphics/ScreenCapper.h"

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tools_Path.h"
#include "Shared/Utf8.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include <cstdio>
#include <iostream>

namespace Velmora {

QDate ScreenCapper::s_today;

ScreenCapper::ScreenCapper(QWidget* target) : m_Target(target) {}

void ScreenCapper::setToday(const QDate& date)
{
    s_today = date;
}

void ScreenCapper::grab()
{
    // Without a target, m_Pixmap keeps its earlier content and that goes to the clipboard.
    if (m_Target)
        m_Pixmap = m_Target->grab();
    QApplication::clipboard()->setPixmap(m_Pixmap);
}

void ScreenCapper::screenshot()
{
    grab();
    const QString file = Tools_Path::instance()->getSaveFileName(m_Target, "Save file name", "png");
    // Qt picks the image format from the file suffix here, while tryToSave() forces PNG.
    if (file.size() > 3)
        m_Pixmap.save(file);
    tryToSave();
}

void ScreenCapper::screenshot_justclip()
{
    grab();
    tryToSave();
}

// Writes whatever m_Pixmap holds, so a direct caller has to fill it first. A short or non-existent
// folder, or a one-letter name, ends it without writing.
void ScreenCapper::tryToSave()
{
    std::cout << "ScreenCapper::tryToSave() OutputDirectory " << OutputDirectory << std::endl;
    std::cout << "ScreenCapper::tryToSave() ImageName " << ImageName << std::endl;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (OutputDirectory.size() <= 2 || !fs.path_exists(OutputDirectory) || ImageName.size() <= 1)
        return;
    std::string root = OutputDirectory + "/" + ImageName;
    if (m_AddDate) {
        const QDate today = s_today.isValid() ? s_today : QDate::currentDate();
        char date[32];
        // Two digits each for year, month and day: 2031 becomes 31 and March 03.
        std::snprintf(date, sizeof date, "%02d_%02d_%02d", today.year() % 100, today.month(), today.day());
        root += '_';
        root += date;
    }
    std::cout << "ScreenCapper::tryToSave() root " << root << std::endl;
    auto nameOf = [&root](int n) {
        std::string name = root + "_V" + std::to_string(n) + ".png";
        return name;
    };
    int n = 1;
    std::string name = nameOf(n);
    // Takes the first free number, so existing images are kept and a gap is filled: with V1 and V3
    // present, the next is V2.
    while (fs.file_exists(name))
        name = nameOf(++n);
    std::cout << "ScreenCapper::tryToSave() fileName " << name << std::endl;
    if (!m_Pixmap.save(Utf8::toQt(name), "PNG"))
        std::cout << "ScreenCapper::tryToSave() could not write " << name << std::endl;
}

} // namespace Velmora
