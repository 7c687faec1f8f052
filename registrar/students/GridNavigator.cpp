#include "registrar/students/GridNavigator.h"

#include "registrar/students/RecordModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

namespace oa {

namespace {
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
    view->installEventFilter(new EnterPosts(view, std::move(post)));
}

GridNavigator::GridNavigator(QTableView* view, RecordModel* model, QWidget* parent)
    : QWidget(parent), view_(view), model_(model)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    auto add = [&](const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        h->addWidget(b);
        return b;
    };
    ButtonFirst = add(QStringLiteral("|◀"), QStringLiteral("第一条"));
    ButtonPrior = add(QStringLiteral("◀"), QStringLiteral("上一条"));
    ButtonNext = add(QStringLiteral("▶"), QStringLiteral("下一条"));
    ButtonLast = add(QStringLiteral("▶|"), QStringLiteral("最后一条"));
    ButtonDelete = add(QStringLiteral("删除"), QStringLiteral("删除当前记录"));
    ButtonPost = add(QStringLiteral("保存"), QStringLiteral("保存修改"));
    ButtonCancel = add(QStringLiteral("取消"), QStringLiteral("取消修改"));
    h->addStretch(1);
    connect(ButtonFirst, &QPushButton::clicked, this, [this] { go(0); });
    connect(ButtonPrior, &QPushButton::clicked, this, [this] { go(current() - 1); });
    connect(ButtonNext, &QPushButton::clicked, this, [this] { go(current() + 1); });
    connect(ButtonLast, &QPushButton::clicked, this, [this] { go(model_->rowCount() - 1); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] {
        if (current() >= 0 && onDelete) onDelete(current());
    });
    connect(ButtonPost, &QPushButton::clicked, this, [this] {
        if (current() >= 0 && onPost) onPost(current());
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        if (current() >= 0) model_->discard(current());
    });
}

int GridNavigator::current() const
{
    const int r = view_->currentIndex().row();
    return r >= 0 ? r : (model_->isEmpty() ? -1 : 0);
}

void GridNavigator::go(int row)
{
    if (model_->isEmpty()) return;
    row = std::clamp(row, 0, model_->rowCount() - 1);
    const int col = std::max(0, view_->currentIndex().column());
    view_->setCurrentIndex(model_->index(row, col));
}

}  // namespace oa
