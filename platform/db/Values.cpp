/*
 * Converts between the engine's stored values and the program's Variant. A column's declared type
 * maps to a VarType, and typeRead then picks the type each stored value is actually read as.
 * readValue and readCell both go through typeRead, so a value gets the same type whether it is
 * read as a Variant or as a Cell. A Cell keeps its text only as a position in the TextStore it was
 * added to, so that store must outlive the Cell. bindValue goes the other way, binding a Variant
 * as a statement parameter.
 */
#include "Values.h"
#include "DatabaseInternal.h"

namespace vnt::db {

// A null declaration, or a name matched by none of the lists, gives Empty, which leaves the type
// to the stored value.
VarType typeFromDeclared(const char *decl)
{
    if (!decl)
        return VarType::Empty;
    // Trimmed, upper-cased and cut at its first parenthesis: " varchar(50) " becomes "VARCHAR",
    // which contains CHAR and so maps to String.
    QString d = QString::fromLatin1(decl).trimmed().toUpper();
    const int paren = d.indexOf(QLatin1Char('('));
    if (paren >= 0)
        d = d.left(paren).trimmed();
    if (d == QLatin1String("SMALLINT") || d == QLatin1String("SHORT") || d == QLatin1String("INT2"))
        return VarType::Integer;
    if (d == QLatin1String("INTEGER") || d == QLatin1String("INT") || d == QLatin1String("LONG"))
        return VarType::Long;
    if (d == QLatin1String("FLOAT") || d == QLatin1String("REAL") || d == QLatin1String("SINGLE"))
        return VarType::Single;
    // startsWith lets "DOUBLE PRECISION" match as well as "DOUBLE".
    if (d.startsWith(QLatin1String("DOUBLE")) || d == QLatin1String("NUMERIC") || d == QLatin1String("DECIMAL"))
        return VarType::Double;
    if (d == QLatin1String("BOOLEAN") || d == QLatin1String("BOOL") || d == QLatin1String("BIT") || d == QLatin1String("YESNO"))
        return VarType::Boolean;
    if (d == QLatin1String("DATETIME") || d == QLatin1String("DATE") || d == QLatin1String("TIMESTAMP"))
        return VarType::Date;
    // Checked after the numeric names; any name containing CHAR or TEXT matches, such as NCHAR,
    // VARCHAR, CHARACTER or TINYTEXT.
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d == QLatin1String("MEMO") || d == QLatin1String("CLOB"))
        return VarType::String;
    return VarType::Empty;  // the value decides
}

QString columnText(sqlite3_stmt *s, int i)
{
    // The byte count is passed, so a text holding a zero byte is not cut short there.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

namespace {

// The type a stored value is read as: its column's declared type where the value fits it,
// else what the value is. A value that does not fit its column's declared type (written by
// another program) is passed on as what it is rather than lost.
VarType typeRead(sqlite3_stmt *s, int i, VarType declared)
{
    const int st = sqlite3_column_type(s, i);
    if (st == SQLITE_NULL)
        return VarType::Null;
    const bool number = st == SQLITE_INTEGER || st == SQLITE_FLOAT;
    // Compares the value read as a 64-bit integer. An integer of 40000 in a SMALLINT column fails
    // the INT16 range and falls through to the end, where it is read as Long.
    const auto within = [&](int64_t low, int64_t high) {
        const sqlite3_int64 v = sqlite3_column_int64(s, i);
        return v >= low && v <= high;
    };
    switch (declared) {
    case VarType::Integer:
        if (st == SQLITE_INTEGER && within(INT16_MIN, INT16_MAX))
            return VarType::Integer;
        break;
    case VarType::Long:
        if (st == SQLITE_INTEGER && within(INT32_MIN, INT32_MAX))
            return VarType::Long;
        break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Boolean:
    case VarType::Date:
        // These four take integers and floats alike: integer 45000 in a DATE column is read as a
        // Date.
        if (number)
            return declared;
        break;
    case VarType::String:
        // A String column reads stored numbers as their text. A blob falls through to the end,
        // where it is also read as String.
        if (st != SQLITE_BLOB)
            return VarType::String;
        break;
    default:
        break;
    }
    // A whole number as Long where it fits, else as Double.
    if (st == SQLITE_INTEGER)
        return within(INT32_MIN, INT32_MAX) ? VarType::Long : VarType::Double;
    return st == SQLITE_FLOAT ? VarType::Double : VarType::String;
}

} // namespace

Variant readValue(sqlite3_stmt *s, int i, VarType type)
{
    switch (typeRead(s, i, type)) {
    case VarType::Null: return Variant::null();
    // The narrowing casts keep the value whole, because typeRead returns Integer or Long only
    // after checking the range.
    case VarType::Integer: return Variant(int16_t(sqlite3_column_int64(s, i)));
    case VarType::Long: return Variant(int32_t(sqlite3_column_int64(s, i)));
    case VarType::Single: return Variant(float(sqlite3_column_double(s, i)));
    case VarType::Double: return Variant(sqlite3_column_double(s, i));
    // Read as a double, so any nonzero number is true, 0.5 included.
    case VarType::Boolean: return Variant(sqlite3_column_double(s, i) != 0.0);
    case VarType::Date: return Variant::date(sqlite3_column_double(s, i));
    default: return Variant(columnText(s, i));
    }
}

namespace {

Cell textCell(const char *bytes, size_t length, TextStore &texts)
{
    Cell c;
    c.type = VarType::String;
    // whole holds the text's position in the TextStore rather than a number, and length holds its
    // byte count in 32 bits.
    c.whole = int64_t(texts.add(bytes, length));
    c.length = uint32_t(length);
    return c;
}

} // namespace

Cell readCell(sqlite3_stmt *s, int i, VarType type, TextStore &texts)
{
    Cell c;
    c.type = typeRead(s, i, type);
    switch (c.type) {
    case VarType::Null: break;
    case VarType::Integer:
    case VarType::Long: c.whole = sqlite3_column_int64(s, i); break;
    // Rounded through float, so the Cell holds the same value readValue would return for a Single.
    case VarType::Single: c.real = double(float(sqlite3_column_double(s, i))); break;
    case VarType::Double:
    case VarType::Date: c.real = sqlite3_column_double(s, i); break;
    case VarType::Boolean: c.whole = sqlite3_column_double(s, i) != 0.0; break;
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
        // A null text pointer becomes "", so the TextStore never receives null. With a length of 0
        // nothing is copied.
        return textCell(text ? text : "", size_t(sqlite3_column_bytes(s, i)), texts);
    }
    }
    return c;
}

