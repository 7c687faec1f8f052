// The table layouts a school database has once created (base tables, the V3 and V5 scripts, and both module
// scripts), held against the column lists the web site and the programs rely on: names, types and widths, on
// every engine. A line starting with "~" lists only some of the table's columns; any other line lists all of them.
// A type "any" is not checked: such a column is only known to hold text.
#include "TestDb.h"

#include "UpgradeEngine.h"
#include "common/schema/TableLayout.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

using namespace oa;

namespace {

// One table per line, written "table: `column` type; `column` type". Each line is read by
// parseLayout once its '~' is removed. Empty lines, including the ones at the start and end of the
// raw literal, are skipped by the split. Table names are matched to the database without regard to
// case, and column names are compared lower-cased, so the capitals here need not match what the
// scripts wrote.
const char* const kColumnLists = R"(
~bumenfilevalue: `FileContentType` varchar(100)
~changguifile: `fileContentType` varchar(100)
DeYuFenZu: `Zid` int NOT NULL; `学期` varchar(50) NOT NULL; `年级` varchar(50) NOT NULL; `班别` varchar(50) NOT NULL; `小组号` varchar(50) NOT NULL; `日期` datetime; `项目` varchar(100); `分数` float; `登记人` varchar(100); `上传日期` datetime; `上传IP` varchar(50); `批次` int NOT NULL
DeYuFenZuGeRen: `id` int identity(1,1) NOT NULL; `Zid` int NOT NULL; `批次` int NOT NULL; `学籍号` varchar(50) NOT NULL
duanxinCount: `id` int identity(1,1) NOT NULL; `发送人` varchar(50); `数量` varchar(50); `类型` varchar(50); `发送时间` datetime; `发送IP` varchar(20)
~emailfile: `fileContentType` varchar(100)
~emailsee: `标星` varchar(5); `标星时间` datetime; `短信提醒` varchar(20)
Employee: `Id` int identity(1,1) NOT NULL; `编号` varchar(50); `姓名` varchar(50); `性别` varchar(50); `出生日期` varchar(50); `身份证号码` varchar(50); `籍贯` varchar(50); `学历` varchar(50); `学位` varchar(50); `民族` varchar(50); `所教学科` varchar(50); `职务` varchar(50); `职称` varchar(50); `评定时间` varchar(50); `聘任时间` varchar(50); `婚姻状态` varchar(50); `户口所在地` varchar(50); `加入本单位时间` varchar(50); `毕业院校` varchar(50); `专业` varchar(50); `政治面貌` varchar(50); `加入时间` varchar(50); `参加工作时间` varchar(50); `转正时间` varchar(50); `联系电话` varchar(50); `手机` varchar(50); `电子邮件` varchar(50); `邮编` varchar(50); `详细地址` varchar(200); `岗位级别` varchar(50); `薪级` varchar(50); `聘任岗位` varchar(50); `聘任薪级` varchar(50); `相片` image; `是否离职` varchar(50); `离职类型` varchar(50); `离职时间` varchar(50); `心理健康证书` varchar(50); `心理健康证书时间` varchar(50); `教师资格证书类别` varchar(50); `教师资格证书时间` varchar(50); `普通话等级` varchar(50); `计算机等级` varchar(50); `住房情况` varchar(50); `教师资格证书编号` varchar(50)
~gonggao: `上交资料` varchar(6)
~gonggaoFile: `fileContentType` varchar(100)
~gonggaosee: `标星` varchar(5); `标星时间` datetime; `短信提醒` varchar(20)
gonggaoSeeFile: `id` int identity(1,1) NOT NULL; `sID` int; `FileName` varchar(250); `FileContentType` varchar(100); `FileValue` image; `FileLength` float; `Filedate` datetime
GongWen: `id` int NOT NULL; `编号` varchar(50); `发布人` varchar(200); `发布日期` datetime; `标题` varchar(200); `内容` text; `来文单位` varchar(50); `来文编号` varchar(50); `来文日期` datetime; `是否签署` varchar(10); `签署领导` varchar(50); `签署内容` text; `签署日期` datetime; `是否转发` varchar(10); `公文归档类别` varchar(50); `upName` varchar(50); `upDatetime` datetime; `IP` varchar(50)
GongWenFile: `id` int identity(1,1) NOT NULL; `fID` int; `FileName` varchar(150); `FileContentType` varchar(100); `FileValue` image; `FileLength` float
GongWenSee: `sid` int identity(1,1) NOT NULL; `fid` int; `上一级` varchar(50); `处理人` varchar(50); `处理结果` text; `处理日期` datetime; `处理IP` varchar(20)
~gongzi: `id` int identity(1,1) NOT NULL; `datetime` datetime; `Tname` varchar(50); `xiangmu` varchar(150); `gongzi` float; `label` any
GongZuoRiZhi: `id` int identity(1,1) NOT NULL; `RiZhitype` varchar(50); `title` varchar(250); `Content` text; `Tname` varchar(50); `hits` int; `updatetime` datetime; `upIp` varchar(50)
GongZuoRiZhiDetail: `id` int identity(1,1) NOT NULL; `fid` int; `TName` varchar(50); `content` text; `updatetime` datetime; `upIp` varchar(50)
GongZuoRiZhiSee: `id` int identity(1,1) NOT NULL; `fid` int; `Tname` varchar(50); `Havesee` varchar(50); `seedatetime` datetime
kaoqin3: `id` int identity(1,1) NOT NULL; `类型` varchar(50); `姓名` varchar(50); `天数` float; `日期` datetime; `说明` varchar(200); `操作人` varchar(50); `操作IP` varchar(50); `操作时间` datetime
KaoQinQingJia: `id` int identity(1,1) NOT NULL; `类型` varchar(250); `申请人` varchar(50); `开始日期` datetime; `开始时间` varchar(50); `结束日期` datetime; `结束时间` varchar(50); `请假天数` float; `说明` text; `申请时间` datetime; `申请电脑` varchar(100); `审批状态` varchar(250); `审批人` varchar(250); `审批日期` datetime; `审批电脑` varchar(100); `课程安排` varchar(200); `审批意见` varchar(250); `教导处审批人` varchar(50); `教导处审批状态` varchar(50); `教导处审批时间` datetime; `教导处审批意见` varchar(200); `校长审批人` varchar(50); `校长审批状态` varchar(50); `校长审批时间` datetime; `校长审批意见` varchar(200); `审批结果` varchar(50)
KaoShi: `KaoShiID` int; `考试名称` varchar(50); `级别` varchar(50); `班别` varchar(50); `科目` varchar(50); `题库` varchar(50); `考试状态` varchar(50); `开始时间` datetime; `结束时间` datetime; `考试时长` int; `出卷时间` datetime; `出卷人` varchar(50)
KaoShiList: `ID` int identity(1,1) NOT NULL; `SID` varchar(50); `KaoShiID` varchar(50); `登陆IP` varchar(50); `登陆时间` datetime; `交卷时间` datetime
KaoShiMingXi: `Eid` int identity(1,1) NOT NULL; `KaoShiID` nvarchar(250); `Eorder` int; `SID` varchar(50); `QID` int; `学生答案` varchar(250); `得分` float
KaoShiShiJuan: `QID` int identity(1,1) NOT NULL; `试卷名称` varchar(100); `年级` varchar(100); `科目` varchar(100); `章次` varchar(100); `节次` varchar(100); `题目` varchar(250); `A选项` varchar(250); `B选项` varchar(250); `C选项` varchar(250); `D选项` varchar(250); `题型` varchar(250); `答案` varchar(250); `分数` float; `有图` varchar(20); `图片` image; `日期` datetime; `教师` varchar(20)
kechengbiao: `id` int identity(1,1) NOT NULL; `学期` varchar(50); `年级` varchar(50); `班别` varchar(50); `星期` varchar(50); `节次` varchar(50); `自录科目` varchar(50); `导入科目` varchar(50); `教师` varchar(50); `upName` varchar(150); `UpDatetime` datetime; `upIp` varchar(150)
kechengYiDong: `id` int identity(1,1) NOT NULL; `学期` varchar(50); `年级` varchar(50); `班别` varchar(50); `日期` datetime; `节次` varchar(50); `原科目` varchar(50); `原教师` varchar(50); `现科目` varchar(50); `现教师` varchar(50); `备注` varchar(150); `upName` varchar(150); `UpDatetime` datetime; `upIp` varchar(150)
keren: `id` int identity(1,1) NOT NULL; `years` varchar(50); `grade` varchar(20); `teacher` varchar(20); `class` varchar(20); `subject` varchar(50)
~logindata: `userno` any; `userName` any; `loginIP` any; `loginDatetime` datetime; `loginType` varchar(50); `loginResult` varchar(50)
LoginDataStudent: `id` int identity(1,1) NOT NULL; `统一编号` varchar(50); `姓名` varchar(50); `动作` varchar(50); `loginIP` varchar(50); `loginTime` varchar(50)
OALumoShow: `id` int identity(1,1) NOT NULL; `Tname` varchar(50)
SchoolWeb: `ID` int identity(1,1) NOT NULL; `类别` varchar(80); `二级类别` varchar(80); `发布者` varchar(50); `发布日期` datetime; `标题` varchar(220); `关键词` varchar(220); `内容` text; `点击数` int; `上传时间` datetime; `上传人` varchar(50); `上传机` varchar(50); `OnTop` varchar(10)
SchoolWebFile: `id` int identity(1,1) NOT NULL; `fID` int; `文件名` varchar(250); `文件类型` varchar(100); `文件内容` image; `文件长度` float
SchoolWebPic: `id` int identity(1,1) NOT NULL; `fID` int; `图片说明` varchar(250); `文件名` varchar(250); `文件类型` varchar(50); `文件内容` image; `文件长度` int
~seemessage: `短信提醒` varchar(20)
ShenQing: `id` int; `类型` varchar(100); `申请人` varchar(50); `标题` varchar(200); `申请日期` datetime; `申请内容` text; `申请IP` varchar(100)
ShenQingChe: `id` int; `标题` varchar(200); `组织部门` varchar(100); `外出地点` varchar(50); `出车时间` varchar(50); `返程时间` varchar(50); `外出事由` varchar(50); `参加人员` varchar(50); `用车人电话` varchar(50); `申请人` varchar(50); `申请日期` datetime; `申请IP` varchar(100)
ShenQingChuLi: `id` int identity(1,1) NOT NULL; `fid` int; `审批人` varchar(50); `审批内容` text; `审批日期` datetime; `审批完成` varchar(10); `审批IP` varchar(20)
ShenQingFile: `id` int identity(1,1) NOT NULL; `fID` int; `文件名` varchar(250); `文件类型` varchar(100); `文件内容` image; `文件长度` float
ShiChangbooking: `id` int identity(1,1) NOT NULL; `室场名称` varchar(50); `预定日期` datetime; `节次` varchar(50); `预定人` varchar(50); `预定年级` varchar(50); `预定科目` varchar(50); `预定说明` varchar(250); `操作时间` datetime; `处理情况` varchar(50); `处理人` varchar(50); `处理时间` varchar(50); `操作电脑` varchar(50)
stuBaoMing: `id` int identity(1,1) NOT NULL; `学校` varchar(50); `班别` varchar(50); `姓名` varchar(50); `性别` varchar(50); `出生日期` datetime; `照片` image; `身份证号码` varchar(50); `学籍号` varchar(50); `特长` varchar(50); `户籍地址` varchar(100); `现住地址` varchar(100); `学习情况` varchar(1000); `获奖情况` varchar(1000); `监护人姓名1` varchar(50); `监护人关系1` varchar(50); `监护人单位1` varchar(100); `监护人电话1` varchar(50); `监护人姓名2` varchar(50); `监护人关系2` varchar(50); `监护人单位2` varchar(100); `监护人电话2` varchar(50); `密码` varchar(50); `学校意见` varchar(500); `填报日期` varchar(50); `填报IP` varchar(50)
studentBBS: `bid` int identity(1,1) NOT NULL; `SendTo` varchar(50); `Content` text; `tongyibianhao` varchar(50); `grade` varchar(50); `class` varchar(50); `StudentName` varchar(50); `Studentdatetime` datetime; `StudentIp` varchar(50); `answer` text; `Teacher` varchar(50); `Teacherdatetime` datetime; `TeacherIp` varchar(50)
students: `id` int identity(1,1) NOT NULL; `Years` varchar(50); `grade` varchar(25); `class` varchar(25); `tongyibianhao` varchar(50); `Number` int; `Uname` varchar(15); `sex` varchar(50); `jifen` varchar(50); `kaohao` varchar(50); `shishihao` varchar(25); `zuoweihao` int; `jiazhangxingming` varchar(50); `jiatingdizhi` varchar(150); `birthday` datetime; `hujiszd` varchar(150); `hujitype` varchar(50); `hujixingzhi` varchar(50); `xslaiyuan` varchar(50); `xsquxiang` varchar(50); `OldSchool` varchar(50); `minzu` varchar(50); `zhengzhi` varchar(50); `jiudufangshi` varchar(50); `jiankang` varchar(50); `studentType` text; `hukou` varchar(150); `mailNo` varchar(100); `phoneNo` varchar(50); `techang` varchar(100); `memo` varchar(100); `upName` varchar(150); `biandongleixing` varchar(50); `biandongdate` varchar(50); `biandongyuanyin` varchar(50); `password` varchar(50); `权限` varchar(50); `是否离校` varchar(50); `入学年份` varchar(50); `身份证号码` varchar(50); `加入政治面貌日期` varchar(50); `是否华侨` varchar(50); `和家长关系` varchar(50); `家长工作单位` varchar(150); `专业代码` varchar(50); `专业名称` varchar(50); `小组号` varchar(50); `宿舍号` varchar(50); `外地生类别` varchar(50); `外地生性质` varchar(50); `留守儿童` varchar(50); `单亲家庭` varchar(50); `是否孤儿` varchar(50); `特困生补助` varchar(50); `生活补助` varchar(50); `宿舍楼名称` varchar(50); `床位号` varchar(10)
stuFuDao: `id` int identity(1,1) NOT NULL; `tongyibianhao` varchar(50); `years` varchar(50); `grade` varchar(50); `class` varchar(50); `number` int; `Uname` varchar(50); `科任` varchar(50); `辅导纪录` varchar(600); `日期` datetime; `教师` varchar(20)
stuHuoJiang: `id` int identity(1,1) NOT NULL; `tongyibianhao` varchar(50); `years` varchar(50); `grade` varchar(50); `class` varchar(50); `number` int; `Uname` varchar(50); `获奖时间` datetime; `获奖名称` varchar(200); `获奖等级` varchar(50); `颁奖部门` varchar(50); `备注` varchar(200); `填表人` varchar(20)
stuKaoHao: `id` int identity(1,1) NOT NULL; `SID` int; `学期` varchar(50); `级别` varchar(50); `班别` varchar(50); `学籍号` varchar(50); `学号` int; `姓名` varchar(50); `性别` varchar(50); `是否记分` varchar(50); `考试名称` varchar(50); `分数` float; `考号` varchar(50); `试室号` varchar(50); `座位号` int; `随机试室号` int; `随机座位号` int
stuPingYu: `id` int identity(1,1) NOT NULL; `tongyibianhao` varchar(50); `years` varchar(50); `grade` varchar(50); `class` varchar(50); `number` int; `Uname` varchar(50); `科任` varchar(50); `评语` varchar(600); `日期` datetime; `教师` varchar(20)
stuQuXian: `id` int identity(1,1) NOT NULL; `years` varchar(50); `TestName` varchar(50); `grade` varchar(50); `subject` varchar(50); `quxian` float
stuscore: `id` int identity(1,1) NOT NULL; `tongyibianhao` varchar(50); `Years` varchar(50); `grade` varchar(50); `class` varchar(50); `Number` int; `Uname` varchar(50); `jifen` varchar(50); `sex` varchar(50); `TestName` varchar(50); `subject` varchar(50); `score` float; `iorder` int; `upname` varchar(150); `upIp` varchar(150)
stuscoreJilu: `Cdatetime` datetime; `years` varchar(50); `testname` varchar(50); `teacher` varchar(50); `Student` varchar(50); `Subject` varchar(50); `OldMark` float; `NewMark` float; `computer` varchar(50); `oldcomputer` varchar(50)
stuXuanKe: `id` int identity(1,1) NOT NULL; `years` varchar(50); `KeCheng` varchar(50); `tongyibianhao` varchar(50); `grade` varchar(50); `class` varchar(50); `number` int; `Uname` varchar(50); `xuefen` float; `score` float; `upName` varchar(150); `upIp` varchar(150); `sex` varchar(10)
~subjectFile: `fileContentType` varchar(100)
SuShe: `id` int identity(1,1) NOT NULL; `序号` int; `宿舍楼名称` varchar(50) NOT NULL; `宿舍号` varchar(50); `性别` varchar(50); `可住人数` int
~teacherpowder: `powdergroup` any; `powderdetail` any
~Teachers: `Tno` any; `tname` any; `TPassWord` any; `powdergroup` any; `show` bit; `imgdir` any; `家庭电话` varchar(100); `手机` varchar(100); `短号` varchar(100); `电子邮箱` varchar(100)
teacherZhiXiao: `id` int identity(1,1) NOT NULL; `学期` varchar(50); `姓名` varchar(50)
teacherZhiXiaodetail: `id` int identity(1,1) NOT NULL; `学期` varchar(50); `职效工资类型` varchar(50); `姓名` varchar(50); `分数` float; `日期` datetime; `说明` varchar(200); `操作人` varchar(50); `操作IP` varchar(50); `操作时间` datetime
tongxinFile: `id` int identity(1,1) NOT NULL; `Fid` int; `FileValue` image; `Filepic` image
tongxinMeg: `Mid` int NOT NULL; `发送人` varchar(50); `发送人删` int NOT NULL; `接收人` varchar(50); `接收人读` int NOT NULL; `接收人删` int NOT NULL; `日期` datetime; `时间` datetime; `内容` text
tongxinMegNew: `id` int identity(1,1) NOT NULL; `Mid` int NOT NULL; `Tid` int NOT NULL; `发送人` varchar(50); `接收人` varchar(50)
tongxinV5: `id` int NOT NULL; `Tname` varchar(50) NOT NULL; `状态` varchar(50); `登陆时间` datetime; `登陆IP` varchar(50); `端口` int; `字体Name` varchar(50); `字体CharSet` int; `字体Color` int; `字体Size` int; `字体Style` int; `图标` image
TuShu: `id` int identity(1,1) NOT NULL; `图书ID` int; `图书条码` varchar(50) NOT NULL; `上架日期` datetime; `图书状态` varchar(50); `图书备注` varchar(100)
TuShuChuBanShe: `id` int identity(1,1) NOT NULL; `编码` varchar(50); `出版社名称` varchar(50) NOT NULL; `出版地` varchar(50)
TuShuDuZhe: `id` int identity(1,1) NOT NULL; `读者角色` varchar(50); `办证学期` varchar(50); `级别` varchar(50); `班别` varchar(50); `学籍号` varchar(50); `学号` int; `姓名` varchar(50) NOT NULL; `性别` varchar(10); `照片` image; `读者编号` varchar(50); `读者状态` varchar(50); `办证日期` datetime
TuShuDuZheZu: `id` int identity(1,1) NOT NULL; `序号` int; `读者角色` varchar(50) NOT NULL; `可借书数` int; `借阅天数` int; `有效期限` int
TuShuJieHuan: `id` int identity(1,1) NOT NULL; `图书ID` int; `图书条码` varchar(50) NOT NULL; `学籍号` varchar(50); `读者编号` varchar(50); `读者角色` varchar(50); `姓名` varchar(50) NOT NULL; `性别` varchar(10); `借书日期` datetime; `到期日期` datetime; `还书日期` datetime; `借还状态` varchar(50); `丢失日期` datetime; `赔偿金额` float; `书名` varchar(100); `主编作者` varchar(50); `出版社` varchar(50); `索取号` varchar(50); `价格` float; `借书管理员` varchar(50); `还书管理员` varchar(50); `备注` varchar(100)
TuShuMing: `图书ID` int NOT NULL; `ISBN号` varchar(50) NOT NULL; `书名` varchar(100); `副书名` varchar(100); `分册号` varchar(50); `丛书名` varchar(100); `主编作者` varchar(50); `出版社` varchar(50); `出版地` varchar(50); `出版日期` varchar(50); `版次` varchar(50); `价格` float; `分类号` varchar(50); `分类名` varchar(100); `复本数` int; `索取号` varchar(50); `开本` varchar(50); `版面` varchar(50); `页码` varchar(50); `备注` varchar(100); `编目日期` datetime; `编目人` varchar(50)
TuShuType: `id` int identity(1,1) NOT NULL; `分类号` varchar(50) NOT NULL; `分类名` varchar(100)
varLong: `id` int identity(1,1) NOT NULL; `name` varchar(100); `vid` int; `vname1` varchar(100); `vname2` varchar(100); `vname3` varchar(100); `vname4` varchar(100); `vname5` varchar(100); `vname6` varchar(100); `vname7` varchar(100); `vname8` varchar(100); `shuoming` varchar(200)
~varset: `name` any; `vid` int; `vname` any; `vname1` varchar(200); `vname2` varchar(200); `shuoming` any
~wendangFile: `fileContentType` varchar(100)
xiangmuList: `id` int identity(1,1) NOT NULL; `序号` int; `项目名称` varchar(50) NOT NULL; `一级项目` varchar(50); `二级项目` varchar(100); `三级项目` varchar(100); `分值` float
~yinshuaFile: `fileContentType` varchar(100)
~zuoyebuzhiFile: `fileContentType` varchar(100)
)";

