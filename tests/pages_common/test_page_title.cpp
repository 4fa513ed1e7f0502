// The window title of a result page names the page and its records in the user's words; the
// list of records is cut as the page header cuts it, so that a page over thousands of records
// has a title of a few lines that the window system can lay out at every change of the window.
#include "common/TestSupport.h"
#include "drawing/RecordList.h"
#include "pages/common/ResultPage.h"

using namespace vnt;

namespace {

class NamedPage : public ResultPage {
public:
    NamedPage(RunContext &ctx, int records) : ResultPage(ctx, nullptr), records_(records) {}

protected:
    QList<Figure> figures() override { return {}; }
    QString printErrorTitle() const override { return QStringLiteral("Drucken"); }
    QString evaluationTitle() const override { return QStringLiteral("Mehrfachauswertung"); }
    PageHeaderContent headerContent() const override
    {
        PageHeaderContent c;
        c.KENNZEICHNUNG.clear();
        for (int i = 1; i <= records_; ++i)
            c.KENNZEICHNUNG << Variant(QStringLiteral("BP-%1").arg(i, 5, 10, QLatin1Char('0')));
        c.SEITE = 1;
        c.SEITENANZAHL = 4;
        return c;
    }

private:
    int records_;
};

} // namespace

TEST(PageTitle, NamesTheRecordsAsTheHeaderCutsThem)
{
    SimpleRunContext ctx;
    const QString page = QString::fromUtf8(" – Seite 1 von 4");
    EXPECT_EQ(NamedPage(ctx, 2).pageTitle(), QStringLiteral("Mehrfachauswertung BP-00001, BP-00002") + page);

    const QString title = NamedPage(ctx, 10000).pageTitle();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Mehrfachauswertung BP-00001, BP-00002, "))) << title.left(60).toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral(", ... (insgesamt 10000)") + page)) << title.right(60).toStdString();
    EXPECT_LE(title.size(), QStringLiteral("Mehrfachauswertung ").size() + kRecordListCharacters + page.size());
}
