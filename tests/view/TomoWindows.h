#pragma once

// What the tests of the VNS and AANS windows on one model share: tabs opened on models as the
// project window opens them, two tabs that hold objects of their own, the values a map draws and
// the history it lists, the pictures of a map and of a profile window's section before a change
// with the checks that each is drawn again after it, and a hold of a model work's workers at
// their first count done.

#include "Capture.h"
#include "ViewTest.h"

#include "Graphics/PRWrapper.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ModelWork.h"
#include "Shared/TomoMapWidget.h"
#include "Shared/TomoProfileWidget.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QRect>
#include <QWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace QuandorTest {

// A tab on the model, added as the project window adds it, once its model is read.
template <class Host>
auto addModelTab(Host& host, const std::string& name)
{
    if constexpr (requires { host.add_vns(name); })
        return host.add_vns(name);
    else
        return host.add_aans(name);
}

// The tabs on the models named, added in this order; what their openings print is captured.
template <class Host, class... Names>
auto openTabs(Host& host, const Names&... names)
{
    std::array<decltype(addModelTab(host, std::string())), sizeof...(Names)> windows{};
    capture([&] {
        size_t n = 0;
        ((windows[n++] = addModelTab(host, names)), ...);
    });
    return windows;
}

// Two tabs on the workbench's model that hold objects of their own: B opens after another run
// saved the model, so that it reads an object of its own while A keeps the one it read before.
template <class Workbench, class Host, class Window>
void openApart(Workbench& w, Host& host, Window*& a, Window*& b)
{
    a = openTabs(host, w.modelName)[0];
    ASSERT_TRUE(a->model());
    capture([&] { w.read()->history_add("Saved by another run", true, true, true); });
    b = openTabs(host, w.modelName)[0];
    ASSERT_TRUE(b->model());
    ASSERT_NE(b->model(), a->model()) << "B is to hold an object of its own";
}

// A click on the menu button of a greyed row opens no menu, as its user meets it (one opened
// all the same is closed).
inline void expectNoMenuOpens(QWidget* menuButton)
{
    QTest::mouseClick(menuButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    if (auto* popup = QApplication::activePopupWidget())
        popup->close();
}

inline QRect inside(QWidget* top, QWidget* child) { return QRect(child->mapTo(top, QPoint(0, 0)), child->size()); }

// The values the map draws (null when it draws no grid).
inline std::shared_ptr<Velmora::Array_Float_2D> drawnValues(Velmora::TomoMapWidget* window)
{
    for (const auto& wrapper : window->m_plot->m_painter->m_ImageWrapper->m_Base)
        if (auto grid = std::dynamic_pointer_cast<Velmora::PR_SimpleGrid>(wrapper->m_Renderable))
            return grid->m_values;
    return nullptr;
}

// The window lists the model's history as the model holds it.
inline void expectHistoryListed(Velmora::TomoMapWidget* window, const Velmora::Model_Base& model)
{
    ASSERT_EQ(window->m_history->count(), int(model.m_history.size()));
    for (int n = 0; n < window->m_history->count(); ++n)
        EXPECT_EQ(window->m_history->item(n)->text().toStdString(), model.m_history[size_t(n)]);
}

// A workbench's map, in the tabs of its host, and the first section of a profile window opened
// by itself, pictured before a change (the pictures named from `prefix`); then whether each is
// drawn again from the changed model.
class RedrawnPictures {
public:
    RedrawnPictures(QWidget* tabs, Velmora::TomoMapWidget* workbench, Velmora::TomoProfileWidget* profile,
                    std::string prefix)
        : m_tabs(tabs)
        , m_profile(profile)
        , m_prefix(std::move(prefix))
        , m_mapBefore(showAndGrab(tabs, m_prefix + "OtherWorkbenchBefore"))
        , m_sectionBefore(showAndGrab(profile, m_prefix + "ProfileWindowBefore"))
        , m_map(inside(tabs, workbench->m_plot->m_painter))
        , m_section(inside(profile, profile->m_plots[0]->m_painter))
    {
    }

    // More than half of the grid the map drew is drawn otherwise.
    void expectMapRedrawn() const
    {
        const QImage after = showAndGrab(m_tabs, m_prefix + "OtherWorkbenchAfter");
        ASSERT_GT(countDrawn(m_mapBefore, m_map), 10000) << "the map draws no grid";
        EXPECT_GT(countChanged(m_mapBefore, after, m_map), countDrawn(m_mapBefore, m_map) / 2)
            << "the other workbench draws the model as it was";
    }
    // A twentieth of the section at least is drawn otherwise.
    void expectSectionRedrawn() const
    {
        const QImage after = showAndGrab(m_profile, m_prefix + "ProfileWindowAfter");
        EXPECT_GT(countChanged(m_sectionBefore, after, m_section), m_section.width() * m_section.height() / 20)
            << "the profile window draws the model as it was";
    }

private:
    QWidget* m_tabs;
    QWidget* m_profile;
    std::string m_prefix;
    // The pictures first: the places inside them are taken once the windows are shown.
    QImage m_mapBefore;
    QImage m_sectionBefore;
    QRect m_map;
    QRect m_section;
};

// Holds every worker of a model work at its first count done until opened (a minute at most, so
// that a build which never lets the test go on fails instead of hanging); it keeps how many were
// held, and the largest count and the total they were held at.
class ProgressHold {
public:
    ProgressHold()
        : m_state(std::make_shared<State>())
    {
        Velmora::ModelWork::setProgressHook([state = m_state](int64_t done, int64_t total) {
            if (done <= 0)
                return;
            std::unique_lock<std::mutex> lock(state->m);
            ++state->held;
            state->done = std::max(state->done, done);
            state->total = total;
            state->cv.notify_all();
            state->cv.wait_for(lock, std::chrono::seconds(60), [&] { return state->open; });
        });
    }
    ~ProgressHold() { open(); }
    ProgressHold(const ProgressHold&) = delete;
    ProgressHold& operator=(const ProgressHold&) = delete;

    int held() const
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        return m_state->held;
    }
    // The largest count done and the total, as the held workers put them.
    std::pair<int64_t, int64_t> doneOf() const
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        return {m_state->done, m_state->total};
    }
    // Lets the workers go on and takes the hook away.
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_state->m);
            m_state->open = true;
            m_state->cv.notify_all();
        }
        Velmora::ModelWork::setProgressHook({});
    }

private:
    struct State {
        mutable std::mutex m;
        std::condition_variable cv;
        int held = 0;
        int64_t done = 0;
        int64_t total = 0;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace QuandorTest
