// The preset editor window: building the tabs and grids, loading the tables, the window keys,
// and the save that either writes every table the user changed or leaves every one as it was,
// and asks before it replaces a table another user changed since it was loaded.
#include "input/frmVVORGABEN.h"

#include "grid/EditorKeys.h"
#include "platform/Guard.h"
#include "platform/HeldFiles.h"
#include "platform/WholeRead.h"
#include "platform/WholeWrite.h"
#include "platform/db/Database.h"
#include "platform/errors.h"
#include "platform/fonts.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace vnt {

namespace {

constexpr double kPixelsPerMm = 56.7 / GridControl::kTwipsPerPixel;

int px(double mm) { return int(std::lround(mm * kPixelsPerMm)); }
QRect mmRect(double left, double top, double width, double height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

const char *const kTabCaptions[frmVVORGABEN::kTabs] = {"Trägergeräte", "Verrohrungen", "Lösewerkzeuge",
                                                       "Förderwerkzeuge", "Gesteinsbezeichnungen", "Einheitskosten"};


struct ColumnDef {
    const char *name;
    double width;
    const char *unit;
    const char *tip;
    int type;
    const char *format;
    int align;
};

using Columns = std::vector<ColumnDef>;

Columns deviceColumns(const char *id, const char *ken, const char *kom, const char *ek)
{
    return {{id, 12, "", "Lfd. Nr.", 1, "#0", 2},
            {ken, 20, "", "Kennzeichnung", 0, "", 0},
            {kom, 120, "", "Kommentar", 0, "", 0},
            {ek, 20, "[€/h]", "Einheitskosten", 0, "#0.00", 2}};
}

const Columns &columnDefs(int n)
{
    static const std::array<Columns, frmVVORGABEN::kTabs> defs = {
        deviceColumns("IDT", "KENT", "KOMT", "EKT"),
        deviceColumns("IDV", "KENV", "KOMV", "EKV"),
        deviceColumns("IDL", "KENL", "KOML", "EKL"),
        deviceColumns("IDF", "KENF", "KOMF", "EKF"),
        Columns{{"IDG", 12, "", "Lfd. Nr.", 1, "#0", 2},
                {"KENG", 20, "", "Kennzeichnung", 0, "", 0},
                {"KOMG", 100, "", "Kommentar", 0, "", 0},
                {"SICQ", 20, "[MPa]", "Mittelwert der einaxialen Druckfestigkeit", 0, "#0.000", 2},
                {"SICMIN", 20, "[MPa]", "Minimumwert der einaxialen Druckfestigkeit", 0, "#0.000", 2},
                {"SICMAX", 20, "[MPa]", "Maximumwert der einaxialen Druckfestigkeit", 0, "#0.000", 2},
                {"QGQ", 20, "[%]", "Mittelwert der Quarzgehalte", 0, "#0.000", 2},
                {"QGMIN", 20, "[%]", "Minimumwert der Quarzgehalte", 0, "#0.000", 2},
                {"QGMAX", 20, "[%]", "Maximumwert der Quarzgehalte", 0, "#0.000", 2},
                {"CAIQ", 20, "[-]", "Mittelwert der Cercharindices", 0, "#0.000", 2},
                {"CAIMIN", 20, "[-]", "Minimumwert der Cercharindices", 0, "#0.000", 2},
                {"CAIMAX", 20, "[-]", "Maximumwert der Cercharindices", 0, "#0.000", 2}},
        Columns{{"IDK", 12, "", "Lfd. Nr.", 1, "#0", 2},
                {"KENK", 20, "", "Kennzeichnung", 0, "", 0},
                {"KOMK", 100, "", "Kommentar", 0, "", 0},
                {"EKP", 20, "[€/h]", "Einheitskosten", 0, "#0.00", 2},
                // Wide enough for its heading, which would otherwise run into the next one.
                {"KENKPG", 14, "",
                 "Personalkosten in den Einheitskosten der Geräte enthalten (1: enthalten, 0: nicht enthalten)", 0, "#0", 1},
                {"FKG", 12, "[-]", "Faktor für die Einheitskosten der Geräte", 0, "#0.00", 2},
                {"FKP", 12, "[-]", "Faktor für die Einheitskosten des Personals", 0, "#0.00", 2},
                {"FZK", 12, "[-]", "Faktor für die Zusatzkosten", 0, "#0.00", 2}},
    };
    return defs[n];
}

// The rows of a table as the file holds them, in the order the editor shows them, as a digest:
// what the save compares to find out whether another user changed the table meanwhile.
QByteArray tableState(const db::ConnectionPtr &cnn, const QString &table, const QString &key)
{
    db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM [%1] ORDER BY [%2], rowid").arg(table, key), cnn,
            db::CursorType::ForwardOnly);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (; !rs.isEOF(); rs.MoveNext())
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const Variant v = rs.Fields(i);
            digest.addData(QByteArray::number(int(v.type())) + ':');
            if (!v.isNull())
                digest.addData(v.isNumeric() ? QByteArray::number(v.toDouble(), 'g', 17) : v.toString().toUtf8());
            digest.addData(QByteArrayView("\x1f", 1));
        }
    rs.Close();
    return digest.result();
}

} // namespace

