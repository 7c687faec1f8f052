#pragma once
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractItemModel;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace oa {

class EntryGridView;
class Session;

// The score windows take the main window's colour, so they read as part of it.
void useMainWindowColour(QWidget* window);

// The score-entry window (by class, by exam room): in the main window's colour, a working panel centred in
// the window and as tall as the area, the entry grid on the left with its score column always in view, and
// on the right a column holding the labelled lists and boxes, then the window's notes, buttons and counters.
// A window of this kind states only its lists, columns, buttons and the service calls behind them.
//
// The lists stand beside the grid rather than above it, and the grid is an EntryGridView (Enter moves down),
// which is why this is not a SelectorGridPanel.
class ScoreEntryPanel : public QWidget {
    Q_OBJECT
protected:
    ScoreEntryPanel(const QString& objectName, const QString& title, const QString& gridName, QWidget* parent);

    // A list on the right-hand form, after its label; the name is the control's object name.
    QComboBox* addSelector(const QString& label, const QString& name);
    // A box on the right-hand form taking only the characters of `allowed` (a character class such as "0-9").
    QLineEdit* addEdit(const QString& label, const QString& name, const QString& allowed);
    // Below the form, in order.
    QLabel* addNote(const QString& text, const QString& name = {});
    QPushButton* addButton(const QString& text, const QString& name);
    void addSide(QWidget* w);

    // Shows the model in the entry grid.
    void setGridModel(QAbstractItemModel* model);
    // However narrow the panel, the grid shows every column up to this one (set the columns' widths first).
    void keepInView(int column);
    // The widths of the right-hand column and of the whole working panel.
    void setSideWidth(int width);
    void setPanelMaxWidth(int width);

    // Fills each list from its varset key — the exam list ("TestName") without closed exams — selects the
    // current school year ("xueqi") and exam, and locks those two when changescore says the desk's group may
    // only enter the current exam. No list change is signalled while they fill.
    void fillLists(Session& s, const QList<QPair<QString, QComboBox*>>& lists, const QString& group,
                   const QStringList& exemptGroups);
    // Every list calls `changed` when its choice changes.
    void onListChange(const std::function<void()>& changed);

    EntryGridView* grid() const { return grid_; }

private:
    QWidget* panel_;
    QWidget* side_;
    QFormLayout* form_;
    QVBoxLayout* sideColumn_;
    EntryGridView* grid_;
    QList<QComboBox*> lists_;
};

}  // namespace oa
