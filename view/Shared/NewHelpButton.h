#pragma once

#include <QPushButton>

class QMenu;

namespace Velmora {

// The help button of the project windows: its menu opens the tutorial videos in the web browser
// and switches the suggestion pop-ups back on. The links are settings ("TutorialLinks/<entry
// text>"); an entry whose link is empty opens nothing.
class NewHelpButton : public QPushButton {
    Q_OBJECT
public:
    NewHelpButton(QWidget* parent, const QString& text);
    ~NewHelpButton() override;

    // The settings key of an entry's link.
    static QString linkKey(const QString& entry);

public slots:
    void show_suggestions();
    void video_main();
    void video_graphics();
    void video_pick_import();
    void video_seismic_import();
    void video_delay_time();
    void video_aans();
    void video_vns();
    void video_masw();

private:
    static void openLink(const QString& entry);
    QMenu* m_menu = nullptr;
};

} // namespace Velmora
