#pragma once

#include <QLabel>

namespace Velmora {

// The coloured status label: red for problems, blue for information, green or dark green for
// success. The text goes into the mark-up unescaped, so callers may put mark-up in; outside text
// (file, dataset, model or column names) is escaped by the caller first. A click on it, with any
// button, emits mousePressed().
class ColorLabel : public QLabel {
    Q_OBJECT
public:
    ColorLabel();
    explicit ColorLabel(const QString& text);
    ColorLabel(const QString& text, bool red, bool blue);
    ~ColorLabel() override;

    void setTextBlack(const QString& text);
    void setTextBlue(const QString& text);
    void setTextRed(const QString& text);
    void setTextGreen(const QString& text);
    void setTextDarkGreen(const QString& text);

    // New parentless labels, aligned left and vertically centred; the caller takes them.
    static ColorLabel* blue(const QString& text);
    static ColorLabel* red(const QString& text);
    static ColorLabel* green(const QString& text);

signals:
    void mousePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace Velmora
