#pragma once

// The two capture buttons of a plot or window: grab the target, put it on the clipboard, and when
// the owner gave a folder and a name, also store it as the next numbered PNG there.

#include <QDate>
#include <QObject>
#include <QPixmap>

#include <string>

class QWidget;

namespace Velmora {

class ScreenCapper : public QObject {
    Q_OBJECT
public:
    explicit ScreenCapper(QWidget* target);

    void tryToSave();

    // Tests fix "today" here; an invalid date means the real one.
    static void setToday(const QDate& date);

    std::string OutputDirectory;
    std::string ImageName;
    QPixmap m_Pixmap;
    QWidget* m_Target = nullptr;
    bool m_AddDate = true;

public slots:
    void screenshot();
    void screenshot_justclip();

private:
    void grab();
    static QDate s_today;
};

} // namespace Velmora
