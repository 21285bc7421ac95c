#pragma once

#include "Shared/GroupBoxLayoutWidget.h"

#include <string>
#include <vector>

class QListWidget;

namespace Velmora {

// Picks hosts of the site's network from a list whose items read "<host>,<status>..."; what
// fills the list is a site matter, so here it stays empty.
class TcpSelectWidget : public GroupBoxLayoutWidget {
    Q_OBJECT
public:
    TcpSelectWidget();
    ~TcpSelectWidget() override;

    std::vector<std::string> selectedHosts();

    std::vector<std::string> m_hosts;
    QListWidget* m_view = nullptr;

signals:
    void changed();

public slots:
    void reload();
};

} // namespace Velmora
