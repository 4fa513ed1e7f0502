// The preset editor: one tab and one typed grid per preset table (carrier rigs, casings,
// cutting tools, conveying tools, rocks, unit-cost sets), loaded whole from the preset
// database; when the user confirms, the tables the user changed are written back whole, in one
// transaction, after asking about any of them another user changed in the file meanwhile.
#pragma once

#include "data/clsDATEN.h"
#include "grid/GridControl.h"
#include "grid/clsFLX.h"
#include "platform/RunContext.h"
#include "platform/TypedInput.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QPushButton;
class QTabWidget;

namespace vnt {

class frmVVORGABEN : public QDialog, public TypedInput {
    Q_OBJECT
public:
    static constexpr int kTabs = 6;

    // Builds the window and loads the six tables.
    explicit frmVVORGABEN(RunContext &ctx, QWidget *parent = nullptr);
    ~frmVVORGABEN() override;

    // A value typed, a row put in or taken out since the tables were loaded: the quit asks
    // before it is dropped.
    bool hasTypedInput() const override;

    // The main window's quit and help commands, for Alt+Q and F1.
    std::function<void()> onQuit;
    std::function<void()> onHelp;

    // False when the preset file could not be read at all (the user has been told): nothing of
    // it is shown, and the window is not to be opened.
    bool presetsRead() const { return presetsRead_; }

    // The table, its columns in grid order, for tab n.
    static QString tableName(int n);
    static QStringList columns(int n);

    // Commands of the window.
    void cmdOK_Click();
    void cmdABBRECHEN_Click();
    void cmdH_Click(int n);
    void cmdW_Click(int n);

    // The window's parts, for the tests and the main window.
    QTabWidget *SSTab() const { return sstab_; }
    GridControl *msgFLX(int n) const { return grids_[n]; }
    QLineEdit *txtFLX(int n) const { return editors_[n]; }
    QWidget *picFLX(int n) const { return pictures_[n]; }
    QPushButton *cmdH(int n) const { return insertButtons_[n]; }
    QPushButton *cmdW(int n) const { return removeButtons_[n]; }
    QPushButton *cmdOK() const { return ok_; }
    QPushButton *cmdABBRECHEN() const { return cancel_; }
    clsFLX &flx(int n) const { return *flx_[n]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void setUpGrid(int n);
    void loadTables();
    // Table n shows what it could not read whole: it takes no input and is never written.
    void lockTable(int n);
    // Writes the tables the user changed; false when nothing was written.
    bool saveTables();
    // Whether the user lets their tables n replace what another user changed in them.
    bool replaceAsked(const std::vector<int> &tables, const QString &file) const;

    RunContext &ctx_;
    QTabWidget *sstab_ = nullptr;
    std::array<QFrame *, kTabs> frames_{};
    std::array<GridControl *, kTabs> grids_{};
    std::array<QWidget *, kTabs> pictures_{};
    std::array<QLineEdit *, kTabs> editors_{};
    std::array<QPushButton *, kTabs> insertButtons_{}, removeButtons_{};
    QPushButton *ok_ = nullptr, *cancel_ = nullptr;
    std::array<std::shared_ptr<clsFLX>, kTabs> flx_{};
    std::array<std::unique_ptr<clsDATEN>, kTabs> daten_{};
    std::array<QStringList, kTabs> loaded_{};   // each grid as the tables filled it
    // Each table as the file held it when the grids were filled, or when the user then agreed
    // to replace another user's change in it.
    std::array<QByteArray, kTabs> fileState_{};
    std::array<bool, kTabs> read_{};   // each table read whole into its grid
    bool presetsRead_ = true;
    bool saving_ = false;
};

} // namespace vnt
