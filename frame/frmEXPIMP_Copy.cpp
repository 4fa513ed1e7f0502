// The export and import dialog's copy: each chosen record, with its rows of every table, as one
// unit of work in its target, under a new id and only where its name is free there.
#include "frame/frmEXPIMP.h"

#include "frame/FrameRules.h"
#include "frame/frmEXPIMP_Shared.h"
#include "platform/Guard.h"
#include "platform/db/Database.h"
#include "platform/dbfiles/DatabaseFiles.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QListWidget>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

namespace vnt {

using namespace frmexpimp_shared;

namespace {

// The id the next record copied into the target gets: one above the last in id order. Every id
// there must be a Long and the next one must be one too, or no id can be told and the copy must
// write nothing (a fallback id would land on a record that is there).
int32_t nextRecordId(const db::ConnectionPtr &target)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [E1] ORDER BY [ID]"), target);
    int32_t last = 0;
    for (; !rs.isEOF(); rs.MoveNext())
        last = rs.Fields(0).toLong();
    rs.Close();
    if (last == std::numeric_limits<int32_t>::max())
        vnt::raise(err::Overflow);
    return last + 1;
}

// Adds one copied row under the target's id. A row that cannot be completed is dropped, not
// written half-filled by the next.
void appendRow(db::Recordset &out, int32_t newId, const std::vector<Variant> &row)
{
    try {
        out.AddNew();
        out.setField(0, Variant(newId));
        for (int f = 1; f < out.FieldCount(); ++f) {
            if (f >= int(row.size()))
                vnt::raise(err::ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
            out.setField(f, row[f]);
        }
        out.Update();
    } catch (...) {
        out.CancelUpdate();
        throw;
    }
}

} // namespace

bool frmEXPIMP::KOPIEREN(const db::ConnectionPtr &source, QListWidget *list, const db::ConnectionPtr &target,
                         int *copiedCount)
{
    bool unusable = false;
    Guard g(QStringLiteral("VB-Error: "), kCopyTitle);
    const auto chosen = [&](int i) {
        return list->item(i)->isSelected() && !list->item(i)->data(kPlaceholderRole).toBool();
    };
    // A disk that refuses a record stops the copy there, with those before it copied.
    QStringList copied;
    int i = 0;
    const auto note = [&] {
        QStringList left;
        for (int k = i; k < list->count(); ++k)
            if (chosen(k))
                left << list->item(k)->data(kNameRole).toString();
        const bool importing = target == ctx_.cnnX();
        return recordsDoneNote(importing ? text("Importiert", "Imported") : text("Exportiert", "Exported"), copied,
                               importing ? text("Nicht importiert", "Not imported")
                                         : text("Nicht exportiert", "Not exported"),
                               left, sprache_ == 1);
    };
    g.setFailureNote(note);
    sys::setHourglass(true);
    for (; i < list->count() && !g.left(); ++i) {
        if (!chosen(i))
            continue;
        QListWidgetItem *item = list->item(i);
        const int32_t sourceId = item->data(Qt::UserRole).toInt();

        QString name;
        g.step([&] {
            db::Recordset rs;
            rs.Open(QStringLiteral("SELECT * FROM [E1] WHERE [ID]=") + QString::number(sourceId), source);
            name = rs.Fields(1).text();
            rs.Close();
        });
        if (g.left())
            break;

        // The name check, the new id and the copy are one unit that holds the target's write lock
        // from its start: another session exporting into the same project at this instant waits
        // for it, and then finds this record's name and id taken. Without the lock both could
        // find the name free and take one id, and the later would delete the earlier's rows.
        // Another session exporting unit after unit takes the lock again at each of its commits:
        // this one waits its turn while that one goes on, and says so.
        std::optional<db::TransactionScope> unit;
        bool inTurn = true;
        g.step([&] {
            inTurn = db::beginInTurn(unit, *target, [&](bool waiting) {
                const QString wait = text("Export/Import – wartet auf eine andere Sitzung",
                                          "Export/Import – waiting for another session");
                setWindowTitle(waiting ? wait : QStringLiteral("Export/Import"));
            });
        });
        if (g.left())
            break;
        if (!inTurn) {
            ui::MsgBox(db::stayedLockedText(*target, sprache_ == 1) + QStringLiteral("\n\n") + note(),
                       ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
            break;
        }
        if (!unit)
            continue;   // a copy outside the unit could meet another session's on one id

        const NameCheck check = checkName(g, name, target, unit);
        if (check == NameCheck::Stop)
            break;
        if (check == NameCheck::Skip)
            continue;

        int32_t newId = 0;
        if (!giveRecordId(name, target, unit, newId)) {
            unusable = true;
            break;
        }
        if (copyRecord(g, source, sourceId, target, newId, *unit))
            copied << name;
    }
    sys::setHourglass(false);
    if (copiedCount)
        *copiedCount = int(copied.size());
    // The other project's file is no longer the one at its name: nothing more goes through its
    // connection, and the user chooses the project again.
    if (g.failure() && g.failure()->kind == FailureKind::Moved && (source == external_ || target == external_)) {
        closeExternal(g.failure()->description);
        return false;
    }
    return !unusable;
}

frmEXPIMP::NameCheck frmEXPIMP::checkName(Guard &g, const QString &name, const db::ConnectionPtr &target,
                                          std::optional<db::TransactionScope> &unit)
{
    // Every box below waits for the user: the unit is taken back first, so that no other
    // session waits on this one's lock meanwhile.
    bool duplicate = false;
    std::exception_ptr checkFailed;
    try {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [E1] WHERE [KEN]=") + db::sqlText(name), target);
        duplicate = !rs.isEOF();
        rs.Close();
    } catch (...) {
        checkFailed = std::current_exception();
    }
    if (checkFailed) {
        unit.reset();
        // Not known to be free, the name is not copied: it could stand twice.
        g.step([&] { std::rethrow_exception(checkFailed); });
        return NameCheck::Skip;
    }
    if (duplicate) {
        unit.reset();
        if (ui::MsgBox(QStringLiteral("Datensatz ") + name + QStringLiteral(" ist bereits vorhanden!"),
                       ui::vbOKCancel | ui::vbExclamation, boxTitle())
            == ui::vbCancel)
            return NameCheck::Stop;
        return NameCheck::Skip;
    }
    return NameCheck::Free;
}

bool frmEXPIMP::giveRecordId(const QString &name, const db::ConnectionPtr &target,
                             std::optional<db::TransactionScope> &unit, int32_t &newId)
{
    try {
        newId = nextRecordId(target);
        return true;
    } catch (const VbError &e) {
        unit.reset();
        ui::MsgBox(text("Datensatz %1 wurde nicht kopiert: in %2 lässt sich keine neue Nummer vergeben "
                        "(Fehler %3: %4). Es wurde nichts geschrieben.",
                        "Record %1 was not copied: no new id can be given in %2 (error %3: %4). "
                        "Nothing was written.")
                       .arg(name, target->path())
                       .arg(e.number)
                       .arg(e.description),
                   ui::vbOKOnly | ui::vbExclamation, kCopyTitle);
        return false;
    }
}

bool frmEXPIMP::copyRecord(Guard &g, const db::ConnectionPtr &source, int32_t sourceId, const db::ConnectionPtr &target,
                           int32_t newId, db::TransactionScope &unit)
{
    // One record arrives whole: Cancel in the error box takes back what it had copied.
    // Rows a deleted record left under this id would otherwise join the copied record.
    for (const QString &table : tables_)
        g.step([&] { target->Execute(QStringLiteral("DELETE FROM [") + table + QStringLiteral("] WHERE [ID]=") + QString::number(newId)); });
    for (int t = 0; t < tables_.size() && !g.left(); ++t)
        copyTable(g, tables_[t], source, sourceId, target, newId);
    bool copied = false;
    if (!g.left())
        g.step([&] {
            unit.commit();
            copied = true;
        });
    return copied;
}

void frmEXPIMP::copyTable(Guard &g, const QString &table, const db::ConnectionPtr &source, int32_t sourceId,
                          const db::ConnectionPtr &target, int32_t newId)
{
    std::vector<std::vector<Variant>> rows;
    bool any = false;
    g.step([&] {
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM [") + table + QStringLiteral("] WHERE [ID]=") + QString::number(sourceId), source);
        any = !rs.isEOF();
        for (; !rs.isEOF(); rs.MoveNext()) {
            std::vector<Variant> row;
            for (int f = 0; f < rs.FieldCount(); ++f)
                row.push_back(rs.Fields(f));
            rows.push_back(std::move(row));
        }
        rs.Close();
    });
    if (!any)
        return;
    db::Recordset out;
    if (!g.step([&] {
            out.Open(QStringLiteral("SELECT * FROM [") + table + QStringLiteral("] WHERE [ID]=") + QString::number(newId), target);
        }))
        return;
    for (const auto &row : rows) {
        if (!g.step([&] { appendRow(out, newId, row); }))
            break;
    }
    out.Close();
}

} // namespace vnt
