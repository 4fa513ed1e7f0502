// What a Save leaves in the working copy of what it wrote into the project (its stamp before the
// write, the state the copy stands on after it), and what the next Save makes of a copy kept
// after a crash: a copy that refused the record, one reshaped to the project's page size on its
// way, one that a run recording nothing worked on since.
#include "SaveSupport.h"
#include "common/KilledSave.h"

#include <QDir>

using namespace vnt;
using namespace vnt::test;

namespace {

const QString kAnotherSession = QString::fromUtf8("von einer anderen Sitzung geändert");
const QString kUnproven = QStringLiteral("Das Projekt Demo trägt den Stand, den diese Arbeitskopie gespeichert hat");

// A project in mode with record P1, saved once by a run of the installation (adding P2); then a
// run (a process of its own) adds K7 and is killed by its Save right after the project's commit,
// before the working copy recorded it. reshaped: another program gives the project another page
// size while that run works, and its Save writes after the user's Ja.
void killASaveAfterItsCommit(Installation &inst, const char *mode, bool reshaped)
{
    killASave(inst, mode, "VANTREL_KILLED_AFTER_COMMIT", reshaped ? QStringLiteral("reshaped") : QString(),
              "SaveRecords.DISABLED_KilledAfterCommit", QStringLiteral("P1,P2,K7"));
    if (reshaped && !::testing::Test::HasFatalFailure())
        ASSERT_EQ(scalar(inst.projectDb(), QStringLiteral("PRAGMA page_size")), QStringLiteral("8192"));
}

// The next start keeps the interrupted copy (Ja); its Save, with the answer given where a
// question is expected. The boxes shown from the start on.
std::vector<ui::BoxRecord> keepAndSave(const Installation &inst, bool questionExpected, bool *saved)
{
    Boxes boxes;
    boxes.answer(ui::vbYes);   // keep the interrupted run's changes
    frmMAIN again;
    EXPECT_TRUE(again.MDIForm_Load(inst.program));
    if (questionExpected)
        boxes.answer(ui::vbYes);
    *saved = again.mnuSPEICHERN_Click();
    again.setGEAENDERT(false);
    again.endRun(1);
    return boxes.records();
}

} // namespace

// Another program gave a WAL project another page size; the Save writes the working copy made
// over in that size and is killed right after the project's commit. The project holds what that
// Save wrote: the next start keeps the copy, and its Save asks nothing.
TEST(SaveRecords, AReshapedWalProjectKilledAfterItsCommitIsNotAskedAboutAgain)
{
    Installation inst;
    killASaveAfterItsCommit(inst, "WAL", true);
    if (HasFatalFailure())
        return;
    bool saved = false;
    const auto boxes = keepAndSave(inst, false, &saved);
    EXPECT_TRUE(saved);
    ASSERT_EQ(boxes.size(), 1u);   // the interrupted-run question alone
    EXPECT_EQ(names(inst.projectDb()), QStringLiteral("P1,P2,K7"));
}

// A run that records nothing of a Save (an earlier version of the program, or one whose record
// failed) works on a copy kept after a Save killed past the project's commit, and ends
// abnormally. The copy cannot prove what that Save wrote: the question says so, and names no
// other session; Ja saves. Nobody worked on it since: no question.
TEST(SaveRecords, ACopyWorkedOnSinceAKilledSaveIsAskedAboutAsWhatIsKnown)
{
    for (const char *mode : {"DELETE", "WAL"})
        for (const bool workedOn : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (workedOn ? ", worked on since" : ", untouched since"));
            Installation inst;
            killASaveAfterItsCommit(inst, mode, false);
            if (HasFatalFailure())
                return;
            if (workedOn)
                sql(inst.working(), QStringLiteral("INSERT INTO E1 (ID, KEN, AKT) VALUES (8,'K8',0);"));
            bool saved = false;
            const auto boxes = keepAndSave(inst, workedOn, &saved);
            EXPECT_TRUE(saved);
            ASSERT_EQ(boxes.size(), workedOn ? 2u : 1u);
            if (workedOn) {
                EXPECT_TRUE(boxes[1].text.startsWith(kUnproven)) << boxes[1].text.toStdString();
                EXPECT_FALSE(boxes[1].text.contains(kAnotherSession)) << boxes[1].text.toStdString();
                EXPECT_EQ(boxes[1].style, ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2);
            }
            EXPECT_EQ(names(inst.projectDb()), workedOn ? QStringLiteral("P1,P2,K7,K8") : QStringLiteral("P1,P2,K7"));
        }
}

