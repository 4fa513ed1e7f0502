// The frame's window-free rules: shortened project path, sizes, compaction file and gain,
// credits, language, contact lines and the start window's arrangement.
#include "common/TestSupport.h"
#include "frame/FrameRules.h"
#include "frame/clsADRESSE.h"
#include "platform/RunContext.h"

using namespace vnt;

// The cases expect a path of up to 20 characters to be shown whole, and a longer one as " ... "
// plus its longest tail that starts at a slash and has at most 20 characters:
// "/Projekte/Tunnelbau" has 19, "/Daten/Projekte/Tunnelbau" would have 25.
TEST(FrameRules, ShortenedProjectPath)
{
    const struct { const char *path, *shown; } cases[] = {
        {"/home/x", "/home/x"},
        {"12345678901234567890", "12345678901234567890"},               // exactly 20: as it is
        {"D:/Daten/Projekte/Tunnelbau", " ... /Projekte/Tunnelbau"},
        {"/a/bb/ccc/dddd/eeeee/ffffff/ggggggg", " ... /ffffff/ggggggg"},
        // a last folder name longer than 20 characters leaves no place to cut: shown whole
        {"/srv/AVeryLongProjectFolderName", "/srv/AVeryLongProjectFolderName"},
        {"NoSeparatorAtAllButLonger", "NoSeparatorAtAllButLonger"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortenedProjectPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.shown)) << c.path;
}

TEST(FrameRules, SizesInMegabytesAndTheirText)
{
    // Bytes are divided by a million and rounded to one decimal: 10,049,999 gives 10.0, not above
    // 10, while 10,050,001 gives 10.1.
    EXPECT_FLOAT_EQ(sizeInMegabytes(10049999), 10.0f);
    EXPECT_FALSE(sizeInMegabytes(10049999) > 10);        // no compaction offer
    EXPECT_FLOAT_EQ(sizeInMegabytes(10050001), 10.1f);
    EXPECT_TRUE(sizeInMegabytes(10050001) > 10);
    EXPECT_EQ(megabytesText(10.1f, QStringLiteral(",")), QStringLiteral("10,1"));
    EXPECT_EQ(megabytesText(10.0f, QStringLiteral(",")), QStringLiteral("10"));
    EXPECT_EQ(megabytesText(0.04f, QStringLiteral(".")), QStringLiteral("0"));
    EXPECT_EQ(megabytesText(97.25f, QStringLiteral(".")), QStringLiteral("97.2"));
}

TEST(FrameRules, CompactionFileIsNamedFromTheFileName)
{
    EXPECT_EQ(compactionFilePath(QStringLiteral("/x/BENUTZER/U/VANT.mdb")), QStringLiteral("/x/BENUTZER/U/VANTTEMP.mdb"));
    // a ".mdb" in a folder name must not move the compaction file out of the folder
    EXPECT_EQ(compactionFilePath(QStringLiteral("/x/old.MDB.d/U/VANT.mdb")), QStringLiteral("/x/old.MDB.d/U/VANTTEMP.mdb"));
    // TEMP follows the file's base name in its own folder; the base name keeps its case and the
    // extension is written ".mdb" whatever its case.
    EXPECT_EQ(compactionFilePath(QStringLiteral("/x/Vant.MDB")), QStringLiteral("/x/VantTEMP.mdb"));
}

TEST(FrameRules, CompactionGainNeverDividesByZero)
{
    // The gain is the share of the size saved, in percent: (20 − 5) / 20 gives 75.
    EXPECT_FLOAT_EQ(compactionGain(20.0f, 5.0f, 20000000, 5000000), 75.0f);
    EXPECT_FLOAT_EQ(compactionGain(10.1f, 0.1f, 10100000, 100000), 99.0f);
    // Both sizes show as 0.0 MB, so the expected 25 follows only from the bytes: (40,000 − 30,000)
    // / 40,000.
    EXPECT_FLOAT_EQ(compactionGain(0.0f, 0.0f, 40000, 30000), 25.0f);   // rounds to 0.0 MB
    EXPECT_FLOAT_EQ(compactionGain(0.0f, 0.0f, 0, 0), 0.0f);
}

TEST(FrameRules, CreditsCutRule)
{
    const QString fifty(50, QLatin1Char('x'));
    EXPECT_EQ(shortenedCredits(fifty), fifty);
    QString seventy(70, QLatin1Char('y'));
    seventy[29] = QLatin1Char(',');   // character 30
    seventy[59] = QLatin1Char(',');   // character 60
    // A text over 50 characters is cut after a comma at character 50 or later, keeping the comma,
    // and gets " ..."; here that comma is character 60, so 60 characters stay, while a text whose
    // commas all lie earlier stays whole.
    EXPECT_EQ(shortenedCredits(seventy), seventy.left(60) + QStringLiteral(" ..."));
    QString noLateComma(70, QLatin1Char('z'));
    noLateComma[10] = QLatin1Char(',');
    EXPECT_EQ(shortenedCredits(noLateComma), noLateComma);
    QString commaAt50 = QString(70, QLatin1Char('w'));
    commaAt50[49] = QLatin1Char(',');
    EXPECT_EQ(shortenedCredits(commaAt50), commaAt50.left(50) + QStringLiteral(" ..."));
}