// One column as the catalogue reports it, reduced to a type family. This lets engine-specific type
// names be compared with the layout's type.
struct Found {
    QString kind;      // int, float, datetime, text, blob, varchar
    // On the information_schema path this is taken from character_maximum_length. For
    // non-character columns that value is null and reads as 0.
    int width = 0;     // varchar only
    bool notNull = false;
};

// The family a layout type belongs to, as both engines store it.
QString kindOf(const QString& layoutType, int* width)
{
    // After lower-casing, the type must be one word, optionally followed by one number in
    // parentheses. For example, "VARCHAR(50)" gives base "varchar" and width 50. Text that does
    // not fit this pattern, such as a type containing spaces, matches nothing, so it gives an
    // empty kind and width 0. That is why catalogue strips spaces or takes the first word before
    // calling here.
    static const QRegularExpression re(QStringLiteral(R"(^([a-z]+)(?:\((\d+)\))?$)"));
    const auto m = re.match(layoutType.toLower());
    const QString b = m.captured(1);
    *width = m.captured(2).toInt();
    if (b == QLatin1String("int") || b == QLatin1String("bit") || b == QLatin1String("smallint") || b == QLatin1String("bigint") || b == QLatin1String("tinyint") || b == QLatin1String("integer")) return QStringLiteral("int");
    if (b == QLatin1String("float") || b == QLatin1String("real") || b == QLatin1String("money") || b == QLatin1String("double")) return QStringLiteral("float");
    // startsWith lets a timestamp type join the datetime family. This is the type the test in the
    // other file creates on engines other than SQLite.
    if (b == QLatin1String("datetime") || b == QLatin1String("smalldatetime") || b.startsWith(QLatin1String("timestamp"))) return QStringLiteral("datetime");
    if (b == QLatin1String("text") || b == QLatin1String("ntext")) return QStringLiteral("text");
    if (b == QLatin1String("image") || b == QLatin1String("blob") || b == QLatin1String("bytea") || b == QLatin1String("varbinary")) return QStringLiteral("blob");
    // Checked after the other families, this catches varchar, nvarchar, char and "character". For
    // example, "nvarchar(250)" becomes varchar with width 250.
    if (b.contains(QLatin1String("char"))) return QStringLiteral("varchar");
    // Any other base word is returned unchanged. A layout type and a catalogue type outside the
    // listed families therefore match only when their words are identical.
    return b;
}

