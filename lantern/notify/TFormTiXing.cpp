#include "lantern/notify/TFormTiXing.h"

#include "lantern/base/Dragger.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace oa::lantern {

TFormTiXing::TFormTiXing(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormTiXing"));
    setWindowTitle(QStringLiteral("Lantern提醒"));
    setFixedSize(610, 403);
    // The school's colour 16116991 (a Windows colour value: blue F5, green EB, red FF).
    setStyleSheet(QStringLiteral(
        "#FormTiXing{background:#ffebf5;border:1px solid #b5651d;}"
        "#PanelTitle{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #d9482b,stop:1 #a82f1c);}"
        "#PanelTitle QLabel{color:white;font-size:15px;font-weight:bold;}"
        "#PanelTitle QToolButton{color:white;border:none;font-size:14px;}"
        "QLabel#LabelTitle{font-size:16px;font-weight:bold;}"
        "QPushButton#ButtonOK{background:#d9482b;color:white;border:none;padding:6px 26px;border-radius:3px;}"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);
    PanelTitle = new QWidget(this);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    PanelTitle->setFixedHeight(34);
    auto* tl = new QHBoxLayout(PanelTitle);
    tl->setContentsMargins(10, 0, 4, 0);
    tl->addWidget(new QLabel(QStringLiteral("Lantern提醒"), PanelTitle), 1);
    ImageClose = new QToolButton(PanelTitle);
    ImageClose->setObjectName(QStringLiteral("ImageClose"));
    ImageClose->setText(QStringLiteral("✕"));
    ImageClose->setToolTip(QStringLiteral("关闭"));
    tl->addWidget(ImageClose);
    new Dragger(PanelTitle, this);
    root->addWidget(PanelTitle);

    auto* body = new QGridLayout;
    body->setContentsMargins(30, 24, 30, 10);
    body->setVerticalSpacing(14);
    LabelTitle = new QLabel(this);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    LabelContent = new QLabel(this);
    LabelContent->setObjectName(QStringLiteral("LabelContent"));
    LabelContent->setWordWrap(true);
    LabelContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelTime = new QLabel(this);
    LabelTime->setObjectName(QStringLiteral("LabelTime"));
    body->addWidget(new QLabel(QStringLiteral("标题："), this), 0, 0, Qt::AlignTop);
    body->addWidget(LabelTitle, 0, 1);
    body->addWidget(new QLabel(QStringLiteral("内容:"), this), 1, 0, Qt::AlignTop);
    body->addWidget(LabelContent, 1, 1);
    body->addWidget(new QLabel(QStringLiteral("时间："), this), 2, 0, Qt::AlignTop);
    body->addWidget(LabelTime, 2, 1);
    body->setRowStretch(1, 1);
    body->setColumnStretch(1, 1);
    root->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 18);
    ButtonOK = new QPushButton(QStringLiteral("知道了"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addStretch();
    root->addLayout(buttons);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormTiXing::ButtonOKClick);
    connect(ImageClose, &QToolButton::clicked, this, &QWidget::close);

    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TFormTiXing::showEntry(const CalendarEntry& e)
{
    LabelTime->setText(e.beginTime);
    LabelTitle->setText(e.title);
    LabelContent->setText(e.content);
    show();
    raise();
    activateWindow();
}

}  // namespace oa::lantern
