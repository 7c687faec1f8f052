/*
 * Backs the student profile window: it lists one class, finds the class a teacher heads, saves the
 * edited cells of one student and exports the columns on show. save passes each changed cell
 * through StudentFields::typedValue, titled from profileColumns, and then writes every accepted
 * value in a single update of the students row before reading that row back. exportShown asks for
 * a file and hands the rows to writeShown, which is static and uses neither the session nor the
 * prompter. All messages go through Prompter and all statements through Session.
 */
#include "registrar/students/StudentProfile.h"

#include "common/accounts/Accounts.h"
#include "common/sheets/Sheet.h"
#include "common/sheets/SheetWriter.h"

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }
FieldColumn fc(const char* field, const char* title = nullptr)
{
    const QString f = QString::fromUtf8(field);
    return {f, title ? QString::fromUtf8(title) : f};
}
}  // namespace

// Unlike StudentFields::listColumns, this list also carries studentType and 外地生类别.
const QList<FieldColumn>& StudentProfile::profileColumns()
{
    static const QList<FieldColumn> c = {
        fc("grade", "级别"), fc("class", "班别"), fc("tongyibianhao", "学籍号"), fc("Number", "学号"), fc("Uname", "姓名"),
        fc("sex", "性别"), fc("jifen", "是否记分"), fc("kaohao", "考号"), fc("shishihao", "试室号"), fc("zuoweihao", "座位号"),
        fc("身份证号码"), fc("入学年份"), fc("jiazhangxingming", "家长姓名"), fc("和家长关系"), fc("家长工作单位"),
        fc("jiatingdizhi", "家庭地址"), fc("birthday", "出生年月"), fc("hujiszd", "户籍所在地"), fc("hujitype", "户籍类型"),
        fc("hujixingzhi", "户籍性质"), fc("是否离校"), fc("biandongleixing", "变动类型"), fc("biandongdate", "变动时间"),
        fc("biandongyuanyin", "变动原因"), fc("xsquxiang", "学生去向"), fc("xslaiyuan", "学生来源"), fc("OldSchool", "毕业学校"),
        fc("minzu", "民族"), fc("zhengzhi", "政治面貌"), fc("jiudufangshi", "就读方式"), fc("jiankang", "健康"),
        fc("studentType", "学生类型"), fc("hukou", "户口"), fc("mailNo", "邮编"), fc("phoneNo", "电话"), fc("是否华侨"),
        fc("techang", "特长"), fc("memo", "备注"), fc("专业代码"), fc("专业名称"), fc("password", "学生密码"), fc("权限", "学生权限"),
        fc("外地生类别"), fc("外地生性质"), fc("小组号"), fc("宿舍号"), fc("留守儿童"), fc("单亲家庭"), fc("是否孤儿"),
        fc("特困生补助"), fc("生活补助"),
    };
    return c;
}

const QStringList& StudentProfile::switchTitles()
{
    // Entries are column titles, not field names; each is a title in profileColumns, e.g. 学生权限
    // titles the field 权限.
    static const QStringList t = [] {
        QStringList l;
        for (const char* s : {"性别", "座位号", "是否记分", "考号", "试室号", "身份证号码", "入学年份", "家长姓名", "和家长关系",
                              "家长工作单位", "家庭地址", "出生年月", "户籍所在地", "户籍类型", "户籍性质", "学生来源", "毕业学校",
                              "政治面貌", "就读方式", "健康", "学生类型", "户口", "邮编", "电话", "是否华侨", "特长", "备注",
                              "专业代码", "专业名称", "学生密码", "学生权限", "外地生性质", "小组号", "留守儿童", "单亲家庭",
                              "是否孤儿", "特困生补助", "生活补助"})
            l << QString::fromUtf8(s);
        return l;
    }();
    return t;
}

std::optional<QList<QSqlRecord>> StudentProfile::listClass(const QString& years, const QString& grade, const QString& cls)
{
    // An empty class gives nothing, so "no class chosen" is told apart from a class with no
    // students. grade and class go to like as given, with no % added.
    if (cls.isEmpty()) return std::nullopt;
    return s_.rows(QStringLiteral("   SELECT * FROM students  where   Years=:years and grade like :grade and class like :class        order by grade,class,number    "),
                   {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls}});
}

