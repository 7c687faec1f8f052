#include "registrar/scores/TFshow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace oa {

TFshow::TFshow() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                       Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TFshow"));
    setWindowTitle(QStringLiteral("当前显示"));
    setFixedSize(507, 147);
    // Typing goes on in the entry window while this shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("宋体"));
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(107);
    Panel1->setFont(f);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::WindowText, QColor(210, 45, 186));
    Panel1->setPalette(pal);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Panel1);
}

TFshow* TFshow::instance()
{
    // Made once and kept for the run; the program's end takes it down with the other top-level windows.
    static QPointer<TFshow> w;
    if (!w) w = new TFshow;
    return w;
}

void TFshow::showText(const QString& text)
{
    Panel1->setText(text);
    if (!isVisible()) {
        // Typing goes on in the entry window: it keeps the keyboard even where showing a window activates it.
        QPointer<QWidget> active = QApplication::activeWindow();
        show();
        if (active && active != this) active->activateWindow();
    }
    raise();
}

QString TFshow::text() const { return Panel1->text(); }

void TFshow::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    close();
}

void TFshow::closeEvent(QCloseEvent* e)
{
    Panel1->clear();
    e->accept();
}

}  // namespace oa