// The working copy refuses the record of a Save (no room, a fault of the disk): refused before the
// write (its stamp), nothing is written and the user is told why, naming the copy's folder;
// refused after it, the project is saved and the user is told that the copy could not record it.
// A crash after either, with the copy worked on since, brings no question naming another session.
TEST(SaveRecords, ARecordTheWorkingCopyRefusesIsToldAndNoLaterQuestionIsUntrue)
{
    const struct {
        const char *what;
        bool afterTheWrite;
        int error;
    } cases[] = {
        {"stamp, no room", false, SQLITE_FULL},
        {"stamp, disk fault", false, SQLITE_IOERR_WRITE},
        {"record after the write, no room", true, SQLITE_FULL},
        {"record after the write, disk fault", true, SQLITE_IOERR_WRITE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        fullProject(inst.projectDb());
        QByteArray working, project = QFile::encodeName(inst.projectDb());
        bool armed = false, projectWritten = false;
        installHookedFiles({.beforeWrite =
                                [&](const FileWrite &w) {
                                    const QByteArray name = w.name ? QByteArray(w.name) : QByteArray();
                                    if (!armed)
                                        return SQLITE_OK;
                                    if (name.startsWith(project))
                                        projectWritten = true;
                                    if (name.startsWith(working) && projectWritten == c.afterTheWrite) {
                                        armed = false;
                                        return c.error;
                                    }
                                    return SQLITE_OK;
                                }},
                           true);
        {
            Boxes boxes;
            frmMAIN run;
            ASSERT_TRUE(run.MDIForm_Load(inst.program));
            working = QFile::encodeName(run.XMDBPFAD());
            addRecord(run, 7, QStringLiteral("A7"));
            armed = true;
            boxes.answer(ui::vbOK);
            EXPECT_EQ(run.mnuSPEICHERN_Click(), c.afterTheWrite);
            installHookedFiles({}, true);
            ASSERT_EQ(boxes.records().size(), 1u);
            const QString &told = boxes.records()[0].text;
            EXPECT_TRUE(told.startsWith(c.afterTheWrite ? QStringLiteral("Das Projekt Demo wurde gespeichert, doch")
                                                        : QStringLiteral("Das Projekt Demo wurde nicht gespeichert")))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QDir::toNativeSeparators(QFileInfo(inst.working()).path()))) << told.toStdString();
            EXPECT_EQ(names(inst.projectDb()), c.afterTheWrite ? QStringLiteral("A7") : QString());
            EXPECT_EQ(run.GEAENDERT(), !c.afterTheWrite);
            // The session goes on working and ends abnormally.
            addRecord(run, 8, QStringLiteral("A8"));
            run.endRun(2);
        }
        bool saved = false;
        const auto boxes = keepAndSave(inst, c.afterTheWrite, &saved);
        EXPECT_TRUE(saved);
        for (const ui::BoxRecord &box : boxes)
            EXPECT_FALSE(box.text.contains(kAnotherSession)) << box.text.toStdString();
        EXPECT_EQ(boxes.size(), c.afterTheWrite ? 2u : 1u);
        EXPECT_EQ(names(inst.projectDb()), QStringLiteral("A7,A8"));
    }
}

// Run by the tests above as a process of its own: the installation's run adds K7 and saves;
// killed at its first write into the working copy once the project holds the write.
TEST(SaveRecords, DISABLED_KilledAfterCommit)
{
    const QList<QByteArray> parts = qgetenv("VANTREL_KILLED_AFTER_COMMIT").split('|');
    ASSERT_EQ(parts.size(), 2);
    const QString root = QFile::decodeName(parts[0]);
    runKilledSave(root, false, [&](Boxes &boxes) {
        if (parts[1] != "reshaped")
            return;
        sql(root + QStringLiteral("/PROJEKTE/Demo/VANT.mdb"),
            QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=8192; VACUUM; PRAGMA journal_mode=WAL;"));
        boxes.answer(ui::vbYes);   // the project changed: replace it
    });
}
