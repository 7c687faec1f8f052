/*
 * Shows an About dialog whose company label is refreshed from the banner row each time it is
 * shown, falling back to a fixed name when there is no banner or it cannot be read.
 */
#include "registrar/system/TFormAbout.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/system/SystemSettings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace oa {

TFormAbout::TFormAbout(Session& s, QWidget* parent) : QDialog(parent), s_(s)
{
    setWindowTitle(QStringLiteral("关于学校OA系统"));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("学校办公系统(OA)数据录入工具"), this);
    title->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    v->addWidget(title);
    v->addWidget(new QLabel(QStringLiteral("系统版本：V5"), this));
    LabelCompany = new QLabel(this);
    LabelCompany->setObjectName(QStringLiteral("LabelCompany"));
    LabelCompany->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The company name is shown as text, whatever it holds.
    LabelCompany->setTextFormat(Qt::PlainText);
    v->addWidget(LabelCompany);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addWidget(buttons);
    resize(420, 200);
}

QString TFormAbout::defaultCompany() { return QStringLiteral("学校OA系统开发组"); }

void TFormAbout::showEvent(QShowEvent* e)
{
    // The base handler runs first, then the label is refreshed, so reopening the dialog picks up a
    // changed banner.
    QDialog::showEvent(e);
    FormShow();
}

void TFormAbout::FormShow()
{
    bool has = false;
    QString name;
    try {
        // SystemSettings needs a Prompter, but reading the banner asks nothing, so a throwaway one
        // is passed.
        ScriptedPrompter unused;
        name = SystemSettings(s_, unused).bannerName(&has);
    } catch (const DbError&) {
        has = false;   // no banner table yet: the default text
    }
    // A banner row whose name is empty shows an empty label, not the default name.
    LabelCompany->setText(has ? name : defaultCompany());
}

}  // namespace oa
