// Values between the engine and Variants: a column's declared type, a value read as that type,
// a Variant bound to a statement, and a Variant converted to what a column stores.
#pragma once

#include "../Variant.h"
#include "SnapshotStore.h"

#include <QString>
#include <sqlite3.h>

#include <cstdint>

namespace vnt::db {

VarType typeFromDeclared(const char *decl);
QString columnText(sqlite3_stmt *s, int i);
Variant readValue(sqlite3_stmt *s, int i, VarType type);

// A value of a snapshot's row: a number kept as the type its Variant has, a text as UTF-8
// bytes in the snapshot's text store. The Variant is made only when the value is read, so
// that a snapshot of many rows makes no text object for every cell it holds.
struct Cell {
    VarType type = VarType::Null;
    uint32_t length = 0;   // of a text, in bytes
    union {
        double real;
        int64_t whole;     // a whole number, a truth value, or where a text begins in the store
    };
    Cell() : whole(0) {}
};
// The value as readValue reads it, its text appended to `texts`.
Cell readCell(sqlite3_stmt *s, int i, VarType type, TextStore &texts);
Cell cellOf(const Variant &v, TextStore &texts);
Variant valueOf(const Cell &c, const TextStore &texts);
void bindValue(sqlite3 *db, sqlite3_stmt *s, int pos, const Variant &v);
Variant convertTo(const Variant &v, VarType type);

} // namespace vnt::db