QString frmVVORGABEN::tableName(int n)
{
    static const char *const names[kTabs] = {"VANT_V11", "VANT_V12", "VANT_V13", "VANT_V14", "VANT_V2", "VANT_V3"};
    return QString::fromLatin1(names[n]);
}

QStringList frmVVORGABEN::columns(int n)
{
    QStringList l;
    for (const ColumnDef &c : columnDefs(n))
        l << QString::fromLatin1(c.name);
    return l;
}

frmVVORGABEN::frmVVORGABEN(RunContext &ctx, QWidget *parent)
    : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmVVORGABEN"));
    buildWindow();
    for (int n = 0; n < kTabs; ++n)
        flx_[n] = std::make_shared<clsFLX>();
    for (int n = 0; n < kTabs; ++n)
        setUpGrid(n);
    // Its load asks nothing: a file held past the wait is waited for once.
    const OneWaitPerFile load;
    loadTables();
    qApp->installEventFilter(this);
}

frmVVORGABEN::~frmVVORGABEN()
{
    qApp->removeEventFilter(this);
}

void frmVVORGABEN::buildWindow()
{
    setWindowTitle(QStringLiteral("Vorgabewerte"));
    QFont arial(fonts::family(QStringLiteral("Arial")), 9);
    setFont(arial);
    setFixedSize(px(194.7), px(131.7));

    sstab_ = new QTabWidget(this);
    sstab_->setObjectName(QStringLiteral("SSTab"));
    sstab_->setGeometry(mmRect(0.1, 0.5, 194.5, 123.0));
    for (int n = 0; n < kTabs; ++n) {
        auto *page = new QWidget;
        sstab_->addTab(page, QString::fromUtf8(kTabCaptions[n]));

        auto *frame = new QFrame(page);
        frame->setObjectName(QStringLiteral("fraREITER"));
        frame->setProperty("index", n);
        frame->setGeometry(px(2.1), 0, px(187.6), px(105.6));
        frames_[n] = frame;

        auto *grid = new GridControl(frame);
        grid->setObjectName(QStringLiteral("msgFLX"));
        grid->setProperty("index", n);
        grid->setIndex(n);
        grid->setGeometry(mmRect(1.1, 3.4, 159.0, 101.1));
        grids_[n] = grid;

        auto *pic = new QWidget(frame);
        pic->setObjectName(QStringLiteral("picFLX"));
        pic->setProperty("index", n);
        pic->setGeometry(grid->x(), grid->y(), grid->width(), px(9));
        pic->setMouseTracking(true);
        pictures_[n] = pic;

        auto *txt = new QLineEdit(frame);
        txt->setObjectName(QStringLiteral("txtFLX"));
        txt->setProperty("index", n);
        editors_[n] = txt;

        auto *ins = new QPushButton(QStringLiteral("Zeile einfügen"), frame);
        ins->setObjectName(QStringLiteral("cmdH"));
        ins->setProperty("index", n);
        ins->setGeometry(mmRect(161.1, 3.4, 24.7, 7.1));
        ins->setAutoDefault(false);
        insertButtons_[n] = ins;

        auto *del = new QPushButton(QStringLiteral("Zeile entfernen"), frame);
        del->setObjectName(QStringLiteral("cmdW"));
        del->setProperty("index", n);
        del->setGeometry(mmRect(161.1, 10.6, 24.7, 7.1));
        del->setAutoDefault(false);
        removeButtons_[n] = del;

        connect(ins, &QPushButton::clicked, this, [this, n] { cmdH_Click(n); });
        connect(del, &QPushButton::clicked, this, [this, n] { cmdW_Click(n); });
        connect(grid, &GridControl::DblClick, this, [this, n] { flx_[n]->BEARBEITEN(0, 0); });
        connect(grid, &GridControl::KeyPress, this, [this, n](int ascii) { flx_[n]->BEARBEITEN(int16_t(ascii), 0); });
        connect(grid, &GridControl::Click, this, [this, n] { flx_[n]->EINFUEGEN(0); });
        connect(grid, &GridControl::Scroll, this, [this, n] {
            flx_[n]->EINFUEGEN(0);
            flx_[n]->BESCHRIFTEN();
        });
        connect(grid, &GridControl::MouseMove, this, [this, n](int, int, float x, float y) { flx_[n]->TOOLTIP(x, y); });
        grid->setMouseTracking(true);
    }

    // The frames are measured from the tab control's top, but a page begins below the tab
    // strip, whose height is known only once every tab is in it. A frame that reached past
    // its page would hide the grid's lower edge with its scroll bar.
    const int strip = sstab_->tabBar()->sizeHint().height();
    const int pageHeight = sstab_->height() - strip - 2;
    for (QFrame *frame : frames_)
        frame->move(frame->x(), std::clamp(px(15.9) - strip, 0, std::max(0, pageHeight - frame->height())));

    ok_ = editorButton(this, QStringLiteral("OK"), QStringLiteral("cmdOK"), mmRect(137.6, 123.8, 28.2, 7.1));
    cancel_ = editorButton(this, QStringLiteral("Abbrechen"), QStringLiteral("cmdABBRECHEN"),
                           mmRect(166.1, 123.8, 28.2, 7.1));
    connect(ok_, &QPushButton::clicked, this, &frmVVORGABEN::cmdOK_Click);
    connect(cancel_, &QPushButton::clicked, this, &frmVVORGABEN::cmdABBRECHEN_Click);
}

