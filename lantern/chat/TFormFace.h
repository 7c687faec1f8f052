#pragma once
#include <QDialog>
#include <QImage>
#include <QList>

class QToolButton;

namespace oa::lantern {

// The face picker: sixteen faces of Lantern's own drawing. A click copies the face into the capture image
// and closes the picker.
class TFormFace : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFaces = 16;
    static constexpr int kSize = 24;

    explicit TFormFace(QWidget* parent = nullptr);

    static QImage face(int index);      // 0 … 15
    static QString faceName(int index);

    bool chosen() const { return chosen_; }
    QImage image() const { return image_; }
    void FaceClick(int index);

    // Where a window of this size opens when it would like to open at wanted: moved inside available, so
    // a chat window at a screen's left, right or bottom edge never puts the faces off screen.
    static QPoint onScreen(const QPoint& wanted, const QSize& size, const QRect& available);
    // Opens beside the chat window (100 to its left, 220 down), inside the chat window's screen.
    void placeBeside(const QWidget* chat);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QList<QToolButton*> ImageFaces;   // named ImageFace1 … ImageFace16
    bool chosen_ = false;
    QImage image_;
};

}  // namespace oa::lantern