std::optional<ClassChoice> StudentProfile::headTeacherClass(const QString& years, const QString& tname)
{
    // If the teacher heads more than one class in the year, the first row returned is taken.
    const auto rows = s_.rows(QStringLiteral("select *  from  keren where Years=:Years   and teacher=:teacher  and subject=:subject   "),
                              {{QStringLiteral("Years"), years}, {QStringLiteral("teacher"), tname}, {QStringLiteral("subject"), q("班主任")}});
    if (rows.isEmpty()) return std::nullopt;
    const QSqlRecord& r = rows.first();
    return ClassChoice{r.value(QStringLiteral("Years")).toString(), r.value(QStringLiteral("grade")).toString(),
                       r.value(QStringLiteral("class")).toString()};
}

bool StudentProfile::mayChooseClass(const QString& tname)
{
    // The answer is Accounts::HasPermission for the 学籍管理 permission.
    return Accounts::HasPermission(s_, tname, q("学籍管理"));
}

std::optional<QSqlRecord> StudentProfile::save(const QSqlRecord& stored, const QHash<QString, QString>& changes)
{
    QStringList sets;
    Params p;
    int k = 0;
    // k numbers the placeholders v0, v1, ... so that they never clash with :id.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it, ++k) {
        QString title = it.key();
        // The last matching column wins; a field with no match is titled by its own name.
        for (const FieldColumn& c : profileColumns())
            if (c.field.compare(it.key(), Qt::CaseInsensitive) == 0) title = c.title;
        const StudentFields::Typed t = StudentFields::typedValue(it.key(), title, it.value());
        // The first refused value stops the save before anything is written.
        if (!t.error.isEmpty()) {
            p_.error(t.error);
            return std::nullopt;
        }
        const QString name = QStringLiteral("v%1").arg(k);
        sets << it.key() + QStringLiteral("=:") + name;
        p.append({name, t.value});
    }
    const QVariant id = stored.value(QStringLiteral("id"));
    // With no changes no update runs, and the row is simply read back.
    if (!sets.isEmpty()) {
        p.append({QStringLiteral("id"), id});
        s_.exec(QStringLiteral("update students set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id=:id"), p);
    }
    const auto rows = s_.rows(QStringLiteral("SELECT * FROM students where   id=:id"), {{QStringLiteral("id"), id}});
    // An empty record means the row no longer exists, which differs from nullopt (a refused
    // value).
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

void StudentProfile::writeShown(const QList<QSqlRecord>& rows, const QList<FieldColumn>& shown, const QString& path,
                                const QString& sheetName)
{
    SheetWriter w;
    w.setSheetName(sheetName);
    // Row 0 holds the titles and students start at row 1, in the order given.
    for (int c = 0; c < shown.size(); ++c) w.setCell(0, c, shown[c].title);
    int r = 1;
    for (const QSqlRecord& rec : rows) {
        for (int c = 0; c < shown.size(); ++c)
            w.setCell(r, c, StudentFields::displayText(shown[c].field, rec.value(shown[c].field)));
        ++r;
    }
    // Failures to write surface as SheetError, which exportShown catches.
    w.save(path);
}

bool StudentProfile::exportShown(const QList<QSqlRecord>& rows, const QList<FieldColumn>& shown, const QString& grade,
                                 const QString& cls)
{
    if (rows.isEmpty()) {
        p_.message(q("学生资料"), q("请先查询学生记录！"), Prompter::Icon::Information);
        return false;
    }
    // The suggested file name joins grade, class and 名单; e.g. grade "7" and class "2" give "72名单".
    const QString chosen = p_.saveFile(q("导出EXCEL"), q("Excel 文件 (*.xlsx)"), grade + cls + q("名单"));
    if (chosen.isEmpty()) return false;
    try {
        // withXlsxSuffix fixes the extension of the chosen path; the sheet is named grade + class
        // + 学生名单.
        writeShown(rows, shown, SheetWriter::withXlsxSuffix(chosen), grade + cls + q("学生名单"));
    } catch (const SheetError& e) {
        p_.error(e.message());
        return false;
    }
    p_.show(q("数据已经成功保存"));
    return true;
}

}  // namespace oa
