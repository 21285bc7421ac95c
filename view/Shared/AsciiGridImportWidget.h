#pragma once

// A form that defines a 3-D bin grid from a small text file of its corners (inline, crossline,
// X, Y per line): the user picks the file and the separator, the form fits the grid and shows
// the file's lines and the fitted corners with their misfit. The fitted grid is its member.

#include "Shared/GroupBoxLayoutWidget.h"

#include <memory>

class QComboBox;
class QListWidget;

namespace Velmora {

class FileSelectorWidget_Grid;
class Grid3D;
class SimpleTableWidget;

class AsciiGridImportWidget : public GroupBoxLayoutWidget {
    Q_OBJECT
public:
    AsciiGridImportWidget();
    ~AsciiGridImportWidget() override;

    std::shared_ptr<Grid3D> m_grid;
    FileSelectorWidget_Grid* m_file = nullptr;
    QComboBox* m_separator = nullptr;
    QListWidget* m_lines = nullptr;
    SimpleTableWidget* m_corners = nullptr;
    // Filling the selector and the combo during construction must not import.
    bool m_initialising = true;

public slots:
    // Rereads the file and shows its lines and the fitted corners.
    void update();
    void handleCombo(int index);
};

} // namespace Velmora
