#pragma once

// Driving the refraction windows in tests: the tab-or-window question, tool-bar texts, and the
// picking window's gather plot (world position of a drawn trace, keys and lines at it).

#include "RefractionFixture.h"
#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/PolyLineUIH.h"
#include "Refraction/RefractionSeismicWidget.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Base/DataTypeTools.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <string>
#include <vector>

namespace QuandorTest {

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
