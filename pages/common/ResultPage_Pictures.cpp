// The figure boxes of a page as the printed sheet draws them, for the word processor: what the
// screen shows of a box is what fits its window, the sheet shows the whole figure.
#include "pages/common/ResultPage.h"

#include "platform/system.h"

#include <QImage>

#include <algorithm>

namespace vnt {

std::vector<ResultPage::PrintedPicture> ResultPage::printedPictures(double dotsPerMm)
{
    BusyScope busy;
    // The boxes in the order of their first figure, each with every figure drawn into it.
    std::vector<std::pair<PictureBox *, QList<Figure>>> boxes;
    for (const Figure &f : figures()) {
        PictureBox *box = pictureBox(QStringLiteral("pic") + f.name);
        if (!box)
            continue;
        auto it = std::find_if(boxes.begin(), boxes.end(), [box](const auto &b) { return b.first == box; });
        if (it == boxes.end())
            it = boxes.insert(boxes.end(), {box, {}});
        it->second.append(f);
    }
    std::vector<PrintedPicture> out;
    // The sheet and the screen drawn again after it are one pass: what the screen shows is what
    // the frames held before.
    drawingPass(
        [&] {
            {
                // The print job's sheet, A4 landscape, as the figures take their places on it.
                const auto sheet = std::make_shared<SheetImageSurface>(QSizeF(297, 210), dotsPerMm);
                struct TargetScope {
                    std::shared_ptr<Surface> &target, previous;
                    ~TargetScope() { target = previous; }
                } scope{printTarget_, printTarget_};
                printTarget_ = sheet;
                for (const auto &[box, figs] : boxes) {
                    sheet->clear();
                    QRectF place;
                    for (const Figure &f : figs) {
                        f.draw(1, f.xdl, f.ydo);
                        sys::DoEvents();
                        place |= boxRectMm(box).translated(f.xdl, f.ydo);
                    }
                    QRectF onSheet;
                    const QImage picture = sheet->drawnAround(place, &onSheet);
                    out.push_back({box, picture, onSheet});
                }
            }
            // The objects the scroll bars and later target codes draw through are the screen's again.
            redrawFigures();
        },
        Pass::Shown);
    return out;
}

} // namespace vnt
