// What a benchmark reads besides what it makes: the schema, found one way by every benchmark
// whatever folder it is run from (the checkout the build names, or the folder VANTREL_SCHEMA_DIR
// names, as for the tests). A benchmark that cannot have what it needs says so and ends with exit
// code 2, before it measures anything.
#pragma once

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>

namespace vnt::bench {

inline QString schemaFolder()
{
    const QString given = qEnvironmentVariable("VANTREL_SCHEMA_DIR");
    return given.isEmpty() ? QStringLiteral(VANTREL_SOURCE_DIR "/schema") : given;
}

[[noreturn]] inline void cannotRun(const QString &what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "the benchmark cannot run: %s\n", qPrintable(what));
    std::exit(2);
}

// The text of one file of the schema folder.
inline QString schemaText(const char *file)
{
    QFile f(schemaFolder() + QLatin1Char('/') + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        cannotRun(QStringLiteral("cannot read the schema file %1: %2").arg(f.fileName(), f.errorString()));
    return QString::fromUtf8(f.readAll());
}

// Every file named is there to be read: checked at the start, so that no round dies halfway.
inline void requireSchema(std::initializer_list<const char *> files)
{
    for (const char *file : files)
        schemaText(file);
}

// Runs a step of the benchmark's own setting up; where it fails, says what failed and ends.
template <class Step>
void orCannotRun(const char *what, Step &&step)
{
    try {
        step();
    } catch (const std::exception &e) {
        cannotRun(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(e.what())));
    }
}

}   // namespace vnt::bench
