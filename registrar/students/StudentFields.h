#pragma once
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace oa {

// One grid or sheet column over a students field.
struct FieldColumn {
    QString field;
    QString title;
};

namespace StudentFields {

// The student list's grid columns, in order.
const QList<FieldColumn>& listColumns();
// The student list's export: header and field, in order (43 columns).
const QList<FieldColumn>& exportColumns();
// The profile columns copied by the yearly promotion (all but the keys, exam numbers and change fields).
const QStringList& promotionProfileFields();

// Width of a students column in bytes of the school's code page (GBK); 0 when the column has no width
// (integers, dates, text). The database refuses longer values on SQL Server, so every save checks first.
int width(const QString& field);
// Length of text as the school database stores it: two bytes for every character beyond ASCII.
int storedLength(const QString& text);

// A value typed into a grid cell, turned into what the column stores, or a message saying why not.
struct Typed {
    QVariant value;
    QString error;       // empty when the value is good
};
// title names the column in the message ("学号", "姓名", ...).
Typed typedValue(const QString& field, const QString& title, const QString& text);

// Text of a stored value as grids and sheets show it (dates as yyyy-M-d, NULL as empty text).
QString displayText(const QString& field, const QVariant& v);

// Empty text that binds as '' rather than NULL.
QString emptyText();

// What to show for a database error: its message, or, when the driver gives none (a connection that went
// away), a sentence that says so.
QString dbMessage(const QString& message);

}  // namespace StudentFields
}  // namespace oa