// What the database says about a table's columns, by lower-case name.
QHash<QString, Found> catalogue(Session& s, const QString& table)
{
    QHash<QString, Found> out;
    if (s.engine() == Engine::SQLite) {
        const QString name = s.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=lower(:t)"),
                                      {{QStringLiteral("t"), table}}).toString();
        for (const QSqlRecord& r : s.rows(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(:t)"),
                                          {{QStringLiteral("t"), name}})) {
            Found f;
            // The declared type is kept as written in the CREATE statement. Spaces are removed so
            // that a form like "varchar (50)" still fits kindOf's one-word pattern.
            f.kind = kindOf(r.value(1).toString().remove(QLatin1Char(' ')), &f.width);
            f.notNull = r.value(2).toInt() != 0;
            out.insert(r.value(0).toString().toLower(), f);
        }
        return out;
    }
    // On other engines, columns come from information_schema for the current schema only, with the
    // table name compared lower-cased. This makes an unquoted name folded by the server still
    // match the layout's spelling.
    for (const QSqlRecord& r : s.rows(QStringLiteral("SELECT column_name, data_type, character_maximum_length, is_nullable "
                                                     "FROM information_schema.columns WHERE table_schema=current_schema() "
                                                     "AND lower(table_name)=lower(:t)"),
                                      {{QStringLiteral("t"), table}})) {
        Found f;
        const QString type = r.value(1).toString();
        // The multi-word names that information_schema reports are mapped here directly, because
        // they would not fit kindOf's pattern. Any other type passes only its first word to
        // kindOf: for example, "timestamp without time zone" becomes "timestamp", which maps to
        // datetime.
        f.kind = type == QLatin1String("character varying") || type == QLatin1String("character") ? QStringLiteral("varchar")
                 : type == QLatin1String("double precision")                          ? QStringLiteral("float")
                 : type == QLatin1String("bytea")                                     ? QStringLiteral("blob")
                                                                        : kindOf(type.section(QLatin1Char(' '), 0, 0), &f.width);
        // This replaces any width kindOf derived from the type text with the server's own length
        // figure.
        f.width = r.value(2).toInt();
        // is_nullable holds "YES" or "NO". Only "NO" counts as NOT NULL.
        f.notNull = r.value(3).toString() == u"NO";
        out.insert(r.value(0).toString().toLower(), f);
    }
    return out;
}