// The lines a command over several records adds when the disk stopped it: counts in words,
// every name while the list is short, and a long list cut with its count kept whole.
TEST(FrameRules, RecordsDoneNoteCountsAndNamesEachSide)
{
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("BOHRUNG-%1").arg(i, 3, 10, QLatin1Char('0'));
    const struct {
        QStringList done, notDone;
        bool english;
        QString note;
    } cases[] = {
        {{"A", "B"}, {"C"}, false, "Gelöscht: 2 Datensätze (A, B)\nNicht gelöscht: 1 Datensatz (C)"},
        {{}, {"C", "D"}, false, "Gelöscht: kein Datensatz\nNicht gelöscht: 2 Datensätze (C, D)"},
        {{"A"}, {}, true, "Deleted: 1 record (A)\nNot deleted: no record"},
        {{"A"}, {"B", "C"}, true, "Deleted: 1 record (A)\nNot deleted: 2 records (B, C)"},
    };
    for (const auto &c : cases) {
        const QString note = c.english ? recordsDoneNote("Deleted", c.done, "Not deleted", c.notDone, true)
                                       : recordsDoneNote("Gelöscht", c.done, "Nicht gelöscht", c.notDone, false);
        EXPECT_EQ(note, c.note);
    }
    // The second line is the side not done; with 60 names its count stays whole, the names break
    // off with ", ...)" and the line stays under 260 characters.
    const QString cut = recordsDoneNote("Gelöscht", {"A"}, "Nicht gelöscht", many, false).section('\n', 1);
    EXPECT_TRUE(cut.startsWith("Nicht gelöscht: 60 Datensätze (BOHRUNG-000, BOHRUNG-001, ")) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(", ...)")) << cut.toStdString();
    EXPECT_LT(cut.size(), 260);
}

TEST(FrameRules, LanguageOfTheLocale)
{
    // Only the exact code "en" gives 1; every other code, the empty one included, gives 3.
    EXPECT_EQ(languageCodeFor(QStringLiteral("de")), 3);
    EXPECT_EQ(languageCodeFor(QStringLiteral("en")), 1);
    EXPECT_EQ(languageCodeFor(QStringLiteral("fr")), 3);
    EXPECT_EQ(languageCodeFor(QStringLiteral("EN")), 3);   // the comparison is exact
    EXPECT_EQ(languageCodeFor(QString()), 3);
}

TEST(FrameRules, ContactLinesByLanguage)
{
    SimpleRunContext ctx;
    clsADRESSE a(ctx);
    QStringList fixed[3];
    // Code 2 is neither 1 nor 3, so the lines that differ by language come back empty for it,
    // while the six other lines are the same for all three codes.
    for (int code : {1, 3, 2}) {
        ctx.sprache = code;
        const bool known = code == 1 || code == 3;
        EXPECT_EQ(a.FIRMA1().isEmpty(), !known) << code;
        EXPECT_EQ(a.FIRMA2().isEmpty(), !known) << code;
        EXPECT_EQ(a.PLZ().isEmpty(), !known) << code;
        fixed[code - 1] = {a.STR(), a.VORSITZ(), a.TEL(), a.FAX(), a.EMAIL(), a.URL()};
    }
    EXPECT_EQ(fixed[0], fixed[1]);
    EXPECT_EQ(fixed[0], fixed[2]);
    ctx.sprache = 1;
    const QString english = a.FIRMA1();
    ctx.sprache = 3;
    // FIRMA1 changes with ctx.sprache on the same object, so the language is read from the context
    // at each call, not fixed at construction.
    EXPECT_NE(a.FIRMA1(), english);   // read afresh at every call
}

TEST(FrameRules, StartWindowArrangement)
{
    AutostartSizes s;
    s.titleWidth = 3000;
    s.titleHeight = 750;
    s.subtitleWidth = 0;
    s.subtitleHeight = 750;
    s.barHeight = 300;
    s.versionTextHeight = 195;
    // In a window 12000 wide and 8000 high, the frame keeps 120 on each side: 12000 − 2 × 120 =
    // 11760.
    const AutostartLayout l = autostartLayout(12000, 8000, s);
    EXPECT_FLOAT_EQ(l.fraWidth, 11760);
    EXPECT_FLOAT_EQ(l.fraLeft, 120);
    EXPECT_FLOAT_EQ(l.versionTop, 7000);
    EXPECT_FLOAT_EQ(l.versionLeft, 200);
    EXPECT_FLOAT_EQ(l.barWidth, 3000);
    EXPECT_FLOAT_EQ(l.barLeft, 200);
    EXPECT_FLOAT_EQ(l.barTop, 7000 - 3 * 300);
    // The title is centred across the window, (12000 − 3000) / 2 = 4500, and the subtitle of width
    // 0 centres at 12000 / 2 = 6000.
    EXPECT_FLOAT_EQ(l.titleLeft, 4500);
    EXPECT_NEAR(l.titleTop, (8000 - 750) / 2.75, 0.01);
    // the empty subtitle is still placed below the title
    EXPECT_FLOAT_EQ(l.subtitleLeft, 6000);
    EXPECT_NEAR(l.subtitleTop, l.titleTop + 750 * 1.15, 0.01);
    EXPECT_FLOAT_EQ(l.photoLeft, 12000 - 3390 - 1000);
    EXPECT_FLOAT_EQ(l.photoTop, 8000 - 4080 - 1000 + 195);
    EXPECT_FLOAT_EQ(l.logoHeight, 1710 * 0.85f);
    EXPECT_FLOAT_EQ(l.logoLeft, 11760 - 1500 - 171 / 2.0f);
}
