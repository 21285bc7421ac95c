#pragma once

// Driving the refraction windows in tests: the tab-or-window question, tool-bar texts, and the
// picking window's gather plot (world position of a drawn trace, keys and lines at it).

#include "RefractionFixture.h"
#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Refraction/RefractionMapWidget.h"
#include "Refraction/RefractionSeismicWidget.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"

#include <QApplication>
#include <QPointer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QMouseEvent>

#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace QuandorTest {

// The execution data the last job request saved (null when there is none or it is damaged).
inline std::shared_ptr<Velmora::DataStore> lastJobRequest()
{
    bool damaged = false;
    return Velmora::QuandorFileSystem::singleton().dataStore_readChecked(
        Velmora::QuandorAppData::singleton().m_quandorPath + "/execution.data", damaged);
}

// Answers the next tab-or-window question: the radio button with that text, then OK.
inline void answerPlacement(ModalDriver& driver, const QString& choice)
{
    driver.expect("", [choice](QWidget* w) {
        for (QRadioButton* r : w->findChildren<QRadioButton*>())
            if (r->text() == choice)
                r->setChecked(true);
        ModalDriver::clickButton(w, "OK");
    });
}

inline const QString InTab = "Open display in tab";
inline const QString StandAlone = "Open display in stand alone window";

// The picking window opened from the window's "Picker" tool, in a tab (the tab it shows) or, with
// StandAlone, in a window of its own (the first such picker).
inline Velmora::RefractionSeismicWidget* openPicker(Velmora::TabbedWindow& w, const QString& placement = InTab)
{
    ModalDriver driver;
    answerPlacement(driver, placement);
    for (QAction* a : w.m_toolBar->actions())
        if (a->text() == "Picker")
            a->trigger();
    driver.finish();
    if (placement == InTab)
        return qobject_cast<Velmora::RefractionSeismicWidget*>(w.m_tabsMain->currentWidget());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (dynamic_cast<Velmora::TabbedWindow::TopWindow*>(top))
            if (auto* picker = top->findChild<Velmora::RefractionSeismicWidget*>())
                return picker;
    return nullptr;
}

// The texts of the tool bar, left to right: actions and the buttons placed in it.
inline std::vector<std::string> toolBarTexts(QToolBar* bar)
{
    std::vector<std::string> texts;
    for (QAction* a : bar->actions()) {
        if (auto* wa = qobject_cast<QWidgetAction*>(a)) {
            if (auto* b = qobject_cast<QAbstractButton*>(bar->widgetForAction(wa)))
                texts.push_back(b->text().toStdString());
            continue;
        }
        if (!a->text().isEmpty())
            texts.push_back(a->text().toStdString());
    }
    return texts;
}

// Deletes the stand-alone windows a test left (closing the project window would end the process).
inline void dropTopWindows()
{
    std::vector<QPointer<QWidget>> tops;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<Velmora::TabbedWindow::TopWindow*>(w))
            tops.emplace_back(w);
    for (auto& w : tops)
        delete w.data();
}

// Types the ID and presses Return, as the user loads a gather.
inline void loadID(Velmora::RefractionSeismicWidget& w, const QString& id)
{
    w.m_idEdit->setText(id);
    QTest::keyClick(w.m_idEdit, Qt::Key_Return);
}

inline double pickOf(const std::shared_ptr<Velmora::Gather>& g, int trace)
{
    const int slot = g->m_dictionary->index("Trace", "Pick_User", Velmora::DataType::Float64);
    return g->getTrace(trace, false)->getHeader_Double(slot);
}

inline int64_t headerOf(const std::shared_ptr<Velmora::Gather>& g, int trace, const std::string& table,
                        const std::string& column)
{
    const int slot = g->m_dictionary->index(table, column, Velmora::DataType::Int64);
    return g->getTrace(trace, false)->getHeader_Int64(slot);
}

// A key pressed with the cursor over a trace of the displayed gather at a time.
inline void keyAt(Velmora::RefractionSeismicWidget& w, int key, int trace, double time)
{
    w.m_keyUIH->m_Key = key;
    w.m_keyUIH->m_WorldX = w.m_gather->getTrace(trace, false)->m_worldX;
    w.m_keyUIH->m_WorldY = time;
    w.handleKeyClick(w.m_keyUIH.get());
}

} // namespace QuandorTest

namespace QuandorTest {

// The surface pixel of a plot nearest to a world position.
inline QPoint pixelAt(Velmora::Painter_CompositeWidget* plot, double x, double y)
{
    const Velmora::Viewport2D& v = *plot->m_viewport;
    auto nearest = [](int size, auto world, double want) {
        int best = 0;
        double distance = 1e300;
        for (int p = 0; p < size; ++p)
            if (std::abs(world(p) - want) < distance) {
                distance = std::abs(world(p) - want);
                best = p;
            }
        return best;
    };
    return {nearest(v.m_Width, [&](int p) { return v.getWorldX(p); }, x),
            nearest(v.m_Height, [&](int p) { return v.getWorldY(p); }, y)};
}

// The pixels of the area that have exactly the colour.
inline int pixelsOf(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

// The pixel of the gather plot's surface nearest to a world position.
inline QPoint pixelOf(Velmora::RefractionSeismicWidget& w, double x, double y)
{
    return pixelAt(w.m_gatherPlot, x, y);
}

inline QWidget* surface(Velmora::RefractionSeismicWidget& w)
{
    return w.m_gatherPlot->m_painter;
}

inline void mouseTo(QWidget* target, const QPoint& at, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, at, Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// The user points at a world position of the gather plot and presses the key.
inline void pressAt(Velmora::RefractionSeismicWidget& w, int key, double x, double time)
{
    mouseTo(surface(w), pixelOf(w, x, time));
    QTest::keyClick(surface(w), Qt::Key(key));
}

// The user points at a trace of the displayed gather at a time and presses the key.
inline void pressOver(Velmora::RefractionSeismicWidget& w, int key, int trace, double time)
{
    pressAt(w, key, w.m_gather->getTrace(trace, false)->m_worldX, time);
}

// Binds a letter of the picking window's hot-key table to an action for the life of the object.
struct Bind {
    Bind(Velmora::RefractionSeismicWidget& w, char letter, const std::string& action)
        : combo(w.m_hotKeys->m_keyCombos[size_t(letter - 'A')]), before(combo->currentText())
    {
        combo->tryToSelect(QString::fromStdString(action));
    }
    ~Bind() { combo->tryToSelect(before); }
    Velmora::ComboStringList* combo;
    QString before;
};

// Indices of the displayed gather's traces, left to right as drawn.
inline std::vector<int> drawnOrder(const std::shared_ptr<Velmora::Gather>& g)
{
    std::vector<int> order;
    for (int i = 0; i < g->traceCount(); ++i)
        if (g->getTrace(i, false)->m_drawn)
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return g->getTrace(a, false)->m_worldX < g->getTrace(b, false)->m_worldX;
    });
    return order;
}

// A world x a quarter of a trace spacing left of the k-th drawn trace (of at least two), where a
// user's cursor sits when "to the right" is to include that trace.
inline double justLeftOf(const std::shared_ptr<Velmora::Gather>& g, const std::vector<int>& order, size_t k)
{
    const double here = g->getTrace(order[k], false)->m_worldX;
    const double next = g->getTrace(order[k + 1 < order.size() ? k + 1 : k - 1], false)->m_worldX;
    return here - std::abs(next - here) / 4;
}

} // namespace QuandorTest