// Carries no members of its own; each test takes its engine from GetParam().
class SchemaLayoutTest : public oa::test::EngineTest {};

}  // namespace

// Needs no database. Every line must parse without an error, and the Layouts registry must know a
// layout by that table name. The ASSERT stops at the first line that does not parse, because later
// lines would not be meaningful.
TEST(SchemaLayoutLists, EveryListedTableIsOneTheProgramsCreate)
{
    for (const QString& line : QString::fromUtf8(kColumnLists).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString error;
        const TableLayout want = parseLayout(QString(line).remove(QLatin1Char('~')), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_FALSE(Layouts::instance().find(want.name).isEmpty()) << want.name.toStdString();
    }
}

TEST_P(SchemaLayoutTest, EveryTableHasTheColumnsItsLayoutGives)
{
    // The two module scripts are run through one engine, in this order, on top of the database
    // SchoolDatabase builds. This makes their tables exist before the lists are checked.
    oa::test::SchoolDatabase db(GetParam());
    Session& s = db.session();
    UpgradeEngine engine(s);
    engine.run(UpgradeScript::load(QStringLiteral("library")));
    engine.run(UpgradeScript::load(QStringLiteral("newstudent")));
    int checked = 0;
    for (const QString& line : QString::fromUtf8(kColumnLists).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A leading '~' marks a partial list. Only lines without it get the check, after the
        // column loop, that the database has no unlisted column.
        const bool some = line.startsWith(QLatin1Char('~'));
        const TableLayout want = parseLayout(QString(line).remove(QLatin1Char('~')));
        SCOPED_TRACE(want.name.toStdString());
        const QHash<QString, Found> have = catalogue(s, want.name);
        // An ASSERT ends the whole test at the first missing table, so tables listed after it go
        // unchecked in that run.
        ASSERT_FALSE(have.isEmpty()) << "no such table";
        QSet<QString> listed;
        for (const Column& c : want.columns) {
            SCOPED_TRACE(c.name.toStdString());
            // Listed names are gathered lower-cased, because the catalogue hash is keyed the same
            // way. The reverse check at the end depends on this.
            listed.insert(c.name.toLower());
            const auto it = have.constFind(c.name.toLower());
            // A missing column is reported and skipped, so it adds nothing to the count.
            if (it == have.cend()) {
                ADD_FAILURE() << "missing column";
                continue;
            }
            // Every column found is counted, including those of type "any", before any type check
            // runs.
            ++checked;
            if (c.type == QLatin1String("any")) continue;
            int width = 0;
            const QString kind = kindOf(c.type, &width);
            // Compared as std::string so that a failure prints both kinds.
            EXPECT_EQ(it->kind.toStdString(), kind.toStdString());
            // Width is compared only for varchar layouts that give a length. Nullability is
            // checked one way only: a NOT NULL in the layout must appear in the catalogue, while a
            // NOT NULL column the layout leaves unmarked is accepted.
            if (kind == QLatin1String("varchar") && width > 0) EXPECT_EQ(it->width, width);
            if (c.notNull) EXPECT_TRUE(it->notNull) << "NOT NULL";
        }
        // For a full list, every column the database reports must be one the layout named.
        if (!some)
            for (auto it = have.cbegin(); it != have.cend(); ++it)
                EXPECT_TRUE(listed.contains(it.key())) << "a column the layout does not give: " << it.key().toStdString();
    }
    // A floor on columns actually found. It keeps the test from passing when lines parse into few
    // or no columns, since every per-column check would then be skipped.
    EXPECT_GT(checked, 600);
}

// A school whose V3 upgrade left the document file types at their old width (a file-type text longer than 50
// characters would not fit) has them widened by the next upgrade.
TEST_P(SchemaLayoutTest, ANarrowFileTypeColumnIsWidenedByTheNextUpgrade)
{
    oa::test::SchoolDatabase db(GetParam());
    Session& s = db.session();
    UpgradeEngine engine(s);
    // A two-line script, parsed from text, narrows both file-type columns to 50 before v5 runs.
    // Lower-case table names are used here, while the checks below use the mixed-case ones.
    engine.run(UpgradeScript::parse(QStringLiteral("narrow"),
                                    QStringLiteral("altercolumn wendangfile fileContentType varchar(50)\n"
                                                   "altercolumn yinshuafile fileContentType varchar(50)\n")));
    // textWidths is keyed by lower-case column name. This ASSERT proves the narrowing took effect,
    // so a width of 100 afterwards can only come from the v5 run.
    ASSERT_EQ(s.textWidths(QStringLiteral("wendangFile")).value(QStringLiteral("filecontenttype")), 50);
    engine.run(UpgradeScript::load(QStringLiteral("v5")));
    EXPECT_EQ(s.textWidths(QStringLiteral("wendangFile")).value(QStringLiteral("filecontenttype")), 100);
    EXPECT_EQ(s.textWidths(QStringLiteral("yinshuaFile")).value(QStringLiteral("filecontenttype")), 100);
    // The widened column keeps its rows and takes a long file type.
    const QString longType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    // The row sets only fID and the file type, so the other columns of wendangFile must accept
    // being left unset.
    s.exec(QStringLiteral("insert into wendangFile(fID,fileContentType) values(1,:t)"), {{QStringLiteral("t"), longType}});
    EXPECT_EQ(s.scalar(QStringLiteral("select fileContentType from wendangFile where fID=1")).toString(), longType);
}

OA_INSTANTIATE_ENGINES(SchemaLayoutTest);