Cell cellOf(const Variant &v, TextStore &texts)
{
    Cell c;
    c.type = v.type();
    switch (c.type) {
    case VarType::Empty:
    case VarType::Null: break;
    case VarType::Boolean: c.whole = v.toBool(); break;
    case VarType::Integer:
    case VarType::Long: c.whole = v.toLong(); break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: c.real = v.toDouble(); break;
    case VarType::String: {
        const QByteArray utf8 = v.toString().toUtf8();
        return textCell(utf8.constData(), size_t(utf8.size()), texts);
    }
    }
    return c;
}

Variant valueOf(const Cell &c, const TextStore &texts)
{
    switch (c.type) {
    case VarType::Empty: return Variant();
    case VarType::Null: return Variant::null();
    case VarType::Boolean: return Variant(c.whole != 0);
    case VarType::Integer: return Variant(int16_t(c.whole));
    case VarType::Long: return Variant(int32_t(c.whole));
    case VarType::Single: return Variant(float(c.real));
    case VarType::Double: return Variant(c.real);
    case VarType::Date: return Variant::date(c.real);
    // The text is read back by its position and byte count; it must come from the same TextStore
    // that cellOf or readCell added it to.
    case VarType::String: return Variant(QString::fromUtf8(texts.at(uint64_t(c.whole)), qsizetype(c.length)));
    }
    return Variant();
}

void bindValue(sqlite3 *db, sqlite3_stmt *s, int pos, const Variant &v)
{
    int rc = SQLITE_OK;
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: rc = sqlite3_bind_null(s, pos); break;
    case VarType::Boolean: rc = sqlite3_bind_int(s, pos, v.toBool() ? 1 : 0); break;
    case VarType::Integer:
    case VarType::Long: rc = sqlite3_bind_int64(s, pos, v.toLong()); break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: rc = sqlite3_bind_double(s, pos, v.toDouble()); break;
    case VarType::String: {
        const QByteArray utf8 = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes the engine copy the bytes, which matters because utf8 is
        // destroyed when this block ends.
        rc = sqlite3_bind_text(s, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        raiseEngine(db, rc);
}

// The value as the column's declared type stores it; raises 13 or 6 where it cannot.
Variant convertTo(const Variant &v, VarType type)
{
    // Null and Empty both become Null whatever the target type. Any other type not listed returns
    // the value unchanged.
    if (v.isNull() || v.isEmpty())
        return Variant::null();
    switch (type) {
    case VarType::Integer: return Variant(v.toInt());
    case VarType::Long: return Variant(v.toLong());
    case VarType::Single: return Variant(v.toSingle());
    case VarType::Double: return Variant(v.toDouble());
    case VarType::Boolean: return Variant(v.toBool());
    case VarType::Date: return Variant::date(v.toDate());
    case VarType::String: return Variant(v.toString());
    default: return v;
    }
}

} // namespace vnt::db
