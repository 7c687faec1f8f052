#pragma once
#include <QWidget>

class QLabel;

namespace oa {

// "当前显示": the big stay-on-top display of class entry. It shows whose score is being typed, then the name and
// the score saved. Clicking the text closes it; closing clears it. One window for the whole program.
class TFshow : public QWidget {
    Q_OBJECT
public:
    static TFshow* instance();

    void showText(const QString& text);
    QString text() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    TFshow();
    QLabel* Panel1;
};

}  // namespace oa
