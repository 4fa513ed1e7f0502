// The look at a database's schema for SQL the program did not write: the schema's rows and the
// engine's own account of each table's columns and each index's parts, no row of any table.
#include "SchemaLook.h"
#include "../errors.h"
#include "../system.h"

#include <QByteArray>
#include <QRegularExpression>
#include <sqlite3.h>

#include <cctype>

namespace vnt::db {

namespace {

bool english() { return sys::languageCode() == 1; }

QString named(const char *german, const char *englishText, const QString &name)
{
    return QString::fromUtf8(english() ? englishText : german).arg(name.left(60));
}

QString text(sqlite3_stmt *st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
}

// A statement of the look, with its text bound to the given values; rows run through `row`.
// False where the engine cannot run it (a schema it cannot read).
// A statement that leaves no read behind however it is left: one left unfinished would keep the
// file locked for good, once its connection is closed.
struct Statement {
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

template <class Row>
bool eachRow(sqlite3 *db, const char *sql, std::initializer_list<QByteArray> values, Row &&row)
{
    Statement s;
    if (sqlite3_prepare_v2(db, sql, -1, &s.st, nullptr) != SQLITE_OK)
        return false;
    int i = 0;
    for (const QByteArray &v : values)
        sqlite3_bind_text(s.st, ++i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
        row(s.st);
    return rc == SQLITE_DONE;
}

// The words of an SQL text in upper case, as the engine reads them: what stands in a string, in
// a quoted name or in a comment is no word.
QList<QByteArray> wordsOf(const QByteArray &sql)
{
    QList<QByteArray> words;
    const auto wordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (c & 0x80);
    };
    for (qsizetype i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            for (++i; i < sql.size(); ++i)
                if (sql[i] == close && !(close != ']' && i + 1 < sql.size() && sql[i + 1] == close && ++i))
                    break;
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = sql.indexOf('\n', i);
            i = i < 0 ? sql.size() : i + 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            i = sql.indexOf("*/", i + 2);
            i = i < 0 ? sql.size() : i + 2;
        } else if (wordChar(c)) {
            const qsizetype from = i;
            while (i < sql.size() && wordChar(sql[i]))
                ++i;
            words << sql.mid(from, i - from).toUpper();
        } else {
            ++i;
        }
    }
    return words;
}

// Whether the engine's text of a column's default is a value as written rather than an
// expression it works out: a number, a text, a blob, NULL, TRUE, FALSE, the current time or
// date, or a bare word (which the engine takes as a text).
bool literalDefault(const QString &value)
{
    static const QRegularExpression literal(
        QStringLiteral("^(?:[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?|[+-]?0[xX][0-9a-fA-F]+|'(?:[^']|'')*'"
                       "|[xX]'[0-9a-fA-F]*'|\"(?:[^\"]|\"\")*\"|[A-Za-z_][A-Za-z0-9_$]*)$"));
    return value.isEmpty() || literal.match(value.trimmed()).hasMatch();
}

void lookAtTable(sqlite3 *db, const QString &table, const QByteArray &sql, ForeignSql &out)
{
    const QList<QByteArray> words = wordsOf(sql);
    if (words.size() > 1 && words[1] == "VIRTUAL") {
        // Its columns would come from the module's own code: nothing of it is asked.
        out.refused << named("virtuelle Tabelle %1", "virtual table %1", table);
        return;
    }
    if (words.contains("CHECK"))
        out.switchedOff << named("Prüfbedingung in %1", "check constraint in %1", table);
    eachRow(db, "SELECT name, hidden, dflt_value FROM pragma_table_xinfo(?1)", {table.toUtf8()}, [&](sqlite3_stmt *st) {
        const QString column = table + QLatin1Char('.') + text(st, 0);
        const int hidden = sqlite3_column_int(st, 1);
        if (hidden == 2 || hidden == 3)
            out.refused << named("berechnete Spalte %1", "generated column %1", column);
        else if (!literalDefault(text(st, 2)))
            out.refused << named("Vorgabeausdruck der Spalte %1", "default expression of column %1", column);
    });
}

void lookAtIndex(sqlite3 *db, const QString &index, const QString &table, ForeignSql &out)
{
    bool expression = false, partial = false;
    eachRow(db, "SELECT 1 FROM pragma_index_xinfo(?1) WHERE cid = -2", {index.toUtf8()},
            [&](sqlite3_stmt *) { expression = true; });
    eachRow(db, "SELECT partial FROM pragma_index_list(?1) WHERE name = ?2", {table.toUtf8(), index.toUtf8()},
            [&](sqlite3_stmt *st) { partial = sqlite3_column_int(st, 0) != 0; });
    if (expression)
        out.refused << named("Index %1 mit Ausdruck", "index %1 on an expression", index);
    if (partial)
        out.refused << named("Index %1 mit Bedingung", "partial index %1", index);
}

}   // namespace

ForeignSql foreignSqlOf(sqlite3 *db)
{
    ForeignSql out;
    struct Entry {
        QByteArray type, sql;
        QString name, table;
    };
    QList<Entry> entries;
    const bool read =
        eachRow(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid", {},
                [&](sqlite3_stmt *st) {
                    entries.append({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                                    QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))), text(st, 1),
                                    text(st, 2)});
                });
    if (!read)
        return {};
    for (const Entry &e : entries) {
        if (e.type == "trigger")
            out.switchedOff << named("Trigger %1", "Trigger %1", e.name);
        else if (e.type == "view")
            out.switchedOff << named("Sicht %1", "view %1", e.name);
        else if (e.type == "table")
            lookAtTable(db, e.name, e.sql, out);
        else if (e.type == "index")
            lookAtIndex(db, e.name, e.table, out);
    }
    return out;
}

QString firstFew(const QStringList &names)
{
    constexpr int kNamed = 5;
    QString what = names.mid(0, kNamed).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        what += english() ? QStringLiteral(" and %1 more").arg(names.size() - kNamed)
                          : QStringLiteral(" und %1 weitere").arg(names.size() - kNamed);
    return what;
}

void refuseForeignSql(sqlite3 *db, const QString &path)
{
    const ForeignSql found = foreignSqlOf(db);
    if (found.refused.isEmpty())
        return;
    raise(err::ForeignContents,
          english()
              ? QStringLiteral("The database %1 holds SQL the program did not write (%2). It would run whenever the "
                               "program read or wrote the database, so the program does not use it: nothing was "
                               "read from it or written into it. Have the database looked at and the SQL "
                               "removed, since someone else put it there.")
                    .arg(path, firstFew(found.refused))
              : QStringLiteral("Die Datenbank %1 enthält SQL, das nicht vom Programm stammt (%2). Es liefe bei "
                               "jedem Lesen und Schreiben der Datenbank mit, deshalb verwendet das Programm sie "
                               "nicht: es wurde nichts daraus gelesen und nichts hineingeschrieben. Lassen Sie die "
                               "Datenbank prüfen und das SQL entfernen, denn jemand anderes hat es dort "
                               "hineingeschrieben.")
                    .arg(path, firstFew(found.refused)));
}

}   // namespace vnt::db
