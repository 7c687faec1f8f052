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

    QList<QToolButton*> ImageFaces;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool chosen_ = false;
    QImage image_;
};

}  // namespace oa::lantern
