#pragma once
#include <QDialog>
#include <QImage>
#include <QRect>

class QLabel;

namespace oa::lantern {

// The capture window: the whole screen as it was a moment ago; a rectangle dragged with the left button
// is copied out. A press and release without moving (a rectangle of no size) cancels, as does Escape.
class TCopySceen : public QDialog {
    Q_OBJECT
public:
    explicit TCopySceen(const QImage& screen, QWidget* parent = nullptr);

    QImage captured() const { return captured_; }
    QRect selection() const { return sel_; }       // in window coordinates
    bool selecting() const { return selecting_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRect toImage(const QRect& r) const;

    QLabel* LabelHint = nullptr;     // "请按鼠标左键并托动进行捕捉"
    QImage screen_;
    QImage captured_;
    QPoint anchor_;
    QRect sel_;
    bool selecting_ = false;
};

// The whole screen as an image: X11 and Windows through the window system, Wayland through the desktop
// portal where one answers. A null image and the reason in why when the screen cannot be read.
QImage grabScreen(QString* why);

}  // namespace oa::lantern
