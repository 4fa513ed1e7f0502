// The list and the marks are matched by record id: names need not be unique in letter case,
// nor present at all, for the marks to land on the right records.
#include "frame/frmAUSWAHL.h"

#include "platform/Guard.h"
#include "platform/db/Database.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <QCloseEvent>
#include <QHash>
#include <QItemSelection>
#include <QListWidget>
#include <QPushButton>

#include <optional>

namespace vnt {

namespace {
const QString kError = QStringLiteral("VB-Error: ");
constexpr int kTwips = 15;
} // namespace

frmAUSWAHL::frmAUSWAHL(RunContext &ctx, QWidget *parent)
    : QDialog(parent ? parent : ctx.mainWidget()), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmAUSWAHL"));
    setModal(true);
    setFixedSize(2565 / kTwips, 4560 / kTwips);
    lstKEN = new QListWidget(this);
    lstKEN->setObjectName(QStringLiteral("lstKEN"));
    lstKEN->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstKEN->setGeometry(240 / kTwips, 330 / kTwips, 2070 / kTwips, 2865 / kTwips);
    // At a fractional scale factor the list's inner area, rounded outwards to whole device
    // pixels, would paint its ground over the right edge of the frame; the list paints the
    // ground itself under the frame instead.
    lstKEN->viewport()->setAutoFillBackground(false);
    lstKEN->setAutoFillBackground(true);
    lstKEN->setBackgroundRole(QPalette::Base);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(570 / kTwips, 3390 / kTwips, 1440 / kTwips, 400 / kTwips);
    cmdOK->setDefault(true);
    cmdABBRECHEN = new QPushButton(QStringLiteral("Abbrechen"), this);
    cmdABBRECHEN->setObjectName(QStringLiteral("cmdABBRECHEN"));
    cmdABBRECHEN->setGeometry(570 / kTwips, 3870 / kTwips, 1440 / kTwips, 400 / kTwips);
    setTabOrder(cmdOK, cmdABBRECHEN);
    setTabOrder(cmdABBRECHEN, lstKEN);
    // The dialog opens where its tab order starts.
    cmdOK->setFocus(Qt::OtherFocusReason);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdABBRECHEN, &QPushButton::clicked, this, [this] { cmdABBRECHEN_Click(); });
    connect(lstKEN, &QListWidget::itemSelectionChanged, this, [this] { lstKEN_Click(); });
    // A click that leaves the selection as it was still shows the entry's comment.
    connect(lstKEN, &QListWidget::itemClicked, this, [this] {
        if (!BOLADEN)
            lstKEN->setToolTip(KOMLISTE.value(lstKEN->currentRow()));
    });
    Form_Load();
}

void frmAUSWAHL::Form_Load()
{
    BOLADEN = true;
    mode_ = ctx_.Tag();
    const bool en = ctx_.SPRACHE() == 1;
    QString caption = QStringLiteral("Auswahl");
    if (mode_ == QLatin1String("A"))
        caption = en ? QStringLiteral("File/Select") : QStringLiteral("Datei/Auswahl");
    else if (mode_ == QLatin1String("O"))
        caption = en ? QStringLiteral("File/Open") : QStringLiteral("Datei/Öffnen");
    else if (mode_ == QLatin1String("L"))
        caption = en ? QStringLiteral("File/Delete") : QStringLiteral("Datei/Löschen");
    setWindowTitle(caption);
    if (en)
        cmdABBRECHEN->setText(QStringLiteral("Cancel"));

    Guard g(kError, windowTitle());
    g.step([] { sys::setHourglass(true); });
    // Read once from the first row on, only the columns the list shows; the entries and their
    // marks go into the list at once, so that its cost does not grow with the entries before.
    db::Recordset rs;
    bool opened = false;
    g.step([&] {
        rs.Open(QStringLiteral("SELECT [ID],[KEN],[KOM],[AKT] FROM [E1] WHERE ID>0 ORDER BY [KEN]"), ctx_.cnnX(),
                db::CursorType::ForwardOnly);
        opened = true;
    });
    QStringList names;
    std::vector<int> marked;
    while (opened && !g.left()) {
        bool atEnd = true;
        g.step([&] { atEnd = rs.isEOF(); });
        if (atEnd || g.left())
            break;
        g.step([&] {
            const Variant kom = rs.Fields(2);
            names << rs.Fields(1).text();
            ids_.push_back(rs.Fields(0).toLong());
            KOMLISTE << (kom.isNull() ? QString() : kom.text());
            if (rs.Fields(3).toBool() && !(mode_ == QLatin1String("O") && !marked.empty()))
                marked.push_back(int(names.size()) - 1);
        });
        g.step([&] { rs.MoveNext(); });
    }
    if (KOMLISTE.isEmpty())
        KOMLISTE << QString();
    g.always([&] { rs.Close(); });
    g.always([&] { fillList(names, marked); });
    if (g.left()) {
        sys::setHourglass(false);
        return;   // the rules stay off for a list that was not loaded in full
    }
    g.step([&] {
        if (QWidget *main = ctx_.mainWidget())
            move(main->width() / 5, (main->height() - height()) / 3);
    });
    sys::setHourglass(false);
    BOLADEN = false;
}

