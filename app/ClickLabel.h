// A label that reports a left click (press and release inside it), for the credit line and the
// colour panel of the connection dialog.
#pragma once

#include <QLabel>
#include <QMouseEvent>

class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* Event) override {
        if (Event->button() == Qt::LeftButton) Pressed_ = true;
        QLabel::mousePressEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent* Event) override {
        const bool Click =
            Pressed_ && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
        Pressed_ = false;
        QLabel::mouseReleaseEvent(Event);
        if (Click) emit clicked();
    }

private:
    bool Pressed_ = false;
};
