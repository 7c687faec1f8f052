/*
 * Holds the fixed column lists of the students table and the rules that turn text typed into a
 * cell into what its column stores. typedValue sends number and zuoweihao through integer parsing,
 * birthday through date parsing, and every other field through a byte-length check in which width
 * gives the limit and storedLength the count. displayText goes the other way, turning stored
 * values into the text grids and sheets show. The lists and the width table are built once, on
 * first call, and handed out by reference.
 */
#include "registrar/students/StudentFields.h"

#include "common/db/Session.h"
#include "registrar/imports/framework/ImportText.h"

#include <QHash>

namespace oa::StudentFields {

namespace {
// With no title the field name doubles as the title, as for the columns named in Chinese such as
// 身份证号码.
FieldColumn fc(const char* field, const char* title = nullptr)
{
    const QString f = QString::fromUtf8(field);
    return {f, title ? QString::fromUtf8(title) : f};
}
}  // namespace

const QList<FieldColumn>& listColumns()
{
    static const QList<FieldColumn> c = {
        fc("grade", "级别"), fc("class", "班别"), fc("tongyibianhao", "学籍号"), fc("Number", "学号"), fc("Uname", "姓名"),
        fc("sex", "性别"), fc("jifen", "是否记分"), fc("kaohao", "考号"), fc("shishihao", "试室号"), fc("zuoweihao", "座位号"),
        fc("身份证号码"), fc("入学年份"), fc("jiazhangxingming", "家长姓名"), fc("和家长关系"), fc("家长工作单位"),
        fc("jiatingdizhi", "家庭地址"), fc("birthday", "出生年月"), fc("hujiszd", "户籍所在地"), fc("hujitype", "户籍类型"),
        fc("hujixingzhi", "户籍性质"), fc("是否离校"), fc("biandongleixing", "变动类型"), fc("biandongdate", "变动时间"),
        fc("biandongyuanyin", "变动原因"), fc("xsquxiang", "学生去向"), fc("xslaiyuan", "学生来源"), fc("OldSchool", "毕业学校"),
        fc("minzu", "民族"), fc("zhengzhi", "政治面貌"), fc("jiudufangshi", "就读方式"), fc("jiankang", "健康"), fc("hukou", "户口"),
        fc("mailNo", "邮编"), fc("phoneNo", "电话"), fc("是否华侨"), fc("techang", "特长"), fc("memo", "备注"), fc("专业代码"),
        fc("专业名称"), fc("password", "学生密码"), fc("权限", "学生权限"), fc("外地生性质"), fc("小组号"), fc("留守儿童"),
        fc("单亲家庭"), fc("是否孤儿"), fc("特困生补助"), fc("生活补助"), fc("宿舍楼名称"), fc("宿舍号"), fc("床位号"),
    };
    return c;
}

const QList<FieldColumn>& exportColumns()
{
    // Exports and grids share fields but not always titles: birthday is headed 出生日期 here and 出生年月
    // in listColumns.
    static const QList<FieldColumn> c = {
        fc("入学年份", "入学年份"), fc("tongyibianhao", "学籍号"), fc("grade", "级别"), fc("class", "班别"), fc("Number", "学号"),
        fc("Uname", "姓名"), fc("sex", "性别"), fc("jifen", "是否计分"), fc("kaohao", "考号"), fc("shishihao", "试室号"),
        fc("zuoweihao", "座位号"), fc("身份证号码", "身份证号码"), fc("xslaiyuan", "学生来源"), fc("jiazhangxingming", "家长姓名"),
        fc("和家长关系", "和家长关系"), fc("家长工作单位", "家长工作单位"), fc("jiatingdizhi", "家庭地址"), fc("birthday", "出生日期"),
        fc("hujiszd", "户籍所在地"), fc("hujitype", "户籍类型"), fc("hujixingzhi", "户籍性质"), fc("OldSchool", "入学前学校"),
        fc("minzu", "民族"), fc("zhengzhi", "政治面貌"), fc("jiudufangshi", "是否住校"), fc("jiankang", "健康"), fc("hukou", "户口"),
        fc("mailNo", "邮编"), fc("phoneNo", "电话"), fc("techang", "特长"), fc("是否华侨", "是否华侨"), fc("memo", "备注"),
        fc("xsquxiang", "学生去向"), fc("专业代码", "专业代码"), fc("专业名称", "专业名称"), fc("外地生性质", "外地生性质"),
        fc("小组号", "小组号"), fc("宿舍号", "宿舍号"), fc("留守儿童", "留守儿童"), fc("单亲家庭", "单亲家庭"), fc("是否孤儿", "是否孤儿"),
        fc("特困生补助", "特困生补助"), fc("生活补助", "生活补助"),
    };
    return c;
}

const QStringList& promotionProfileFields()
{
    // The keys (tongyibianhao, Years, grade, class, Number, Uname, jifen, sex, birthday) are left
    // out because promotionInsert lists them itself, with the target year and grade bound in place
    // of the stored ones.
    static const QStringList f = {
        QStringLiteral("jiazhangxingming"), QStringLiteral("jiatingdizhi"), QStringLiteral("hujiszd"), QStringLiteral("hujitype"),
        QStringLiteral("hujixingzhi"), QStringLiteral("xslaiyuan"), QStringLiteral("xsquxiang"), QStringLiteral("OldSchool"),
        QStringLiteral("minzu"), QStringLiteral("zhengzhi"), QStringLiteral("jiudufangshi"), QStringLiteral("jiankang"),
        QStringLiteral("hukou"), QStringLiteral("mailNo"), QStringLiteral("phoneNo"), QStringLiteral("techang"), QStringLiteral("memo"),
        QStringLiteral("password"), QStringLiteral("权限"), QStringLiteral("入学年份"), QStringLiteral("身份证号码"),
        QStringLiteral("加入政治面貌日期"), QStringLiteral("是否华侨"), QStringLiteral("和家长关系"), QStringLiteral("家长工作单位"),
        QStringLiteral("专业代码"), QStringLiteral("专业名称"), QStringLiteral("小组号"), QStringLiteral("宿舍号"),
        QStringLiteral("外地生类别"), QStringLiteral("外地生性质"), QStringLiteral("留守儿童"), QStringLiteral("单亲家庭"),
        QStringLiteral("是否孤儿"), QStringLiteral("特困生补助"), QStringLiteral("生活补助"), QStringLiteral("宿舍楼名称"),
        QStringLiteral("床位号"),
    };
    return f;
}

int width(const QString& field)
{
    // Keys are lower case because lookups lower-case the field, so "Uname" finds 15. "phoneNo" is
    // not listed and gets the default of 50.
    static const QHash<QString, int> w = [] {
        QHash<QString, int> h;
        for (const char* f : {"grade", "class", "shishihao"}) h.insert(QString::fromUtf8(f), 25);
        h.insert(QStringLiteral("uname"), 15);
        for (const char* f : {"jiatingdizhi", "hujiszd", "hukou", "家长工作单位", "upname"}) h.insert(QString::fromUtf8(f), 150);
        for (const char* f : {"mailno", "techang", "memo"}) h.insert(QString::fromUtf8(f), 100);
        h.insert(QStringLiteral("床位号"), 10);
        // Width 0 turns the length check off; number, zuoweihao and birthday are parsed in
        // typedValue before width is consulted.
        for (const char* f : {"id", "number", "zuoweihao", "birthday", "studenttype"}) h.insert(QString::fromUtf8(f), 0);
        return h;
    }();
    return w.value(field.toLower(), 50);
}

int storedLength(const QString& text)
{
    int n = 0;
    // Example: "张三a" counts 2 + 2 + 1 = 5, so a uname of width 15 takes seven Chinese characters
    // and one ASCII character.
    for (const QChar c : text) n += c.unicode() < 128 ? 1 : 2;
    return n;
}

Typed typedValue(const QString& field, const QString& title, const QString& text)
{
    // The field is lower-cased so that "Number" and "number" both take the integer path.
    const QString f = field.toLower();
    if (f == QLatin1String("number") || f == QLatin1String("zuoweihao")) {
        // An empty integer cell becomes a null int, so the column gets NULL rather than 0.
        if (text.trimmed().isEmpty()) return {QVariant(QMetaType::fromType<int>()), {}};
        if (const auto v = ImportText::toInteger(text)) return {*v, {}};
        return {{}, QStringLiteral("【%1】%2 不是整数").arg(title, text.trimmed())};
    }
    if (f == QLatin1String("birthday")) {
        if (text.trimmed().isEmpty()) return {QVariant(QMetaType::fromType<QDateTime>()), {}};
        // A parsed date is stored as the start of that day.
        if (const auto d = ImportText::toShortDate(text)) return {d->startOfDay(), {}};
        return {{}, QStringLiteral("【%1】%2 不是日期（例如 2013-5-12）").arg(title, text.trimmed())};
    }
    const int w = width(field);
    // Example: a class value of 13 Chinese characters is 26 bytes, over the 25 allowed, and the
    // message names 25.
    if (w > 0 && storedLength(text) > w)
        return {{}, QStringLiteral("【%1】%2 太长：最多 %3 个字节（一个汉字占两个）").arg(title, text).arg(w)};
    // A null QString is swapped for emptyText so the column receives empty text; an empty but
    // non-null string passes unchanged.
    return {text.isNull() ? emptyText() : text, {}};
}

QString displayText(const QString& field, const QVariant& v)
{
    if (v.isNull()) return {};
    // Valid dates lose their time part and use the short format. Anything toDateTime cannot read
    // is shown as its raw string.
    if (field.compare(QLatin1String("birthday"), Qt::CaseInsensitive) == 0) {
        const QDateTime d = toDateTime(v);
        return d.isValid() ? d.date().toString(ImportText::shortDateFormat()) : v.toString();
    }
    return fieldText(v);
}

QString emptyText() { return ImportText::nonNull(QString()); }

QString dbMessage(const QString& message)
{
    // A message of only spaces counts as none.
    return message.trimmed().isEmpty() ? QStringLiteral("与数据库的连接断开了，这次操作没有完成。") : message;
}

}  // namespace oa::StudentFields
