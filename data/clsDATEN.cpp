// The column accessor's state, its query builder, the write and read workers, and the
// index queries, record lists and deletion.
#include "clsDATEN.h"

#include "AccessorSteps.h"
#include "DataBoxes.h"
#include "WriteFailures.h"
#include "platform/Guard.h"
#include "platform/errors.h"
#include "platform/fso.h"
#include "platform/system.h"

namespace vnt {

// cnn_ is taken from the context once, here, and afterwards changes only through setEBOV and
// setEMDB.
clsDATEN::clsDATEN(const RunContext &ctx)
    : ctx_(ctx), cnn_(ctx.cnnX())
{
    // The query reads forward only, so ESPIDW gets the ID of whichever active row comes first in
    // the result.
    Guard g(QStringLiteral("VB-Error: "), QStringLiteral("Datenfehler"));
    db::Recordset rs;
    // Only the first active record counts: read forward, the others are never fetched.
    g.step([&] { rs.Open(QStringLiteral("SELECT [ID] FROM [E1] WHERE [AKT]=true"), cnn_, db::CursorType::ForwardOnly); });
    // With no active record ESPIDW is 0, and that 0 is what SPALTESCHREIBEN and DFTF then stamp
    // into the ESPID column of every row they write.
    g.step([&] { s_.ESPIDW = rs.isEOF() ? 0 : rs.Fields(QStringLiteral("ID")).toLong(); });
    // The close is given to always rather than step, so a failed open or read does not skip it.
    g.always([&] { rs.Close(); });
}

clsDATEN::~clsDATEN() = default;

// For example, BOV true in development mode still gives cnnX(), the same connection as BOV false.
void clsDATEN::setEBOV(bool BOV)
{
    // The development mode is looked up each time: it is a property of the program folder.
    cnn_ = (BOV && !ctx_.developmentMode()) ? ctx_.cnnX_V() : ctx_.cnnX();
}

// mdbName_ is set before any check, so EMDB returns this name even when the file was missing or
// did not open and cnn_ kept the old connection.
void clsDATEN::setEMDB(bool &BOMDB, const QString &name)
{
    mdbName_ = name;
    const QString path = ctx_.PROJEKTSPFAD() + QLatin1Char('/') + ctx_.PROJEKT() + QLatin1Char('/') + name
                       + QStringLiteral(".mdb");
    // BOMDB is cleared first, so the early return for a missing file reports false.
    BOMDB = false;
    if (!FileSystemObject().FileExists(path))
        return;
    // A fresh connection is built only for an existing file, so the current one is never replaced
    // by an unopened object.
    auto cnn = std::make_shared<db::Connection>();
    cnn->ConnectionString = db::connectionStringFor(path);
    cnn->ConnectionTimeout = 30;
    Guard g(QStringLiteral("VB-Error: "), QStringLiteral("Datenzugriff - Datenbank ") + name);
    bool opened = false;
    // opened becomes true only when Open returns normally; an error is handled by the guard and
    // leaves it false.
    g.step([&] { cnn->Open(); opened = true; });
    // A database that did not open is never taken: every later call would fail on it.
    if (opened) {
        cnn_ = cnn;
        BOMDB = true;
    }
}

// The argument is ignored; only the name last passed to setEMDB counts.
QString clsDATEN::EMDB(bool) const
{
    return mdbName_;
}

// The heap-owned form of the overload below, with the default cursor from the declaration.
std::unique_ptr<db::Recordset> clsDATEN::openSelection(const QString &SPV, const KeyPairs &keys, db::CursorType cursor)
{
    auto rs = std::make_unique<db::Recordset>();
    openSelection(*rs, SPV, keys, cursor);
    return rs;
}

// The query text comes from shapes_, which the setters of the table, id and key-column names
// clear; the setters of ESPIDW and the key values do not clear it. params are built from the same
// state and keys as the text.
void clsDATEN::openSelection(db::Recordset &rs, const QString &SPV, const KeyPairs &keys, db::CursorType cursor)
{
    QVarLengthArray<Variant, 8> params;
    selectionParams(s_, keys, params);
    rs.Open(shapes_.text(s_, SPV, keys), std::span<const Variant>(params.constData(), size_t(params.size())), cnn_,
            cursor);
}

// Nothing here guards or catches, so every open error reaches the caller.
std::unique_ptr<db::Recordset> clsDATEN::DT(const QString &SPV, VNT_KEYS)
{
    return openSelection(SPV, VNT_PACK_KEYS);
}

// Pairs values with the selected rows in order: the first rows are overwritten, rows are appended
// once the selection runs out, and the rows left over are deleted. Example: 3 selected rows and 2
// values overwrite rows 1 and 2 and delete row 3; 5 values overwrite 3 rows and add 2.
bool clsDATEN::SPALTESCHREIBEN(const QString &SPV, const std::vector<Variant> &values, const KeyPairs &keys)
{
    // Cleared so that a failure read by writeOne or writeMany belongs to this call only.
    writeFailure_.reset();
    // Without an element the loop would write nothing and then delete the whole selection.
    if (values.empty())
        return false;
    try {
        auto rs = openSelection(SPV, keys);
        for (size_t i = 0; i < values.size(); ++i) {
            // Once EOF is reached, every further value appends a new row; MoveFirst is needed only
            // for the first existing row.
            if (rs->isEOF())
                rs->AddNew();
            else if (i == 0)
                rs->MoveFirst();
            const Variant &v = values[i];
            // Empty and an empty string are both stored as Null.
            const bool blank = v.isEmpty() || (v.type() == VarType::String && v.toString().isEmpty());
            rs->setField(0, blank ? Variant::null() : v);
            // A table without a record-id column has none to write.
            if (!s_.ESPID.isEmpty())
                rs->setField(s_.ESPID, Variant(s_.ESPIDW));
            // The restricting keys are written into every row so that appended rows match the same
            // selection on the next read.
            for (const KeyPair &k : keys)
                if (k.restricts())
                    rs->setField(k.name, k.value);
            // A key column is written only when both its name and its value are set; DFTF writes a
            // named column even with an empty value.
            for (const auto &[column, text] : {std::pair(&s_.ESPK1, &s_.ESPK1W), std::pair(&s_.ESPK2, &s_.ESPK2W),
                                               std::pair(&s_.ESPK3, &s_.ESPK3W)})
                if (!column->isEmpty() && !text->isEmpty())
                    rs->setField(*column, Variant(*text));
            rs->Update();
            // An appended row leaves the cursor at EOF, so the next value appends again.
            if (!rs->isEOF())
                rs->MoveNext();
            sys::DoEventsThrottled();
        }
        // The rows the values did not reach; none are left when the values outnumber the rows.
        while (!rs->isEOF()) {
            rs->Delete();
            rs->MoveNext();
        }
        rs->Close();
        return true;
    } catch (const VbError &e) {
        writeFailure_ = e.failure;
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// Fills elements from successive rows and stops at the last row; a Null row or a missing row
// leaves its element as passed. Example: 3 elements and rows (7, Null) give element 0 = 7, while
// elements 1 and 2 are unchanged.
bool clsDATEN::SPALTELESEN(const QString &SPV, std::vector<Variant> &values, const KeyPairs &keys)
{
    writeFailure_.reset();
    try {
        // Read once from the first row on: nothing of the selection needs to be kept.
        db::Recordset rs;
        openSelection(rs, SPV, keys, db::CursorType::ForwardOnly);
        if (!rs.isEOF()) {
            for (size_t i = 0; i < values.size(); ++i) {
                const Variant v = rs.Fields(0);
                if (!v.isNull())
                    values[i] = v;
                rs.MoveNext();
                if (rs.isEOF())
                    break;
            }
        }
        rs.Close();
        return true;
    } catch (const VbError &e) {
        writeFailure_ = e.failure;
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

// The connection path, the query text and each parameter's text, joined by newlines; with no
// connection the path part is empty.
QString clsDATEN::selectionKey(const QString &SPV, const KeyPairs &keys)
{
    QVarLengthArray<Variant, 8> params;
    selectionParams(s_, keys, params);
    QString key = (cnn_ ? cnn_->path() : QString()) + QLatin1Char('\n') + shapes_.text(s_, SPV, keys);
    for (const Variant &p : params)
        key += QLatin1Char('\n') + p.text();
    return key;
}

// A successful write forgets any kept value for the same selection, so later reads return the
// stored one again.
bool clsDATEN::writeOne(const QString &SPV, const Variant &value, const KeyPairs &keys)
{
    if (SPALTESCHREIBEN(SPV, {value}, keys)) {
        // any() is checked first, so the key string is built only when something is kept.
        if (keepRefused_ && refused_values::any())
            refused_values::forget(selectionKey(SPV, keys));
        return true;
    }
    // The value is kept before any box is shown, so readOne returns it even when the user is told
    // of the failure.
    if (keepRefused_)
        refused_values::keep(selectionKey(SPV, keys), value);
    // The disk, not the value, was refused: the box says so, once for the whole piece of work.
    if (tellFailure(writeFailure_))
        return false;
    // The generic box appears only when OneWriteFailureTold::tell returns true.
    if (OneWriteFailureTold::tell())
        dataError(QStringLiteral("Wert ") + value.text() + QStringLiteral(" kann nicht in die Spalte ") + SPV
                  + QStringLiteral(" der Tabelle ") + s_.ETABELLE + QStringLiteral(" gespeichert werden!"));
    return false;
}

// The same flow as writeOne but without kept values: an array that was refused is never held in
// memory.
bool clsDATEN::writeMany(const QString &SPV, const std::vector<Variant> &values, const KeyPairs &keys)
{
    if (SPALTESCHREIBEN(SPV, values, keys))
        return true;
    if (tellFailure(writeFailure_))
        return false;
    if (OneWriteFailureTold::tell())
        dataError(QStringLiteral("Werte können nicht in Spalte ") + SPV + QStringLiteral(" der Tabelle ")
                  + s_.ETABELLE + QStringLiteral(" gespeichert werden!"));
    return false;
}

bool clsDATEN::readOne(const QString &SPV, Variant &value, const KeyPairs &keys)
{
    // list is created with one default element, which remains when no row is selected.
    std::vector<Variant> list(1);
    const bool ok = SPALTELESEN(SPV, list, keys);
    // Assigned before the check, so on failure value holds what SPALTELESEN left in element 0.
    value = list[0];
    if (ok) {
        // A value the database refused earlier overrides the stored one for the same selection
        // key.
        if (keepRefused_ && refused_values::any())
            if (const Variant *kept = refused_values::kept(selectionKey(SPV, keys)))
                value = *kept;
        return true;
    }
    // A file held past the wait is no fault of the value: told as what it is, once.
    if (tellFailure(writeFailure_))
        return false;
    dataError(QStringLiteral("Wert ") + value.text() + QStringLiteral(" kann nicht aus der Spalte ") + SPV
              + QStringLiteral(" der Tabelle ") + s_.ETABELLE + QStringLiteral(" eingelesen werden!"));
    return false;
}

// ---- index queries ----------------------------------------------------------------------

template <class Store>
void clsDATEN::runIndex(const QString &title, const KeyPairs &keys, Store store)
{
    // Stores the first and last row's value of indexQuery's result and the row count; when the
    // open fails, the outputs are left untouched.
    Guard g(QStringLiteral("VB-Error: "), title);
    db::Recordset rs;
    bool opened = false;
    if (!g.step([&] { rs.Open(indexQuery(s_, keys), cnn_); opened = true; }) || !opened)
        return;   // nothing to measure: one box is enough
    bool hasRows = false;
    // When this check fails, hasRows stays false and the guard is left, so neither branch stores
    // anything.
    g.step([&] { hasRows = !rs.isEOF(); });
    if (hasRows) {
        g.step([&] { rs.MoveFirst(); });
        g.step([&] { store(0, rs.Fields(0)); });
        g.step([&] { rs.MoveLast(); });
        g.step([&] { store(1, rs.Fields(0)); });
        // The count is read after the cursor has been moved to the last row.
        g.step([&] { store(2, Variant(int32_t(rs.RecordCount()))); });
    } else if (!g.left()) {
        // Only store(3) sets the outputs for an empty result, and only when the EOF check itself
        // succeeded.
        store(3, Variant());
    }
    g.always([&] { rs.Close(); });
}

namespace {

// The store of INDEX and INDEXL: first value, last value and row count as whole numbers, all
// three zero when nothing is selected.
template <class T, class Convert>
auto minMaxCount(T &MINI, T &MAXI, T &AN, Convert convert)
{
    // The lambda holds the three outputs by reference, so runIndex writes straight into the
    // caller's variables. Example: rows 3, 5, 9 give MINI 3, MAXI 9, AN 3.
    return [&MINI, &MAXI, &AN, convert](int what, const Variant &v) {
        switch (what) {
        case 0: MINI = convert(v); break;
        case 1: MAXI = convert(v); break;
        case 2: AN = convert(v); break;
        default: MINI = MAXI = AN = 0;
        }
    };
}

} // namespace

void clsDATEN::INDEX(int16_t &MINI, int16_t &MAXI, int16_t &AN, const QString &SPI1, const Variant &SPI1W,
                     const QString &SPI2, const Variant &SPI2W, const QString &SPI3, const Variant &SPI3W,
                     const QString &SPI4)
{
    // The 16-bit form: each value goes through toInt.
    runIndex(QStringLiteral("Index"), VNT_PACK_KEYS3,
             minMaxCount(MINI, MAXI, AN, [](const Variant &v) { return v.toInt(); }));
}

void clsDATEN::INDEXL(int32_t &MINI, int32_t &MAXI, int32_t &AN, const QString &SPI1, const Variant &SPI1W,
                      const QString &SPI2, const Variant &SPI2W, const QString &SPI3, const Variant &SPI3W,
                      const QString &SPI4)
{
    // The 32-bit form uses toLong, and its error box is titled "Datenfehler" instead of "Index".
    runIndex(QStringLiteral("Datenfehler"), VNT_PACK_KEYS3,
             minMaxCount(MINI, MAXI, AN, [](const Variant &v) { return v.toLong(); }));
}

void clsDATEN::INDEXV(Variant &MINI, Variant &MAXI, int16_t &AN, const QString &SPI1, const Variant &SPI1W,
                      const QString &SPI2, const Variant &SPI2W, const QString &SPI3, const Variant &SPI3W,
                      const QString &SPI4)
{
    // MINI and MAXI keep the Variant as read; only the count is converted.
    runIndex(QStringLiteral("Index"), VNT_PACK_KEYS3,
             [&](int what, const Variant &v) {
                 switch (what) {
                 case 0: MINI = v; break;
                 case 1: MAXI = v; break;
                 case 2: AN = v.toInt(); break;
                 default:
                     // With no rows, MINI and MAXI become a 16-bit zero Variant rather than Empty.
                     MINI = MAXI = Variant(int16_t(0));
                     AN = 0;
                 }
             });
}

// ---- record lists -----------------------------------------------------------------------

namespace {

// Example: column "ID" with AKT true gives SELECT [ID] FROM [E1] WHERE [AKT]=true ORDER BY [KEN].
QString recordListQuery(const QString &column, bool AKT)
{
    return QStringLiteral("SELECT [") + column + QStringLiteral("] FROM [E1]")
         + (AKT ? QStringLiteral(" WHERE [AKT]=true") : QString()) + QStringLiteral(" ORDER BY [KEN]");
}

// Moves to the last row to size the list, then fills it from the first row. out is replaced only
// when rows exist, so an empty result leaves the caller's vector as passed.
template <class T, class Convert>
void fillRecordList(const db::ConnectionPtr &cnn, const QString &column, bool AKT, std::vector<T> &out,
                    Convert convert)
{
    db::Recordset rs;
    rs.Open(recordListQuery(column, AKT), cnn);
    if (!rs.isEOF()) {
        rs.MoveLast();
        std::vector<T> list(size_t(rs.RecordCount()));
        rs.MoveFirst();
        // The loop is bounded both by EOF and by the list size, so a count that differs from the
        // rows actually read cannot overrun the list.
        for (size_t i = 0; !rs.isEOF() && i < list.size(); ++i, rs.MoveNext())
            list[i] = convert(rs.Fields(0));
        out = std::move(list);
    }
    rs.Close();
}

} // namespace

void clsDATEN::LID(std::vector<int32_t> &ID, bool AKT)
{
    // No guard here: errors reach the caller, as the declaration states.
    fillRecordList(cnn_, QStringLiteral("ID"), AKT, ID, [](const Variant &v) { return v.toLong(); });
}

void clsDATEN::LKEN(std::vector<QString> &KEN, bool AKT)
{
    fillRecordList(cnn_, QStringLiteral("KEN"), AKT, KEN, [](const Variant &v) { return v.toString(); });
}

// Opens the selection on the id column and moves no row, so with true every selected row counts as
// the rest to delete.
bool clsDATEN::LOESCHEN(VNT_KEYS)
{
    Guard g(QStringLiteral("VB-Error: "), QStringLiteral("Datenfehler"));
    std::unique_ptr<db::Recordset> rs;
    const KeyPairs keys = VNT_PACK_KEYS;
    if (!g.step([&] { rs = openSelection(s_.ESPID, keys); }) || !rs)
        return false;   // nothing was deleted, so nothing may be reported as done
    return deleteRestAndClose(g, *rs, true);
}

} // namespace vnt
