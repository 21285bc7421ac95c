#pragma once

// The gather display options beside a gather plot: horizontal axis, the two sort headers and the
// wiggle options. It draws nothing; the owning window copies the settings into its renderable
// with prepPR and keeps them with saveOptionsToStore / readOptionsFromStore.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

class ColorPicker;
class DataStore;
class Gather;
class HeaderSelectorWidget_Grid;
class PR_Wiggles;

class GatherDisplayWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit GatherDisplayWidget(bool addStretch);

    void setGather(std::shared_ptr<Gather> gather);
    void prepPR(std::shared_ptr<PR_Wiggles> pr);
    bool is_trace_offset();
    void saveOptionsToStore(std::shared_ptr<DataStore> store);
    void readOptionsFromStore(std::shared_ptr<DataStore> store);

    QComboBox* m_axisCombo = nullptr;
    HeaderSelectorWidget_Grid* m_axisHeaderWidget = nullptr;
    HeaderSelectorWidget_Grid* m_sort1HeaderWidget = nullptr;
    HeaderSelectorWidget_Grid* m_sort2HeaderWidget = nullptr;
    QLineEdit* m_wiggleOverlap = nullptr;
    QLineEdit* m_wiggleClip = nullptr;
    QCheckBox* m_wiggleApplyClip = nullptr;
    QCheckBox* m_fillPos = nullptr;
    ColorPicker* m_colorPos = nullptr;
    QCheckBox* m_fillNeg = nullptr;
    ColorPicker* m_colorNeg = nullptr;
    QLineEdit* m_wiggleMinSpacing = nullptr;
    QCheckBox* m_chkIndividualScaling = nullptr;
    QLineEdit* m_leTransition = nullptr;

    std::shared_ptr<Gather> m_gather;
    bool m_updating = false;
    bool m_firstGather = true;
    bool m_defaultTraceOffset = false;
    std::string m_defaultTable;
    std::string m_defaultColumn;
    bool m_noSort = false;

signals:
    void changed();

public slots:
    void handleGeneric();
    void handleHorizontalAxisCombo(int index);

private:
    static void enableSelector(HeaderSelectorWidget_Grid* selector, bool enabled);
    static void setSelector(HeaderSelectorWidget_Grid* selector, const std::string& table, const std::string& column);
};

} // namespace Velmora
