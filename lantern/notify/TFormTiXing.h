#pragma once
#include "lantern/notify/NotifyService.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace oa::lantern {

// The reminder window of a calendar entry: borderless, on top of every window, dragged by its title panel.
class TFormTiXing : public QWidget {
    Q_OBJECT
public:
    explicit TFormTiXing(QWidget* parent = nullptr);

    // Fills the three values and shows the window on top at its current place.
    void showEntry(const CalendarEntry& e);
    void ButtonOKClick() { close(); }

private:
    QWidget* PanelTitle = nullptr;
    QToolButton* ImageClose = nullptr;
    QLabel* LabelTime = nullptr;
    QLabel* LabelTitle = nullptr;
    QLabel* LabelContent = nullptr;
    QPushButton* ButtonOK = nullptr;
};

}  // namespace oa::lantern