void frmAUSWAHL::fillList(const QStringList &names, const std::vector<int> &marked)
{
    lstKEN->addItems(names);
    // Neighbouring marks become one range of the selection.
    QItemSelection selection;
    for (size_t k = 0; k < marked.size();) {
        size_t last = k;
        while (last + 1 < marked.size() && marked[last + 1] == marked[last] + 1)
            ++last;
        selection.select(lstKEN->model()->index(marked[k], 0), lstKEN->model()->index(marked[last], 0));
        k = last + 1;
    }
    lstKEN->selectionModel()->select(selection, QItemSelectionModel::Select);
}

QHash<int32_t, bool> frmAUSWAHL::listedMarks() const
{
    std::vector<bool> selected(ids_.size(), false);
    for (const QModelIndex &i : lstKEN->selectionModel()->selectedIndexes())
        if (i.row() >= 0 && size_t(i.row()) < selected.size())
            selected[size_t(i.row())] = true;
    QHash<int32_t, bool> marks;
    marks.reserve(qsizetype(ids_.size()));
    // The first entry of an id counts, as a search from the top would find it.
    for (size_t k = 0; k < ids_.size(); ++k)
        if (!marks.contains(ids_[k]))
            marks.insert(ids_[k], selected[k]);
    return marks;
}

void frmAUSWAHL::lstKEN_Click()
{
    if (BOLADEN || applyingRule_)
        return;
    const int k = lstKEN->currentRow();
    if (k < 0 || k >= lstKEN->count())
        return;
    applyingRule_ = true;
    Guard g(kError, windowTitle());
    const int selected = int(lstKEN->selectedItems().size());
    if (mode_ == QLatin1String("O") && selected > 1) {
        g.step([&] { lstKEN->item(k)->setSelected(false); });
    } else if (mode_ == QLatin1String("A") && selected >= 2) {
        const QString name = lstKEN->item(k)->text();
        const QString message = ctx_.SPRACHE() == 1 ? QStringLiteral("File ") + name + QStringLiteral(" has to be calculated first!")
                                                    : QStringLiteral("Datensatz ") + name + QStringLiteral(" muß zuerst einzeln ausgewertet werden!");
        db::Recordset rs;
        g.step([&] { rs.Open(QStringLiteral("SELECT [BONEU] FROM [A1] WHERE [ID]=") + QString::number(ids_[size_t(k)]), ctx_.cnnX()); });
        g.step([&] {
            if (rs.isEOF()) {
                ui::MsgBox(message, ui::vbOKOnly | ui::vbExclamation, windowTitle());
                lstKEN->item(k)->setSelected(false);
            } else if (rs.Fields(QStringLiteral("BONEU")).toBool()) {
                ui::MsgBox(message, ui::vbOKOnly | ui::vbExclamation, windowTitle());
            }
        });
        g.always([&] { rs.Close(); });
    }
    if (!g.left())
        lstKEN->setToolTip(KOMLISTE.value(k));
    applyingRule_ = false;
}

void frmAUSWAHL::cmdOK_Click()
{
    Guard g(kError, windowTitle());
    g.step([] { sys::setHourglass(true); });
    // The marks are one choice and are stored as one: a run ended half-way through leaves the
    // marks as they were, and Cancel in an error box takes back the rows set before it.
    std::optional<db::TransactionScope> unit;
    g.step([&] { unit.emplace(ctx_.cnnX(), db::TransactionScope::Unchanged::Discard); });
    db::Recordset rs;
    g.step([&] { rs.Open(QStringLiteral("SELECT [ID],[AKT] FROM [E1] WHERE ID>0"), ctx_.cnnX()); });
    // Each row finds its entry's mark by its id at once: a search through the list for every
    // row would grow with the square of the records.
    const QHash<int32_t, bool> marks = listedMarks();
    bool more = false;
    g.step([&] { more = rs.isOpen() && !rs.isEOF(); });
    while (more && !g.left()) {
        g.step([&] {
            const auto mark = marks.constFind(rs.Fields(0).toLong());
            if (mark != marks.cend()) {
                rs.setField(1, Variant(*mark));
                rs.Update();
            }
        });
        g.step([&] { rs.MoveNext(); });
        more = false;
        g.step([&] { more = !rs.isEOF(); });
    }
    g.always([&] { rs.Close(); });
    // Marks that could not be stored keep the dialog open, as a Cancel does.
    bool stored = !unit;
    if (unit)
        g.step([&] { unit->commit(); stored = true; });
    if (g.left() || !stored) {
        unit.reset();
        sys::setHourglass(false);
        return;   // the dialog stays open; the tag is not "OK"
    }
    ctx_.setTag(QStringLiteral("OK"));
    QDialog::accept();
    sys::setHourglass(false);
}

void frmAUSWAHL::cmdABBRECHEN_Click()
{
    ctx_.setTag(QStringLiteral("Abbrechen"));
    QDialog::reject();
}

void frmAUSWAHL::reject()
{
    if (closing_)
        QDialog::reject();
    else
        cmdABBRECHEN_Click();   // Esc is the cancel button
}

void frmAUSWAHL::closeEvent(QCloseEvent *e)
{
    closing_ = true;
    QDialog::closeEvent(e);
    closing_ = false;
}

} // namespace vnt
