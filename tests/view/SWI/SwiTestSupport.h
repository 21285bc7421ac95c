#pragma once

// Helpers of the surface-wave window tests: the pixel of a world point on a plot, a recorder of
// the project's messages, and user input on a plot at world positions.

#include "SwiFixture.h"

#include "Mouse.h"
#include "ViewTest.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/UIH.h"
#include "Graphics/Viewport2D.h"
#include "SWI/SWI_Model.h"
#include "Shared/Base/DataStore.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuandorTest {

inline QPoint pixelOf(Velmora::Painter_CompositeWidget* plot, double x, double y)
{
    return {Velmora::PR_Pixels::x(*plot->m_viewport, x), Velmora::PR_Pixels::y(*plot->m_viewport, y)};
}

// The plot shown at a size where its viewport is valid.
inline void ready(QWidget* top, Velmora::Painter_CompositeWidget* plot)
{
    top->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(top));
    QApplication::processEvents();
    plot->computeTransform();
    plot->unzoom();
    QApplication::processEvents();
}

// Every "Message" code delivered while it lives, in order.
class MessageSpy {
public:
    explicit MessageSpy(const std::shared_ptr<Velmora::SWI_Model>& project) : m_project(project)
    {
        m_connection = QObject::connect(project.get(), &Velmora::SWI_Model::message, [this] {
            codes.push_back(m_project->Messages->value_getInt32(Velmora::SWI_Model::Message, -999));
        });
    }
    ~MessageSpy() { QObject::disconnect(m_connection); }
    std::vector<int> codes;

private:
    std::shared_ptr<Velmora::SWI_Model> m_project;
    QMetaObject::Connection m_connection;
};

// The renderables of a plot's base layer or overlay that are a T, in drawing order.
template <class T> std::vector<std::shared_ptr<T>> baseOf(Velmora::Painter_CompositeWidget* plot)
{
    std::vector<std::shared_ptr<T>> found;
    for (const auto& r : plot->m_painter->m_ImageWrapper->m_Base)
        if (auto t = std::dynamic_pointer_cast<T>(r->m_Renderable))
            found.push_back(t);
    return found;
}
template <class T> std::vector<std::shared_ptr<T>> overlayOf(Velmora::Painter_CompositeWidget* plot)
{
    std::vector<std::shared_ptr<T>> found;
    for (const auto& r : plot->m_painter->m_ImageWrapper->m_Overlay)
        if (auto t = std::dynamic_pointer_cast<T>(r->m_Renderable))
            found.push_back(t);
    return found;
}

// The handlers on a plot, by their descriptions, in order.
inline std::vector<std::string> handlersOf(Velmora::Painter_CompositeWidget* plot)
{
    std::vector<std::string> names;
    for (const auto& h : plot->m_painter->m_UIHs)
        names.push_back(h->description());
    return names;
}

// The first push button under the widget with that text.
inline QPushButton* buttonNamed(QWidget* root, const QString& text)
{
    for (auto* b : root->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

inline void moveTo(Velmora::Painter_CompositeWidget* plot, double x, double y, Qt::MouseButtons held = Qt::NoButton)
{
    move(plot->m_painter, pixelOf(plot, x, y), held);
}

inline void clickAt(Velmora::Painter_CompositeWidget* plot, double x, double y,
                    Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    moveTo(plot, x, y);
    click(plot->m_painter, pixelOf(plot, x, y), button, mods);
}

inline void keyAt(Velmora::Painter_CompositeWidget* plot, double x, double y, int key,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    moveTo(plot, x, y);
    QTest::keyClick(plot->m_painter, Qt::Key(key), mods);
}

} // namespace QuandorTest

#include "Graphics/ColorScaleManager.h"
#include "SWI/SWI_MainWIndow.h"
#include "SWI/SWI_Shot_Gather.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>

namespace QuandorTest {

// The main window on a project of the fixture, shown at its program size.
struct SwiWindow {
    explicit SwiWindow(const SwiFixture& f, const std::string& project = "P")
    {
        Velmora::ColorScaleManager::singleton().generate_defaults();
        capture([&] { w = std::make_unique<Velmora::SWI_MainWIndow>(f.options(project)); });
        w->resize(1300, 1000);
        ready(w.get(), w->m_mapPlot);
    }

    std::shared_ptr<Velmora::SWI_Shot_Gather> shotAt(double shotEasting) const
    {
        for (const auto& [id, g] : w->m_project->Gathers)
            if (std::abs(g->m_shotEasting - shotEasting) < 1e-6)
                return g;
        return nullptr;
    }

    // A click on the map at the midpoint of shot s (0-based).
    void select(int s)
    {
        auto g = shotAt(SwiFixture::shotX(s));
        if (g)
            capture([&] { clickAt(w->m_mapPlot, g->m_midpointEasting, g->m_midpointNorthing); });
    }

    // The widget of the one sub-window holding a T, after the opener ran.
    template <class T> T* open(void (Velmora::SWI_MainWIndow::*opener)())
    {
        capture([&] { (w.get()->*opener)(); });
        for (QMdiSubWindow* sub : w->m_mdi->subWindowList())
            if (auto* t = qobject_cast<T*>(sub->widget())) {
                sub->resize(900, 700);
                QApplication::processEvents();
                return t;
            }
        return nullptr;
    }

    std::unique_ptr<Velmora::SWI_MainWIndow> w;
};

} // namespace QuandorTest
