#pragma once
#include <QWidget>

class QAbstractItemModel;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace oa {

// The "selectors + grid + buttons" window: a working panel (the whole window, or centred in it when given a
// width) holding, from the top, a row of labelled selectors (year, grade, class, exam, subject…), a row of
// buttons, any lines a window adds, the grid with an optional column of controls beside it, what goes under
// the grid, and a status line. Columns fit their values (fitColumns) and the window
// takes the habits every tool window has. A window of this family says only what differs: its selectors,
// columns, buttons and what they call.
class SelectorGridPanel : public QWidget {
    Q_OBJECT
public:
    // Side: a column beside the grid, one control a line, a label before a list or field. SideHalf: half a line
    // of that column, so two commands in a row share a line (a long list of commands stays on the screen).
    enum class Row { Selectors, Buttons, Side, SideHalf };

    // The status line under the grid (counts, what was done); hidden while empty.
    void setStatus(const QString& text);
    QString status() const;

protected:
    SelectorGridPanel(const QString& objectName, const QString& title, QWidget* parent = nullptr);

    // A combo box after its label, on the given row; the name is the control's object name.
    QComboBox* addSelector(const QString& label, const QString& name, Row row = Row::Selectors);
    // A combo box without a label of its own (it follows a note or a button).
    QComboBox* addList(const QString& name, Row row = Row::Buttons);
    // A free-text box after its label (a name, a teacher), on the given row.
    QLineEdit* addEdit(const QString& label, const QString& name, Row row = Row::Selectors);
    QPushButton* addButton(const QString& text, const QString& name, Row row = Row::Buttons);
    QLabel* addNote(const QString& text, Row row = Row::Buttons);
    // Any other control after its label; the name is its object name.
    template <class W>
    W* addField(const QString& label, W* w, const QString& name, Row row = Row::Selectors)
    {
        placeField(label, w, name, row);
        return w;
    }
    // The width of the column beside the grid.
    void setSideWidth(int width);
    // A line of its own between the button row and the grid.
    void addLine(QWidget* line);
    // Under the grid, above the status line (a navigator, totals).
    void addUnderGrid(QWidget* w);
    // Shows the model in the grid, columns fitted to its values.
    void setGridModel(QAbstractItemModel* model);
    // The working panel's width, centred in the window; by default it takes the window's.
    void setPanelWidth(int width);

    QWidget* panel() const { return panel_; }
    QTableView* grid() const { return grid_; }

private:
    QHBoxLayout* row(Row r) const;
    // Puts a control (after its label, when there is one) on a row.
    void place(Row r, QLabel* label, QWidget* w);
    void placeField(const QString& label, QWidget* w, const QString& name, Row r);
    QWidget* panel_;
    QHBoxLayout* selectors_;
    QHBoxLayout* buttons_;
    QVBoxLayout* lines_;
    QVBoxLayout* under_;
    QWidget* side_;
    QGridLayout* sideLines_;
    QHBoxLayout* halfLine_ = nullptr;   // a side line holding one half, waiting for the second
    QTableView* grid_;
    QLabel* status_;
};

}  // namespace oa
