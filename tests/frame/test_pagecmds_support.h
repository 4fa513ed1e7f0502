// A main window on a throw-away installation with the result header and multiple-evaluation
// tables, a small stand-in result page that records what it prints, and a home of the test's
// own for the files the page commands write.
#pragma once

#include "FrameFixture.h"
#include "frame/EvaluateCommands.h"
#include "frame/PageCommands.h"
#include "frame/frmANZEIGEN.h"
#include "pages/common/ResultPage.h"
#include "platform/printer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <memory>

namespace vnt::test {

class StandInPage : public ResultPage {
public:
    // boxes: the figure boxes; the first has a scroll bar, the one named in hiddenBox is hidden.
    StandInPage(RunContext &ctx, QWidget *parent, const QString &name, QStringList *printed,
                QStringList boxes = {"picBILD11", "picBILD12"}, const QString &hiddenBox = {})
        : ResultPage(ctx, parent), printed_(printed)
    {
        setObjectName(name);
        // As every result page's load does.
        setWindowState(windowState() | Qt::WindowMaximized);
        for (int i = 0; i < boxes.size(); ++i) {
            PictureBox *b = addPictureBox(boxes[i], QRectF(10 + 60 * i, 30, 50, 40),
                                          i == 0 ? "vscBILD" + boxes[i].mid(7) : QString(), [] {});
            if (boxes[i] == hiddenBox)
                b->hide();
        }
    }

protected:
    QList<Figure> figures() override
    {
        return {Figure{"f", [this](int OBJ, float, float) {
                           if (OBJ == 1 && printed_)
                               printed_->append(objectName());
                       }, 0, 0}};
    }
    QString printErrorTitle() const override { return "Drucken"; }
    PageHeaderContent headerContent() const override { return header; }

public:
    PageHeaderContent header;   // none by default: the page's title is its number alone

private:
    QStringList *printed_;
};

// A factory that makes the named pages, the first as the page loaded, the others as the
// hidden pages its load brings along.
inline PageFactory standInPages(QStringList names, QStringList *printed, int *calls = nullptr)
{
    return [=](RunContext &ctx, QWidget *parent) -> QWidget * {
        if (calls)
            ++*calls;
        QWidget *first = nullptr;
        for (const QString &n : names) {
            auto *p = new StandInPage(ctx, parent, n, printed);
            if (!first)
                first = p;
            else
                p->hide();   // as a first page's load leaves the pages it brings
        }
        return first;
    };
}

// Puts the program's factories and evaluation back when the test ends.
struct FactoryScope {
    PageFactory first, multiple;
    Evaluation evaluation;
    FactoryScope(PageFactory f, PageFactory m = {}, Evaluation e = {})
        : first(setFirstPageFactory(std::move(f))), multiple(setMultiplePageFactory(std::move(m))),
          evaluation(setEvaluation(std::move(e))) {}
    ~FactoryScope()
    {
        setFirstPageFactory(first);
        setMultiplePageFactory(multiple);
        setEvaluation(evaluation);
    }
};

// The names of the main window's child windows in loading order, and of the current one.
inline QStringList windowNames(const frmMAIN &frm)
{
    QStringList out;
    for (QMdiSubWindow *s : frm.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        out << (s->widget() ? s->widget()->objectName() : s->objectName());
    return out;
}

inline QString currentWindowName(const frmMAIN &frm)
{
    QMdiSubWindow *s = frm.mdiArea()->currentSubWindow();
    return s && s->widget() ? s->widget()->objectName() : QString();
}

struct PageWindow {
    Installation inst;
    std::unique_ptr<frmMAIN> frm;

    // The tables of a project the pages' commands read, beside the installation's.
    inline static const QString kPageTables =
        QStringLiteral("CREATE TABLE A1 (ID INTEGER, BONEU BOOLEAN);"
                       "CREATE TABLE M1 (IDM INTEGER, KOM TEXT COLLATE NOCASE, VZ SMALLINT);");

    // projects: a projects folder another installation shares, whose project "Demo" holds
    // kPageTables; none: the installation's own.
    explicit PageWindow(const QString &extraSql = {}, const QString &projects = {})
    {
        sql(inst.projectDb(), kPageTables + extraSql);
        if (!projects.isEmpty())
            sql(inst.archive(), QStringLiteral("UPDATE ADMIN SET PROJEKTSPFAD='%1';").arg(projects));
        frm = std::make_unique<frmMAIN>();
        Boxes none;
        EXPECT_TRUE(frm->MDIForm_Load(inst.program));
    }
    QString db(const QString &query) const { return scalar(inst.working(), query); }
    QStringList windows() const { return windowNames(*frm); }
    QWidget *window(const QString &name) const
    {
        for (QMdiSubWindow *s : frm->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName() == name)
                return s;
        return nullptr;
    }
    QString current() const { return currentWindowName(*frm); }
};

// The single-record pages after the multiple evaluation's chain, so that the list's passes
// by name pattern show against the loading order.
struct SixPages : PageWindow {
    QStringList printed;
    explicit SixPages(const QString &projects = {}) : PageWindow({}, projects)
    {
        loadPage(*frm, standInPages({"mdiMSEITE1", "mdiMSEITE2", "mdiMSEITE3", "mdiMSEITE4"}, &printed), "mdiMSEITE1");
        loadPage(*frm, standInPages({"mdiSEITE1", "mdiSEITE2"}, &printed), "mdiSEITE1");
        show("mdiSEITE1");
    }
    void show(const QString &name)
    {
        auto *sub = static_cast<QMdiSubWindow *>(window(name));
        sub->showMaximized();
        frm->mdiArea()->setActiveSubWindow(sub);
    }
    QStringList shown() const
    {
        QStringList out;
        for (QWidget *p : resultPages(frm->mdiArea()))
            if (!pageFrame(p)->isHidden())
                out << p->objectName();
        return out;
    }
    frmANZEIGEN *chooser() const { return frm->findChild<frmANZEIGEN *>(); }
};

// The number of pages of a PDF file.
inline int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(R"(/Type\s*/Page[^s])")));
}

// Whether a file the page commands wrote is whole: a printout's PDF, the word processor's
// document, a screen copy's bitmap.
inline bool wholeUserFile(const QString &file)
{
    if (file.endsWith(QStringLiteral(".pdf")))
        return pdfIsWhole(file);
    QFile f(file);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (file.endsWith(QStringLiteral(".fodt")))
        return bytes.trimmed().endsWith("</office:document>");
    return !QImage::fromData(bytes, "BMP").isNull();
}

// A home of the test's own: the documents folder is where the program puts files it names.
struct OwnHome {
    QTemporaryDir home;
    EnvScope env;
    OwnHome()
    {
        env.set("HOME", home.path().toLocal8Bit());
        env.set("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    }
    QString documents() const { return home.path() + "/Documents"; }
};

} // namespace vnt::test