void frmVVORGABEN::setUpGrid(int n)
{
    const Columns &def = columnDefs(n);
    QList<FlexValue> widths, head1, head2, tips, types, formats, aligns;
    for (const ColumnDef &c : def) {
        widths << FlexValue(c.width);
        head1 << FlexValue(QString::fromLatin1(c.name));
        head2 << FlexValue(QString::fromUtf8(c.unit));
        tips << FlexValue(QString::fromUtf8(c.tip));
        types << FlexValue(c.type);
        formats << FlexValue(QString::fromLatin1(c.format));
        aligns << FlexValue(c.align);
    }
    clsFLX &f = *flx_[n];
    f.setEFLX(grids_[n]);
    f.setEPIC(pictures_[n]);
    f.setETXT(editors_[n]);
    f.setELSB(FlexValue::list(widths));
    // Every grid is wider than the window; the running number and the key stay in view, so
    // that each value is seen with the row it belongs to.
    grids_[n]->setFrozenCols(2);
    f.setELST1(FlexValue::list(head1));
    f.setELST2(FlexValue::list(head2));
    f.setELSTTT(FlexValue::list(tips));
    f.setELSTYP(FlexValue::list(types));
    f.setELFORMAT(FlexValue::list(formats));
    f.setELA(FlexValue::list(aligns));
    f.SCHRIFTEINSTELLUNGEN(QString(), 9, 0, 0, 0, 0);
    f.BESCHRIFTEN();
}

