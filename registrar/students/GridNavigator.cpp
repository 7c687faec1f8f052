/*
 * Builds the row buttons that sit under a record grid and moves the grid's current index between
 * rows. Deleting and posting go to the onDelete and onPost callbacks the window sets, while cancel
 * drops the row's pending edits in the RecordModel directly. postOnEnter adds an event filter to a
 * grid, so a bare Enter key posts the current row.
 */
#include "registrar/students/GridNavigator.h"

#include "registrar/students/RecordModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

namespace oa {

namespace {
// Eats Return and Enter key presses and calls the post function; every other event goes on to the
// view as usual. Returning true keeps the view from also acting on that key.
class EnterPosts : public QObject {
public:
    EnterPosts(QObject* parent, std::function<void()> post) : QObject(parent), post_(std::move(post)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                post_();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> post_;
};
}  // namespace

void postOnEnter(QTableView* view, std::function<void()> post)
{
    // The filter is parented to the view, so it is deleted with it.
    view->installEventFilter(new EnterPosts(view, std::move(post)));
}

GridNavigator::GridNavigator(QTableView* view, RecordModel* model, QWidget* parent)
    : QWidget(parent), view_(view), model_(model)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    auto* first = add(QStringLiteral("|◀"), QStringLiteral("ButtonFirst"), QStringLiteral("第一条"));
    auto* prior = add(QStringLiteral("◀"), QStringLiteral("ButtonPrior"), QStringLiteral("上一条"));
    auto* next = add(QStringLiteral("▶"), QStringLiteral("ButtonNext"), QStringLiteral("下一条"));
    auto* last = add(QStringLiteral("▶|"), QStringLiteral("ButtonLast"), QStringLiteral("最后一条"));
    auto* remove = add(QStringLiteral("删除"), QStringLiteral("ButtonDelete"), QStringLiteral("删除当前记录"));
    auto* post = add(QStringLiteral("保存"), QStringLiteral("ButtonPost"), QStringLiteral("保存修改"));
    auto* cancel = add(QStringLiteral("取消"), QStringLiteral("ButtonCancel"), QStringLiteral("取消修改"));
    h->addStretch(1);
    connect(first, &QPushButton::clicked, this, [this] { go(0); });
    connect(prior, &QPushButton::clicked, this, [this] { go(current() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { go(current() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { go(model_->rowCount() - 1); });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (current() >= 0 && onDelete) onDelete(current());
    });
    connect(post, &QPushButton::clicked, this, [this] {
        if (current() >= 0 && onPost) onPost(current());
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (current() >= 0) model_->discard(current());
    });
}

QPushButton* GridNavigator::add(const QString& text, const QString& name, const QString& tip)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setToolTip(tip);
    // Not auto-default, so a focused navigator button is not made the default button that Enter
    // presses.
    b->setAutoDefault(false);
    layout()->addWidget(b);
    return b;
}

int GridNavigator::current() const
{
    const int r = view_->currentIndex().row();
    // With no current index the first row stands in, so the buttons act on row 0. The result is -1
    // only when the model has no rows.
    return r >= 0 ? r : (model_->isEmpty() ? -1 : 0);
}

void GridNavigator::go(int row)
{
    if (model_->isEmpty()) return;
    // Clamped, so prior on row 0 and next on the last row stay put. The column is kept, or column
    // 0 is used when none is current.
    row = std::clamp(row, 0, model_->rowCount() - 1);
    const int col = std::max(0, view_->currentIndex().column());
    view_->setCurrentIndex(model_->index(row, col));
}

}  // namespace oa
