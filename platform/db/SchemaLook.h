// What of a database's schema another user wrote, read from the schema alone. The program's own
// schema (schema/) holds tables of plain columns with literal defaults and indexes on plain
// columns: everything beyond that came from someone else, into a file that lies in a folder other
// users write. Whatever of it holds SQL would run in this user's session as the program reads and
// writes the file: the engine's switches keep triggers, views and CHECK constraints from running
// (EngineSwitches.h); an index on an expression or with a condition, a generated column, a default
// that is an expression and a virtual table run whenever their table is written or read, and no
// switch keeps them from it, so a file that holds one is not used at all.
#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace vnt::db {

struct ForeignSql {
    QStringList switchedOff;   // kept from running by the engine's switches, named for the user
    QStringList refused;       // that nothing keeps from running: the file is not to be used
};

// What the schema of the database open on db holds that the program did not write, each named
// in the user's language ("Trigger T1", "Index IX mit Ausdruck", ...). Only the schema is read,
// never a row; a schema the engine cannot read gives nothing (the check of the file tells why).
ForeignSql foreignSqlOf(sqlite3 *db);

// The first few names joined, and how many more there are.
QString firstFew(const QStringList &names);

// Raises err::ForeignContents naming the file at path and what it holds, where the database open
// on db holds SQL that no switch keeps from running; returns otherwise. Nothing is read but the
// schema.
void refuseForeignSql(sqlite3 *db, const QString &path);

}   // namespace vnt::db
