// The evaluation-options dialog of the first record page. It reads the options of the active
// record and the unit-cost sets when it loads, keeps the staff-cost rule of the chosen set in
// the cost options, and writes the options back only on OK.
#include "pages/record/frmKONTEXT1.h"

#include "data/clsDATEN.h"
#include "pages/common/PageDialogs.h"
#include "platform/Guard.h"
#include "platform/HeldFiles.h"
#include "platform/WholeRead.h"
#include "platform/db/Database.h"
#include "platform/ui.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace vnt {

namespace {

const QString kTitel = QStringLiteral("Kontextmenü Seite 1");

// Runs a procedure of the dialog under its error box, so that a failed conversion neither
// escapes into the window system nor goes unseen.
template <class F>
void guarded(F &&f)
{
    Guard g(QStringLiteral("VB-Fehler: "), kTitel);
    g.step(f);
}

} // namespace

frmKONTEXT1::frmKONTEXT1(RunContext &ctx, QWidget *parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmKONTEXT1"));
    setWindowTitle(kTitel);

    lblKENK = new QLabel(QStringLiteral("Einheitskostenvorgabewerte"), this);
    lblKENK->setObjectName(QStringLiteral("lblKENK"));
    cboKENK = new QComboBox(this);
    cboKENK->setObjectName(QStringLiteral("cboKENK"));
    cboKENK->setEditable(true);
    // A typed key stays a typed key: it must not become a new list entry on Enter.
    cboKENK->setInsertPolicy(QComboBox::NoInsert);
    cboKENK->setMinimumContentsLength(16);
    auto *kopf = new QHBoxLayout;
    kopf->addWidget(lblKENK);
    kopf->addWidget(cboKENK, 1);

    fraZAUF = new QGroupBox(QStringLiteral("Bohrzeitaufschlüsselung"), this);
    fraZAUF->setObjectName(QStringLiteral("fraZAUF"));
    auto *zauf = new QVBoxLayout(fraZAUF);
    const QString zaufTexte[2] = {QStringLiteral("Netto- und Nebenzeiten"),
                                  QStringLiteral("Aufschlüsselung der Nebenzeiten")};
    for (int i = 0; i < 2; ++i) {
        optZAUF[i] = new QRadioButton(zaufTexte[i], fraZAUF);
        optZAUF[i]->setObjectName(QStringLiteral("optZAUF"));
        optZAUF[i]->setProperty("index", i);
        zauf->addWidget(optZAUF[i]);
        connect(optZAUF[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !busy_)
                ZAUF_ = int16_t(i);
        });
    }
    zauf->addStretch();

    fraK = new QGroupBox(QStringLiteral("Kostenaufschlüsselung"), this);
    fraK->setObjectName(QStringLiteral("fraK"));
    auto *k = new QVBoxLayout(fraK);
    const QString kTexte[4] = {QStringLiteral("Geräte- und Personalkosten"),
                               QStringLiteral("Nach Arbeitszeitanteilen aufgeschlüsselte Personalkosten"),
                               QStringLiteral("Nach Arbeitszeitanteilen aufgeschlüsselte Gerätekosten"),
                               QStringLiteral("nach Gerätetypen aufgeschlüsselte Gerätekosten")};
    for (int i = 0; i < 4; ++i) {
        optK[i] = new QRadioButton(kTexte[i], fraK);
        optK[i]->setObjectName(QStringLiteral("optK"));
        optK[i]->setProperty("index", i);
        k->addWidget(optK[i]);
        connect(optK[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !busy_)
                K_ = int16_t(i);
        });
    }
    auto *optionen = new QHBoxLayout;
    optionen->addWidget(fraZAUF);
    optionen->addWidget(fraK);

    fraSCHALTFLAECHEN = okCancelFrame(this, cmdOK, cmdABBRECHEN, true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(kopf);
    layout->addLayout(optionen);
    layout->addWidget(fraSCHALTFLAECHEN);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cboKENK, &QComboBox::editTextChanged, this, [this] { cboKENK_Change(); });
    connect(cboKENK, &QComboBox::activated, this, [this] { cboKENK_Change(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdABBRECHEN, &QPushButton::clicked, this, &QDialog::reject);

    callOnResize(*this, [this] { Form_Resize(); });
    Form_Load();
}

frmKONTEXT1::~frmKONTEXT1() = default;

void frmKONTEXT1::present(RunContext &ctx, const std::function<void()> &NEUZEICHNEN)
{
    showThenRedraw<frmKONTEXT1>(ctx, NEUZEICHNEN);
}

void frmKONTEXT1::Form_Load()
{
    // Nothing the user sees yet: the list and the key field must not run the staff-cost rule
    // while they are filled.
    busy_ = true;
    // The options from one state of the working copy, and the sets and their staff-cost marks
    // from one state of the preset file, which other sessions write too: a file another holds is
    // waited for and told once, and not read again while the dialog is open. Without them the
    // rule between set and breakdown cannot be kept: the options are shown as stored, or not at
    // all, and stay so.
    const OneWaitPerFile load;
    const QString unchanged = ctx_.SPRACHE() == 1
                                  ? QStringLiteral("The options cannot be changed now; they stay as they are stored.")
                                  : QStringLiteral("Die Optionen können jetzt nicht geändert werden; sie bleiben, "
                                                   "wie sie gespeichert sind.");
    std::optional<WholeRead> options, presets;
    const bool optionsRead = beginWholeRead(options, ctx_.cnnX(), unchanged, kTitel);
    v3_ = std::make_unique<clsDATEN>(ctx_);
    v3_->setETABELLE(QStringLiteral("VANT_V3"));
    v3_->setEBOV(true);
    v3_->setESPID(QString());
    cboKENK->clear();
    presetsRead_ = beginWholeRead(presets, v3_->connection(), unchanged, kTitel);
    if (presetsRead_)
        guarded([&] {
            if (!v3_->DTFMM(QStringLiteral("KENK"), *cboKENK))
                ui::MsgBox(QStringLiteral("Sie müssen Vorgabewerte für die Kosten eingeben!"), ui::vbOKOnly,
                           QStringLiteral("HINWEIS!"));
        });
    cboKENK->setCurrentIndex(-1);
    cboKENK->setEditText(QString());

    e6_ = std::make_unique<clsDATEN>(ctx_);
    e6_->setETABELLE(QStringLiteral("E6"));
    if (optionsRead) {
        guarded([&] { e6_->DTVT(QStringLiteral("KENK"), KENK_); });
        guarded([&] { e6_->DTVI(QStringLiteral("K"), K_); });
        guarded([&] { e6_->DTVI(QStringLiteral("ZAUF"), ZAUF_); });
    }
    presetsRead_ = presetsRead_ && optionsRead;
    if (presetsRead_)
        readStaffCostMarks();
    if (!presetsRead_) {
        const QString stored = KENK_;
        KENK_.clear();
        VORGABENANZEIGEN();
        busy_ = true;
        KENK_ = stored;
        cboKENK->setEditText(stored);
        for (QWidget *w : std::initializer_list<QWidget *>{cboKENK, fraZAUF, fraK, cmdOK})
            w->setEnabled(false);
        busy_ = false;
        return;
    }
    KENKPG_ = kenkpgOf(KENK_);
    busy_ = false;

    VORGABENANZEIGEN();
}

namespace {

// A set's key as the database compares it: without regard to the case of ASCII letters.
QString setKey(QString kenk)
{
    for (QChar &c : kenk)
        if (c.unicode() < 128)
            c = c.toLower();
    return kenk;
}

}   // namespace

void frmKONTEXT1::readStaffCostMarks()
{
    QStringList keys;
    for (int i = 0; i < cboKENK->count(); ++i)
        keys << cboKENK->itemText(i);
    keys << KENK_;
    v3_->setESPK1(QStringLiteral("KENK"));
    for (const QString &kenk : keys) {
        if (kenkpg_.contains(setKey(kenk)))
            continue;
        int16_t kenkpg = 0;
        v3_->setESPK1W(kenk);
        guarded([&] { v3_->DTVI(QStringLiteral("KENKPG"), kenkpg); });
        kenkpg_.insert(setKey(kenk), kenkpg);
    }
    v3_->setESPK1(QString());
}

int16_t frmKONTEXT1::kenkpgOf(const QString &kenk) const
{
    // A key that names no set has no row, and so no mark.
    return kenkpg_.value(setKey(kenk), 0);
}

void frmKONTEXT1::VORGABENANZEIGEN()
{
    busy_ = true;
    if (!KENK_.isEmpty()) {
        int gefunden = cboKENK->findText(KENK_, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The databases treat keys without regard to case, and so do the result pages: a set
        // stored as "k1" is the set "K1", and must not be dropped by the next OK.
        if (gefunden < 0)
            gefunden = cboKENK->findText(KENK_, Qt::MatchFixedString);
        if (gefunden >= 0) {
            cboKENK->setCurrentIndex(gefunden);
            KENK_ = cboKENK->itemText(gefunden);
        } else {
            cboKENK->setCurrentIndex(-1);
            cboKENK->setEditText(QString());
            KENK_.clear();
        }
    }
    // Values no option stands for (a row written elsewhere) show as the first option rather
    // than as no option at all; only OK stores them.
    if (ZAUF_ < 0 || ZAUF_ > 1)
        ZAUF_ = 0;
    if (K_ < 0 || K_ > 3)
        K_ = 0;
    optZAUF[ZAUF_]->setChecked(true);
    if (KENKPG_ == 1) {
        if (K_ == 1)
            K_ = 0;
        optK[1]->setEnabled(false);
    }
    optK[K_]->setChecked(true);
    busy_ = false;
}

void frmKONTEXT1::PERSONALKOSTENPRUEFEN()
{
    KENKPG_ = kenkpgOf(KENK_);
    if (KENKPG_ == 1) {
        if (K_ == 1)
            K_ = 0;
        optK[1]->setEnabled(false);
    } else {
        optK[1]->setEnabled(true);
        optK[2]->setEnabled(true);
        optK[3]->setEnabled(true);
    }
    optK[K_]->setChecked(true);
}

void frmKONTEXT1::cboKENK_Change()
{
    if (busy_)
        return;
    KENK_ = cboKENK->currentText();
    keyChosen_ = true;
    PERSONALKOSTENPRUEFEN();
}

void frmKONTEXT1::cmdOK_Click()
{
    if (!presetsRead_)
        return;   // the options shown could not be checked against the sets: nothing is stored
    // The options are one choice and are stored as one, or not at all: a run ended half-way
    // through, a write refused or a file another program holds leaves them as they were, and
    // the choice stays in the dialog to be confirmed again. The unit takes the file's write lock
    // as it begins, so that a file held past the wait is one wait and one box, before any write.
    std::optional<db::TransactionScope> unit;
    guarded([&] {
        unit.emplace(*ctx_.cnnX(), db::TransactionScope::Unchanged::Discard, db::TransactionScope::Lock::AtBegin);
    });
    if (!unit)
        return;
    // A write that fails has shown its box; none after it is made.
    bool written = true;
    const auto write = [&](const std::function<bool()> &f) {
        if (written) {
            written = false;
            guarded([&] { written = f(); });
        }
    };
    // The field shows only a set that is there: a stored key whose set has gone, or that is
    // spelled in another case, is the user's until another is chosen or the field is emptied.
    if (keyChosen_)
        write([&] { return e6_->DVTT(QStringLiteral("KENK"), KENK_); });
    write([&] { return e6_->DVTI(QStringLiteral("K"), K_); });
    write([&] { return e6_->DVTI(QStringLiteral("ZAUF"), ZAUF_); });
    bool committed = false;
    if (written)
        guarded([&] {
            unit->commit();
            committed = true;
        });
    if (!committed)
        return;
    accept();
}

void frmKONTEXT1::Form_Resize() { placeOnScreen(*this, 0.01, 0.01); }

} // namespace vnt