void frmVVORGABEN::loadTables()
{
    for (int n = 0; n < kTabs; ++n) {
        daten_[n] = std::make_unique<clsDATEN>(ctx_);
        daten_[n]->setETABELLE(tableName(n));
    }
    for (int n = 0; n < kTabs; ++n)
        daten_[n]->setESPID(QString());
    for (int n = 0; n < kTabs; ++n)
        daten_[n]->setEBOV(true);
    // The grids and the tables' states from one read of the file: another user's change lands
    // in both or in neither, so that the save finds every change it did not load. A file another
    // session holds is waited for once, before anything is read: a grid filled in part would
    // write away on OK whatever it lacks.
    const db::ConnectionPtr cnn = daten_[0]->connection();
    std::optional<WholeRead> oneRead;
    if (!beginWholeRead(oneRead, cnn,
                        ctx_.SPRACHE() == 1 ? QStringLiteral("The presets are not opened; nothing was changed.")
                                            : QStringLiteral("Die Vorgabewerte werden nicht geöffnet; es wurde "
                                                             "nichts geändert."),
                        QStringLiteral("Vorgabewerte"))) {
        presetsRead_ = false;
        for (int n = 0; n < kTabs; ++n)
            lockTable(n);
        return;
    }
    for (int n = 0; n < kTabs; ++n) {
        const QStringList cols = columns(n);
        // A column that could not be read has said so; the table is shown as far as it came,
        // and neither takes input nor is written.
        read_[n] = true;
        for (int c = 0; c < cols.size() && read_[n]; ++c)
            read_[n] = daten_[n]->DTFFM(cols[c], *flx_[n], QString::number(c), cols[0]);
        if (!read_[n])
            lockTable(n);
    }
    for (int n = 0; n < kTabs; ++n) {
        loaded_[n] = gridContents(*grids_[n]);
        // A state that cannot be read stays empty: the save then asks before it replaces the table.
        try {
            if (cnn && cnn->isOpen() && read_[n])
                fileState_[n] = tableState(cnn, tableName(n), columns(n)[0]);
        } catch (const VbError &) {
        }
    }
}

void frmVVORGABEN::lockTable(int n)
{
    grids_[n]->setBackColor(grids_[n]->BackColorFixed());
    grids_[n]->setEnabled(false);
    insertButtons_[n]->setEnabled(false);
    removeButtons_[n]->setEnabled(false);
}

bool frmVVORGABEN::hasTypedInput() const
{
    for (int n = 0; n < kTabs; ++n)
        if (editorHoldsTyping(editors_[n], editors_[n]->text(), *grids_[n]) || gridContents(*grids_[n]) != loaded_[n])
            return true;
    return false;
}

void frmVVORGABEN::cmdH_Click(int n)
{
    flx_[n]->EINFUEGEN(0);
    flx_[n]->ZEILEEINFUEGEN();
}

void frmVVORGABEN::cmdW_Click(int n)
{
    flx_[n]->EINFUEGEN(0);
    flx_[n]->ZEILEENTFERNEN();
}

void frmVVORGABEN::cmdABBRECHEN_Click()
{
    reject();
}

void frmVVORGABEN::cmdOK_Click()
{
    if (saving_)
        return;   // one save at a time: the accessor lets events in between rows
    saving_ = true;
    // An entry still open in a cell editor is part of what the user confirmed.
    for (int n = 0; n < kTabs; ++n)
        flx_[n]->EINFUEGEN(0);
    const bool saved = saveTables();
    saving_ = false;
    if (!saved)
        return;
    ctx_.setTag(QStringLiteral("OK"));
    accept();
}

