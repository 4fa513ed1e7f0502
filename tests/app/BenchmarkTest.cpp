// The benchmark programs find what they read one way, from any working folder, and one that cannot
// have it says so and ends with an exit code rather than dying halfway.
#include "SqlFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vnt::test::buildPath;

// A benchmark that names the schema itself (by its own source's name, which a compiler cache makes
// relative to the build folder, or by a folder of its own) reads another file from another folder.
TEST(Benchmarks, FindTheSchemaOnlyThroughTheirOneWay)
{
    const QRegularExpression ownWay(QStringLiteral(
        R"(__FILE__|VANTREL_SOURCE_DIR|VANTREL_SCHEMA_SOURCE|/schema\b|schemaDir\s*=(?!\s*bench::schemaFolder\(\)))"));
    QDirIterator sources(QStringLiteral(VANTREL_SOURCE_DIR "/bench"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")});
    int read = 0;
    while (sources.hasNext()) {
        const QString file = sources.next();
        if (file.endsWith(QLatin1String("/BenchFiles.h")))
            continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        ++read;
        int line = 0;
        for (const QByteArray &text : f.readAll().split('\n')) {
            ++line;
            const QString code = QString::fromUtf8(text).section(QStringLiteral("//"), 0, 0);
            const QRegularExpressionMatch found = ownWay.match(code);
            if (found.hasMatch())
                ADD_FAILURE() << file.toStdString() << ":" << line
                              << " finds a file its own way: " << text.toStdString();
        }
    }
    EXPECT_GT(read, 5);
}

// Started from a folder of its own with no schema where it is told to look: each benchmark that
// reads the schema names the missing file and ends with exit code 2, at once.
TEST(Benchmarks, WithoutTheSchemaSayWhatIsMissingAndEnd)
{
    QTemporaryDir elsewhere, noSchema;
    int ran = 0;
    for (const char *name :
         {"bench_multiple", "bench_drawing", "bench_evaluation", "bench_pages", "bench_scale", "bench_savewal"}) {
        SCOPED_TRACE(name);
        const QString program = buildPath(QStringLiteral("bin/") + QString::fromLatin1(name));
        if (!QFileInfo(program).isExecutable())
            continue;
        ++ran;
        QProcess p;
        p.setWorkingDirectory(elsewhere.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_SCHEMA_DIR"), noSchema.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {});
        ASSERT_TRUE(p.waitForFinished(60000)) << "it went on without its schema";
        const QString told = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << told.toStdString();
        EXPECT_EQ(p.exitCode(), 2) << told.toStdString();
        EXPECT_TRUE(told.contains(noSchema.filePath(QStringLiteral("project.sql")))) << told.toStdString();
    }
    if (ran == 0)
        GTEST_SKIP() << "no benchmark was built (the benchmark library is not installed)";
}
