#pragma once

// The merge summary shown as the project window's first tab, in its least form: the group
// "Description" with the merge's name, data root, gather order and the keys of its description.

#include <QWidget>

#include <memory>

namespace Velmora {

class Program_Merge;

class MergeInformationWidget : public QWidget {
    Q_OBJECT
public:
    explicit MergeInformationWidget(std::shared_ptr<Program_Merge> merge);

    std::shared_ptr<Program_Merge> m_merge;
};

} // namespace Velmora
