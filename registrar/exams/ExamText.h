#pragma once
#include <QString>
#include <QStringEncoder>

namespace oa {

// The school's server stores varchar text in the GBK code page, where a width counts bytes: a Chinese
// character takes two. Checks measure text the way that server would, which also fits every other engine.
inline int gbkBytes(const QString& text)
{
    QStringEncoder gbk("GB18030");
    if (!gbk.isValid()) return int(text.toUtf8().size());
    return int(QByteArray(gbk.encode(text)).size());
}

}  // namespace oa
