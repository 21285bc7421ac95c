/*
 * Builds group boxes and a text browser for the form widget and swaps widgets in a finished form.
 * The add calls create a control and hand it to place(), which puts it into the form and returns
 * the typed pointer.
 */
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QTextBrowser>

namespace Velmora {

BoxLayoutWidget::BoxLayoutWidget(QWidget* parent) : QWidget(parent), BoxForm(this, true)
{
}

BoxLayoutWidget::BoxLayoutWidget(QBoxLayout* layout, int margin, int spacing) : BoxForm(this, true)
{
    setBoxLayout(layout, margin, spacing);
}

namespace {

// Searches depth first through nested layouts, but not through the layouts of child widgets, and
// stops at the first match.
bool replaceIn(QLayout* layout, QWidget* from, QWidget* to)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == from) {
            // Qt returns the old layout item, which the caller must delete; the replaced widget
            // itself stays alive. The recursion here does the searching, so Qt's own is switched
            // off.
            delete layout->replaceWidget(from, to, Qt::FindDirectChildrenOnly);
            return true;
        }
        if (item->layout() && replaceIn(item->layout(), from, to))
            return true;
    }
    return false;
}

} // namespace

void BoxLayoutWidget::replaceWidget(QWidget* from, QWidget* to)
{
    // Without a layout or with a null widget nothing changes.
    if (boxLayout() && from && to)
        replaceIn(boxLayout(), from, to);
}

GroupBoxLayoutWidget* BoxLayoutWidget::addGroupBox(int stretch, const QString& title, QBoxLayout* layout, int margin,
                                                   int spacing)
{
    return place(new GroupBoxLayoutWidget(title, layout, margin, spacing), stretch);
}

GridLayoutGroupBox* BoxLayoutWidget::addGridLayoutGroupBox(const QString& title, int stretch, int margin, int spacing)
{
    return place(new GridLayoutGroupBox(title, margin, spacing), stretch);
}

QTextBrowser* BoxLayoutWidget::addTextBrowser(std::vector<std::string>& lines, int stretch)
{
    std::string html = "<html><body><h3></h3>";
    for (const auto& line : lines)
        html += "<p>" + line + "</p>";
    html += "</body></html>";
    auto* browser = new QTextBrowser();
    browser->setHtml(Utf8::toQt(html));
    return place(browser, stretch);
}

} // namespace Velmora
