// vantrel-demo [--root DIR] [--program PATH]: creates or refreshes a demo installation.
#include "DemoDatabase.h"
#include "DemoInstall.h"
#include "platform/SanitizerLeaks.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Created first, because the arguments are read from it.
    QCoreApplication app(argc, argv);
    vnt::demo::InstallOptions options;
    options.root = vnt::demo::defaultRoot();
    options.schemaDir = vnt::demo::defaultSchemaDir();

    QTextStream err(stderr);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option needs a following argument as its value. An option given last without one, or
        // any unknown word, prints the usage and exits with code 2.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--root") && hasValue)
            options.root = args[++i];
        else if (a == QLatin1String("--program") && hasValue)
            options.program = args[++i];
        else {
            err << "usage: vantrel-demo [--root DIR] [--program PATH]\n";
            return 2;
        }
    }

    // The report is printed only once install has finished. Any error it throws goes to stderr
    // with exit code 1.
    try {
        QTextStream out(stdout);
        for (const QString &line : vnt::demo::install(options))
            out << line << '\n';
        out << "installation " << QDir(options.root).absolutePath() << '\n';
    } catch (const std::exception &e) {
        err << "vantrel-demo: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
