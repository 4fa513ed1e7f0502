// The column accessor's transfers between table columns and the controls and grids of a window.
#include "clsDATEN.h"
#include "clsDATEN_Shared.h"

#include "AccessorSteps.h"
#include "DataBoxes.h"
#include "platform/Guard.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace vnt {

namespace {

// Error numbers raised for widgets that do not fit the requested transfer.
constexpr int ObjectNotAnArray = 343;
constexpr int ObjectDoesNotSupport = 438;
constexpr int TextIsReadOnly = 383;

// Only the three text widget types are read; any other widget raises ObjectDoesNotSupport.
QString textBoxText(const QWidget &w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(&w))
        return e->text();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(&w))
        return e->toPlainText();
    if (auto *e = qobject_cast<const QTextEdit *>(&w))
        return e->toPlainText();
    raise(ObjectDoesNotSupport);
}

// Accepts the same three types as textBoxText and raises for the same others.
void setTextBoxText(QWidget &w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(&w))
        e->setText(text);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(&w))
        e->setPlainText(text);
    else if (auto *e = qobject_cast<QTextEdit *>(&w))
        e->setPlainText(text);
    else
        raise(ObjectDoesNotSupport);
}

// Check box values as the program counts them: 0 unchecked, 1 checked, 2 grayed.
int16_t checkValue(const QCheckBox &c)
{
    // Every state other than checked or partially checked counts as 0.
    switch (c.checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// Any number other than 0, 1 or 2, for example 3, raises InvalidPropertyValue and leaves the box
// as it was.
void setCheckValue(QCheckBox &c, int16_t value)
{
    switch (value) {
    case 0: c.setCheckState(Qt::Unchecked); break;
    case 1: c.setCheckState(Qt::Checked); break;
    case 2: c.setCheckState(Qt::PartiallyChecked); break;
    default: raise(err::InvalidPropertyValue);
    }
}

// An option button may be cleared even inside its group, as the program's option buttons could.
void setOptionValue(QRadioButton &o, bool value)
{
    // Checking the button, or clearing one that is not checked, needs no trick.
    if (value || !o.isChecked()) {
        o.setChecked(value);
        return;
    }
    // In Qt, setChecked(false) does not uncheck the checked button of an auto-exclusive group, so
    // exclusivity is switched off for the call and restored afterwards.
    const bool exclusive = o.autoExclusive();
    o.setAutoExclusive(false);
    o.setChecked(false);
    o.setAutoExclusive(exclusive);
}

// Accepts -1, which clears the selection, up to count() - 1; anything else raises.
void setListIndex(QListWidget &l, int16_t index)
{
    if (index < -1 || index >= l.count())
        raise(err::InvalidPropertyValue);
    l.setCurrentRow(index);
}

// The same range check as for list widgets: -1 clears the selection.
void setListIndex(QComboBox &c, int16_t index)
{
    if (index < -1 || index >= c.count())
        raise(err::InvalidPropertyValue);
    c.setCurrentIndex(index);
}

// An editable combo takes any text. A non-editable one needs an exact, case-sensitive item match;
// empty text clears the selection, and any other unmatched text raises TextIsReadOnly.
void setComboText(QComboBox &c, const QString &text)
{
    if (c.isEditable()) {
        c.setEditText(text);
        return;
    }
    // A list whose text cannot be typed shows only its own items.
    const int i = c.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        c.setCurrentIndex(i);
    else if (text.isEmpty())
        c.setCurrentIndex(-1);
    else
        raise(TextIsReadOnly);
}

// A missing "index" property raises ObjectNotAnArray; the stored int is narrowed to 16 bits.
int16_t controlArrayIndex(const QWidget &w)
{
    const QVariant index = w.property("index");
    if (!index.isValid())
        raise(ObjectNotAnArray);
    return int16_t(index.toInt());
}

// The column number is converted as a Variant would convert its text, so "0" is column 0.
int16_t gridColumn(const QString &SPNR)
{
    return Variant(SPNR).toInt();
}

} // namespace

// ---- control to table -------------------------------------------------------------------

bool clsDATEN::DFTC(const QString &SPV, const QCheckBox &chkX, VNT_KEYS)
{
    // Stores 0, 1 or 2 according to checkValue.
    return writeOne(SPV, Variant(checkValue(chkX)), VNT_PACK_KEYS);
}

bool clsDATEN::DFTCC(const QString &SPV, const QCheckBox &chkX, VNT_KEYS)
{
    // Stores the caption, not the check state.
    return writeOne(SPV, Variant(chkX.text()), VNT_PACK_KEYS);
}

bool clsDATEN::DFTCV(const QString &SPV, const QCheckBox &chkX, VNT_KEYS)
{
    // Same transfer as DFTC.
    return DFTC(SPV, chkX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DFTI(const QString &SPV, const QListWidget &lstX, VNT_KEYS)
{
    // With no current row, empty text is written, which SPALTESCHREIBEN stores as Null.
    const QListWidgetItem *item = lstX.currentRow() >= 0 ? lstX.item(lstX.currentRow()) : nullptr;
    return writeOne(SPV, Variant(item ? item->text() : QString()), VNT_PACK_KEYS);
}

bool clsDATEN::DFTIL(const QString &SPV, const QListWidget &lstX, VNT_KEYS)
{
    // With no current row, currentRow() is -1 and -1 is stored.
    return writeOne(SPV, Variant(int16_t(lstX.currentRow())), VNT_PACK_KEYS);
}

bool clsDATEN::DFTIS(const QString &SPV, const QListWidget &lstX, VNT_KEYS)
{
    // Same transfer as DFTI.
    return DFTI(SPV, lstX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DFTL(const QString &SPV, const QLabel &lblX, VNT_KEYS)
{
    return writeOne(SPV, Variant(lblX.text()), VNT_PACK_KEYS);
}

bool clsDATEN::DFTLC(const QString &SPV, const QLabel &lblX, VNT_KEYS)
{
    // Same transfer as DFTL.
    return DFTL(SPV, lblX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DFTLI(const QString &SPV, const QLabel &lblX, VNT_KEYS)
{
    // Stores the label's index in its control array, not its text.
    return writeOne(SPV, Variant(controlArrayIndex(lblX)), VNT_PACK_KEYS);
}

bool clsDATEN::DFTM(const QString &SPV, const QComboBox &cboX, VNT_KEYS)
{
    // currentText includes text typed into an editable combo, even when it matches no item.
    return writeOne(SPV, Variant(cboX.currentText()), VNT_PACK_KEYS);
}

bool clsDATEN::DFTML(const QString &SPV, const QComboBox &cboX, VNT_KEYS)
{
    // -1 is stored when nothing is selected.
    return writeOne(SPV, Variant(int16_t(cboX.currentIndex())), VNT_PACK_KEYS);
}

bool clsDATEN::DFTMS(const QString &SPV, const QComboBox &cboX, VNT_KEYS)
{
    const int i = cboX.currentIndex();
    // Only the selected item's text is stored; with nothing selected an Empty value is passed, and
    // SPALTESCHREIBEN stores it as Null.
    return writeOne(SPV, i >= 0 ? Variant(cboX.itemText(i)) : Variant(), VNT_PACK_KEYS);
}

bool clsDATEN::DFTMT(const QString &SPV, const QComboBox &cboX, VNT_KEYS)
{
    // Same transfer as DFTM.
    return DFTM(SPV, cboX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DFTO(const QString &SPV, const QRadioButton &optX, VNT_KEYS)
{
    // Stores the checked state as a Boolean.
    return writeOne(SPV, Variant(optX.isChecked()), VNT_PACK_KEYS);
}

bool clsDATEN::DFTOC(const QString &SPV, const QRadioButton &optX, VNT_KEYS)
{
    // Stores the caption, not the state.
    return writeOne(SPV, Variant(optX.text()), VNT_PACK_KEYS);
}

bool clsDATEN::DFTOV(const QString &SPV, const QRadioButton &optX, VNT_KEYS)
{
    // Same transfer as DFTO.
    return DFTO(SPV, optX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DFTT(const QString &SPV, const QWidget &txtX, VNT_KEYS)
{
    // Raises ObjectDoesNotSupport for a widget that is not one of the three text types.
    return writeOne(SPV, Variant(textBoxText(txtX)), VNT_PACK_KEYS);
}

bool clsDATEN::DFTTT(const QString &SPV, const QWidget &txtX, VNT_KEYS)
{
    // Same transfer as DFTT.
    return DFTT(SPV, txtX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

// Collects the trimmed cells of column SPNR from FixedRows to Rows - 1, then overwrites, appends
// and deletes rows in the same way as SPALTESCHREIBEN, with every database call as its own guarded
// step. Example: FixedRows 1 and Rows 4 give 3 cells; a selection of 5 rows keeps 3 and deletes 2.
bool clsDATEN::DFTF(const QString &SPV, const FlexGrid &msgFLX, const QString &SPNR, VNT_KEYS3)
{
    Guard g(QStringLiteral("Werte der Spalte ") + SPV + QStringLiteral(" der Tabelle ") + s_.ETABELLE
                + QStringLiteral(" können nicht in die Spalte ") + SPNR + QStringLiteral("\nder FlexGrid-Tabelle ")
                + QString::number(msgFLX.Index()) + QStringLiteral(" geschrieben werden!\nVB-Error: "),
            QStringLiteral("Datenfehler"));
    const KeyPairs keys = VNT_PACK_KEYS3;

    // A disabled grid stands for a grid without rows, whatever it still shows.
    std::vector<QString> cells;
    const bool enabled = msgFLX.Enabled();
    if (enabled) {
        bool collected = false;
        g.step([&] {
            const int col = gridColumn(SPNR);
            for (int row = msgFLX.FixedRows(); row < msgFLX.Rows(); ++row)
                cells.push_back(msgFLX.TextMatrix(row, col).trimmed());
            collected = true;
        });
        // Going on without the grid's cells would empty or delete every selected row.
        if (!collected)
            return false;
    }

    std::unique_ptr<db::Recordset> rs;
    if (!g.step([&] { rs = openSelection(SPV, keys); }) || !rs)
        return false;   // nothing was written, so nothing may be reported as done

    // The loop ends as soon as a step has left the guard, and the remaining cells are not written.
    for (size_t k = 0; k < cells.size() && !g.left(); ++k) {
        g.step([&] {
            if (rs->isEOF())
                rs->AddNew();
            else if (k == 0)
                rs->MoveFirst();
        });
        // The database converts the text under the user's locale, as the grid shows numbers.
        g.step([&] { rs->setField(0, cells[k].isEmpty() ? Variant::null() : Variant(cells[k])); });
        if (!s_.ESPID.isEmpty())
            g.step([&] { rs->setField(s_.ESPID, Variant(s_.ESPIDW)); });
        // Only the first three pairs can carry a value; VNT_PACK_KEYS3 passes none for the fourth.
        for (size_t i = 0; i < 3; ++i)
            if (keys[i].restricts())
                g.step([&] { rs->setField(keys[i].name, keys[i].value); });
        // A named key column is written even when its value is empty, unlike in SPALTESCHREIBEN.
        for (const auto &[column, text] : {std::pair(&s_.ESPK1, &s_.ESPK1W), std::pair(&s_.ESPK2, &s_.ESPK2W),
                                           std::pair(&s_.ESPK3, &s_.ESPK3W)})
            if (!column->isEmpty())
                g.step([&] { rs->setField(*column, Variant(*text)); });
        // Each appended row leaves the cursor at EOF, so the following cells keep appending.
        g.step([&] { rs->Update(); });
        g.step([&] {
            if (!rs->isEOF())
                rs->MoveNext();
        });
        sys::DoEventsThrottled();
    }

    // The rows beyond the grid's data rows; for a disabled grid, the whole selection.
    return deleteRestAndClose(g, *rs, !enabled);
}

bool clsDATEN::DFTFM(const QString &SPV, const FlexGrid &msgFLX, const QString &SPNR, VNT_KEYS3)
{
    // Same transfer as DFTF.
    return DFTF(SPV, msgFLX, SPNR, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4);
}

// ---- table to control -------------------------------------------------------------------

bool clsDATEN::DTFC(const QString &SPV, QCheckBox &chkX, VNT_KEYS)
{
    // A stored value outside 0 to 2 makes setCheckValue raise.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { setCheckValue(chkX, v.toInt()); });
}

bool clsDATEN::DTFCC(const QString &SPV, QCheckBox &chkX, VNT_KEYS)
{
    // Sets the caption from the stored text.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { chkX.setText(v.text()); });
}

bool clsDATEN::DTFCV(const QString &SPV, QCheckBox &chkX, VNT_KEYS)
{
    return DTFC(SPV, chkX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DTFI(const QString &SPV, QListWidget &lstX, VNT_KEYS)
{
    // Appends the value as a new item; nothing is cleared or selected.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { lstX.addItem(v.text()); });
}

bool clsDATEN::DTFIL(const QString &SPV, QListWidget &lstX, VNT_KEYS)
{
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) {
        // An empty list is left alone; for a filled list an out-of-range index raises.
        if (lstX.count() > 0)
            setListIndex(lstX, v.toInt());
    });
}

bool clsDATEN::DTFIS(const QString &SPV, QListWidget &lstX, VNT_KEYS)
{
    return DTFI(SPV, lstX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DTFL(const QString &SPV, QLabel &lblX, VNT_KEYS)
{
    // Sets the label's text from the stored value.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { lblX.setText(v.text()); });
}

bool clsDATEN::DTFLC(const QString &SPV, QLabel &lblX, VNT_KEYS)
{
    return DTFL(SPV, lblX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DTFM(const QString &SPV, QComboBox &cboX, VNT_KEYS)
{
    // Follows setComboText, so a non-editable combo raises when the value matches no item.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { setComboText(cboX, v.text()); });
}

bool clsDATEN::DTFML(const QString &SPV, QComboBox &cboX, VNT_KEYS)
{
    // Same rule as DTFIL: nothing happens for an empty combo, and an out-of-range index raises.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) {
        if (cboX.count() > 0)
            setListIndex(cboX, v.toInt());
    });
}

// Uses its own step lambda instead of Guard. After an error, the run stops when tellFailure showed
// its box or dataErrorGoOn returned false; once left is set, every later step is skipped.
bool clsDATEN::DTFMM(const QString &SPV, QComboBox &cboX, VNT_KEYS3)
{
    const QString text = QStringLiteral("Werte der Spalte ") + SPV + QStringLiteral(" der Tabelle ") + s_.ETABELLE
                       + QStringLiteral(" eingelesen werden!");
    bool left = false;
    auto step = [&](const auto &f) {
        if (left)
            return;
        try {
            f();
        } catch (const VbError &e) {
            left = tellFailure(e) || !dataErrorGoOn(text);
        } catch (const std::exception &) {
            left = !dataErrorGoOn(text);
        }
    };

    std::unique_ptr<db::Recordset> rs;
    // When the open fails, rs stays null and the function returns false before touching it.
    step([&] { rs = openSelection(SPV, VNT_PACK_KEYS3); });
    if (!rs)
        return false;
    bool more = false;
    step([&] { more = !rs->isEOF(); });
    while (more && !left) {
        step([&] {
            const Variant v = rs->Fields(0);
            if (!v.isNull())
                cboX.addItem(v.text());
        });
        step([&] { rs->MoveNext(); });
        // Reset before the check, so a failing EOF test ends the loop instead of repeating the
        // last row.
        more = false;
        step([&] { more = !rs->isEOF(); });
    }
    // Close runs even after an error has set left; the result still reports that error.
    rs->Close();
    return !left;
}

bool clsDATEN::DTFMS(const QString &SPV, QComboBox &cboX, VNT_KEYS)
{
    // Appends the value as an item, like DTFI does for list widgets.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { cboX.addItem(v.text()); });
}

bool clsDATEN::DTFMT(const QString &SPV, QComboBox &cboX, VNT_KEYS)
{
    // Unlike DTFM, an unmatched text on a non-editable combo changes nothing and raises nothing.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) {
        const QString text = v.text();
        if (cboX.isEditable()) {
            cboX.setEditText(text);
            return;
        }
        for (int i = 0; i < cboX.count(); ++i)
            if (cboX.itemText(i) == text) {
                cboX.setCurrentIndex(i);
                break;
            }
    });
}

bool clsDATEN::DTFO(const QString &SPV, QRadioButton &optX, VNT_KEYS)
{
    // Goes through setOptionValue, so a false value also clears a checked button inside its group.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { setOptionValue(optX, v.toBool()); });
}

bool clsDATEN::DTFOC(const QString &SPV, QRadioButton &optX, VNT_KEYS)
{
    // Sets the caption from the stored text.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { optX.setText(v.text()); });
}

bool clsDATEN::DTFOV(const QString &SPV, QRadioButton &optX, VNT_KEYS)
{
    return DTFO(SPV, optX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DTFT(const QString &SPV, QWidget &txtX, VNT_KEYS)
{
    // Raises ObjectDoesNotSupport for a widget that is not one of the three text types.
    return readAndApply(SPV, VNT_PACK_KEYS, [&](const Variant &v) { setTextBoxText(txtX, v.text()); });
}

bool clsDATEN::DTFTT(const QString &SPV, QWidget &txtX, VNT_KEYS)
{
    return DTFT(SPV, txtX, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, SPI4W);
}

bool clsDATEN::DTFF(const QString &SPV, FlexGrid &msgFLX, const QString &SPNR, VNT_KEYS3, int16_t ZNR)
{
    Guard g(QStringLiteral("Werte der Spalte ") + SPV + QStringLiteral(" der Tabelle ") + s_.ETABELLE
                + QStringLiteral(" können nicht in die Spalte ") + SPNR + QStringLiteral("\nder FlexGrid-Tabelle ")
                + QString::number(msgFLX.Index()) + QStringLiteral(" eingelesen werden!\nVB-Error: "),
            QStringLiteral("Datenfehler"));

    std::unique_ptr<db::Recordset> rs;
    if (!g.step([&] { rs = openSelection(SPV, VNT_PACK_KEYS3); }) || !rs)
        return false;   // the grid was not filled, so nothing may be reported as done

    bool hasRow = false;
    g.step([&] { hasRow = !rs->isEOF(); });
    if (!hasRow) {
        // An empty grid: disabled in its fixed-cell colour, its rows and cells untouched.
        g.step([&] { msgFLX.setBackColor(msgFLX.BackColorFixed()); });
        g.step([&] { msgFLX.setEnabled(false); });
    } else {
        // An enabled grid gets the palette's base colour back after an earlier empty read.
        g.step([&] { msgFLX.setBackColor(QGuiApplication::palette().color(QPalette::Base)); });
        g.step([&] { msgFLX.setEnabled(true); });
        long n = 0;
        g.step([&] { n = rs->RecordCount(); });
        // Example: with FixedRows 1, ZNR 0 starts at row 1 and ZNR 3 starts at row 4.
        int r = msgFLX.FixedRows();
        if (ZNR > r)
            r = ZNR + 1;
        // Grows the grid to hold the selection; a grid never loses rows here.
        g.step([&] {
            // Example: Rows 5, r 1 and 6 records give 4 < 6, so Rows becomes 7 and rows 1 to 6
            // hold the data.
            if (msgFLX.Rows() - r < n)
                msgFLX.setRows(int(r + n));
        });
        g.step([&] { rs->MoveFirst(); });
        while (!g.left()) {
            bool atEnd = false;
            g.step([&] { atEnd = rs->isEOF(); });
            if (atEnd || g.left())
                break;
            g.step([&] {
                const Variant v = rs->Fields(0);
                // A Null value leaves the cell's current text unchanged, although r still moves
                // on.
                if (!v.isNull())
                    msgFLX.setTextMatrix(r, gridColumn(SPNR), v.text());
            });
            ++r;
            sys::DoEventsThrottled();
            g.step([&] { rs->MoveNext(); });
        }
    }
    g.always([&] { rs->Close(); });
    // True only when no step failed; an empty selection still counts as done.
    return !g.left();
}

bool clsDATEN::DTFFM(const QString &SPV, FlexGrid &msgFLX, const QString &SPNR, VNT_KEYS3)
{
    // ZNR 0 fills from the first data row.
    return DTFF(SPV, msgFLX, SPNR, SPI1, SPI1W, SPI2, SPI2W, SPI3, SPI3W, SPI4, 0);
}

} // namespace vnt