bool frmVVORGABEN::saveTables()
{
    Guard g(QStringLiteral("VB-Fehler: "), QStringLiteral("OK"));
    db::ConnectionPtr cnn;
    g.step([&] {
        cnn = daten_[0]->connection();
        if (!cnn)
            vnt::raise(err::InvalidConnection, QStringLiteral("Die Vorgabedatenbank ist nicht geöffnet."));
    });
    if (!cnn)
        return false;

    // Only the tables the user changed are written: what another user saved meanwhile in any
    // other table stays as that user saved it.
    // A table the load did not read whole is never written: what it lacks would be lost.
    std::vector<int> changed;
    for (int n = 0; n < kTabs; ++n)
        if (read_[n] && gridContents(*grids_[n]) != loaded_[n])
            changed.push_back(n);
    if (changed.empty())
        return true;
    // Every column of every changed tab in turn: a value a table could not take would otherwise
    // leave that table half written.
    std::vector<std::pair<int, int>> columnsInTurn;
    for (int n : changed)
        for (int c = 0; c < columns(n).size(); ++c)
            columnsInTurn.emplace_back(n, c);
    for (;;) {
        // First, under the write lock the unit holds from its beginning, whether a table to be
        // replaced changed in the file since the grids were filled. The question is asked with
        // the file left to the others; the next round looks again.
        std::vector<std::pair<int, QByteArray>> meanwhile;
        bool failureTold = false;
        const bool complete = writeWhole(
            g, *cnn, int(columnsInTurn.size()) + 1,
            [&](int i) {
                if (i == 0) {
                    for (int n : changed) {
                        QByteArray now = tableState(cnn, tableName(n), columns(n)[0]);
                        if (now != fileState_[n])
                            meanwhile.emplace_back(n, std::move(now));
                    }
                    return meanwhile.empty();
                }
                const auto [n, c] = columnsInTurn[size_t(i - 1)];
                const QStringList cols = columns(n);
                return daten_[n]->DFTFM(cols[c], *flx_[n], QString::number(c), cols[0]);
            },
            &failureTold);
        if (complete)
            return true;
        if (meanwhile.empty() || g.failed() || failureTold) {
            // A failure's box of its kind, and a refusal of SQL another user put into the file,
            // was the one box of the OK.
            if (!failureTold && g.lastError() != err::ForeignContents)
                ui::MsgBox(QStringLiteral("Die Vorgabewerte wurden nicht gespeichert; keine Tabelle wurde geändert."),
                           ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Vorgabewerte"));
            return false;
        }
        std::vector<int> tables;
        for (const auto &[n, state] : meanwhile)
            tables.push_back(n);
        if (!replaceAsked(tables, cnn->path()))
            return false;
        for (auto &[n, state] : meanwhile)
            fileState_[n] = std::move(state);
    }
}

bool frmVVORGABEN::replaceAsked(const std::vector<int> &tables, const QString &file) const
{
    const bool en = ctx_.SPRACHE() == 1;
    QStringList names;
    for (int n : tables)
        names << (en ? QStringLiteral("\"%1\"") : QStringLiteral("„%1“")).arg(QString::fromUtf8(kTabCaptions[n]));
    const bool one = tables.size() == 1;
    const QString text =
        en ? (one ? QStringLiteral("The table %1 of the preset database %2 was changed elsewhere (by another user or "
                                   "program) since this window was opened; you changed it too.\n\nReplace it with "
                                   "your values? The other changes in it are then lost.\n")
                  : QStringLiteral("The tables %1 of the preset database %2 were changed elsewhere (by another user "
                                   "or program) since this window was opened; you changed them too.\n\nReplace them "
                                   "with your values? The other changes in them are then lost.\n"))
                 + QStringLiteral("No saves nothing, and your entries stay in the window.")
           : (one ? QStringLiteral("Die Tabelle %1 der Vorgabedatenbank %2 wurde seit dem Öffnen dieses Fensters "
                                   "anderweitig geändert (von einem anderen Benutzer oder Programm); Sie haben sie "
                                   "auch geändert.\n\nSoll sie durch Ihre Werte ersetzt werden? Die anderen "
                                   "Änderungen darin gehen dann verloren.\n")
                  : QStringLiteral("Die Tabellen %1 der Vorgabedatenbank %2 wurden seit dem Öffnen dieses Fensters "
                                   "anderweitig geändert (von einem anderen Benutzer oder Programm); Sie haben sie "
                                   "auch geändert.\n\nSollen sie durch Ihre Werte ersetzt werden? Die anderen "
                                   "Änderungen darin gehen dann verloren.\n"))
                 + QStringLiteral("Bei Nein wird nichts gespeichert, und Ihre Eingaben bleiben im Fenster.");
    return ui::MsgBox(text.arg(names.join(QStringLiteral(", ")), file),
                      ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QStringLiteral("Vorgabewerte"))
           == ui::vbYes;
}

bool frmVVORGABEN::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        for (int n = 0; n < kTabs; ++n)
            if (watched == pictures_[n]) {
                const auto *m = static_cast<QMouseEvent *>(event);
                flx_[n]->TOOLTIP(float(m->position().x() * GridControl::kTwipsPerPixel),
                                 float(m->position().y() * GridControl::kTwipsPerPixel));
            }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Keypad decimals are typed as the locale's decimal sign, so that saving reads the number as
    // the user meant it; Esc leaves the editor itself open with its edits.
    EditorKeys keys;
    keys.decimalSign = ctx_.DEZIMALPUNKT().isEmpty() ? sys::decimalSign() : ctx_.DEZIMALPUNKT();
    keys.quit = [this] {
        if (onQuit)
            onQuit();
    };
    keys.escape = [this] { ctx_.stbMAIN_PanelClick(9); };
    keys.help = [this] {
        if (onHelp)
            onHelp();
    };
    return filterEditorKey(this, watched, event, keys);
}

} // namespace vnt
