#pragma once

// One renderable of a plot with the level it was added under.

#include <QObject>

#include <memory>

namespace Velmora {

class PRInterface;

class PRWrapper : public QObject {
    Q_OBJECT
public:
    PRWrapper(std::shared_ptr<PRInterface> renderable, int level);
    ~PRWrapper() override;

    std::shared_ptr<PRInterface> m_Renderable;
    int m_Level = 0;
};

} // namespace Velmora
