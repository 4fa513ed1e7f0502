// Result page 2: the six preset tables of the preset database (carrier rigs, casings, cutting
// tools, conveying tools, rocks, unit-cost sets), each in its own picture box with a scroll
// bar, laid out as on the printed sheet. It shows no data of the evaluated record itself.
#pragma once

#include "pages/record/PresetTableTexts.h"
#include "pages/common/ResultPage.h"

#include <array>
#include <memory>

namespace vnt {

class clsDATEN;

class mdiSEITE2 : public ResultPage {
    Q_OBJECT
public:
    // Loads the page: lays it out, reads the preset tables and draws them.
    explicit mdiSEITE2(RunContext &ctx, QWidget *parent = nullptr);
    ~mdiSEITE2() override;

    // The figure procedures: 0 the picture box on screen, 1 the printer at the box's place
    // plus XDL, YDO millimetres, any other value draws again with the previous object.
    void BILD11(int OBJ, float XDL, float YDO);
    void BILD12(int OBJ, float XDL, float YDO);
    void BILD13(int OBJ, float XDL, float YDO);
    void BILD14(int OBJ, float XDL, float YDO);
    void BILD2(int OBJ, float XDL, float YDO);
    void BILD3(int OBJ, float XDL, float YDO);

    void Form_Unload() override;

    const PresetTableTexts &tables() const { return T_; }

protected:
    QList<Figure> figures() override;
    QString printErrorTitle() const override { return QStringLiteral("Drucken von Seite 2"); }
    PageHeaderContent headerContent() const override;

private:
    void Form_Load();
    // The table of the six at `index` through the pages' table procedure; its objects stay in
    // the slot of its figure number (11, 12, 13, 14, 2 or 3).
    void drawPresetTable(int index, int OBJ, float XDL, float YDO);
    const CellArray &headOf(int index) const;
    const CellArray &bodyOf(int index) const;

    // On paper a table longer than its box takes the room the sheet has free below the lowest
    // row of boxes: its row of boxes grows by what its longest table wants (a share of the
    // room where all rows want more), and the rows below move down by as much.
    struct SheetPlace {
        float down = 0;   // how far the table's row moves down, millimetres
        float room = 0;   // how far the table may reach below its box
    };
    std::array<SheetPlace, 6> sheetPlaces() const;
    // Millimetres below its box the printed table needs to show every row.
    double roomWanted(int index) const;

    std::array<std::unique_ptr<clsDATEN>, 6> accessors_;
    PresetTableTexts T_;
};

} // namespace vnt
