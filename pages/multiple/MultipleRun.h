// One run of the multiple evaluation: what the pages of its chain share beyond the tables.
// Page 1 makes it at its load and hands it to every page it loads; each page joins it, so
// that a choice made on one page reaches the others, and a note is given once per run.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace vnt {

namespace multiple {
struct PageSums;
}

class MultiplePage;

class MultipleRun {
public:
    void join(MultiplePage *page);
    // The pages of the chain in loading order, those still loaded.
    QList<MultiplePage *> pages() const;

    // "No section fitted any combination": every page that finds it would say so; the user
    // hears it once per run.
    void noSectionFound();
    bool noSectionTold() const { return noSectionTold_; }
    // Active records never evaluated have no sections: the note that no section was found names
    // them, and where other records had sections the user hears once that these are left out.
    void setRecordsWithoutResults(const QStringList &names) { withoutResults_ = names; }
    void recordsWithoutResultsLeftOut();
    // The names of the active records less those left out: the records the pages' sums come
    // from, as their headers name them.
    QStringList comparedRecords(const QStringList &active) const;

    // The gross/net choice was stored: every page but the one that made it takes it over.
    void grossNetChanged(int16_t VZ, MultiplePage *from);

    // Page 1's data step could not store this run's sums (a read or the write failed, and the
    // user was told): what the run has instead, the sums and statistics computed in memory,
    // or none at all.
    // The pages after it show this rather than the tables, which then hold an earlier run.
    void keepUnstoredSums(const multiple::PageSums &sums);
    const multiple::PageSums *unstoredSums() const { return unstored_.get(); }

    // The command that loads page 1 stores the run's results (its sums, the frames of its pages)
    // and its own rows as one unit. The unit begins once the combinations are chosen: the
    // editor's rows are the user's and stay stored whatever becomes of the run. Page 1 calls
    // resultsBegin when its editor has closed; the command says what that does for the time of
    // its load (each returns the one it replaces). Without one a load stores as it goes.
    using ResultsBegin = std::function<void()>;
    static ResultsBegin setResultsBegin(ResultsBegin begin);
    static void resultsBegin();

private:
    QList<QPointer<MultiplePage>> pages_;
    bool noSectionTold_ = false;
    QStringList withoutResults_;
    bool leftOutTold_ = false;
    std::shared_ptr<const multiple::PageSums> unstored_;
};

} // namespace vnt
