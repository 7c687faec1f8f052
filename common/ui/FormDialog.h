#pragma once
#include <QDialog>
#include <QList>
#include <QVariant>
#include <functional>

class QFormLayout;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace oa {

// The modal "fields + buttons" dialog (status change, enrolment, settings, server address…). A window of
// this kind names its fields and buttons and, where it has one, its commit condition; the habits come from
// here:
// - every button has autoDefault off and Enter on a focused button presses that button (Windows habit);
// - the commit button is the dialog's default, so Enter in a field presses it, only while ready() holds —
//   by default once a field differs from what the form was filled with; an empty or untouched form is
//   never committed by a stray Enter;
// - with walking on, Enter in a field moves to the next field and only the last one presses the default;
// - Escape closes the dialog (QDialog's reject).
class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(const QString& objectName, const QString& title, QWidget* parent = nullptr);

    // The button habits for a dialog not built on this family (a tabbed tool): no button is pressed by an
    // Enter meant for a field, and Enter on a focused button presses that button.
    static void plainButtons(QWidget* window);

    // A field differs from the values the form was last filled with (see filled()).
    bool changed() const;
    // The button Enter presses, while it is the default (null when the dialog has none).
    QPushButton* commitButton() const { return commit_; }

protected:
    // A labelled row. The control is given its object name (tests and other code find it by that name);
    // an input control is watched for changes. A QLabel is display only.
    template <class W>
    W* addField(const QString& label, W* w, const QString& name)
    {
        addFieldWidget(label, w, name);
        return w;
    }
    // A row under the fields spanning both columns (a choice of radio buttons, a note, a panel).
    void addRow(QWidget* w);
    void addRow(QLayout* l);
    // Watches an input control that is not a field row (a radio button inside a row) and names it.
    void watch(QWidget* w, const QString& name);
    // A button of the bottom row, left to right.
    QPushButton* addButton(const QString& text, const QString& name, std::function<void()> onClick);
    // A button that closes the dialog with Rejected.
    QPushButton* addCloseButton(const QString& text, const QString& name);
    // Something at the left end of the button row (a help link).
    void addButtonRowLead(QWidget* w);
    // The button Enter presses while ready().
    void setCommitButton(QPushButton* b);
    void setEnterWalks(bool on) { walks_ = on; }
    // Whether the form may be committed by Enter. Default: changed(); a window adds its required fields.
    virtual bool ready() const { return changed(); }
    // Takes the current values as the untouched state; call after filling the fields from stored data.
    void filled();
    // Re-evaluates ready(); runs on every change of a watched control.
    void refreshCommit();

    QFormLayout* formLayout() const { return form_; }

    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void addFieldWidget(const QString& label, QWidget* w, const QString& name);
    QList<QVariant> values() const;
    int fieldOf(const QObject* o) const;
    void hookEnter();

    QVBoxLayout* root_ = nullptr;
    QFormLayout* form_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QList<QWidget*> watched_;   // in Enter order
    QList<QVariant> filled_;
    QPushButton* commit_ = nullptr;
    bool walks_ = false;
};

}  // namespace oa
