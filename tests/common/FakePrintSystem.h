// A print system that answers as a print server does, in place of the machine's while it
// lives: every document goes to its queue, which takes jobs or refuses them as told.
#pragma once

#include "platform/printer.h"

#include <QPrinter>
#include <QStringList>

namespace vnt::test {

class FakePrintSystem : public PrintSystem {
public:
    QString queue = QStringLiteral("Etage3");
    bool running = true;       // false: the server has gone, and its queue with it
    QString refusesJobs;       // the answer before a document begins ("" takes jobs)
    QString refusesDocument;   // the answer when a document was handed over
    QStringList handedOver;    // the names of the documents handed over, in order

    FakePrintSystem() : previous_(setPrintSystem(this)) {}
    ~FakePrintSystem() override { setPrintSystem(previous_); }
    FakePrintSystem(const FakePrintSystem &) = delete;
    FakePrintSystem &operator=(const FakePrintSystem &) = delete;

    bool hasQueues() const override { return running; }
    QString queueOf(const QPrinter &) const override { return running ? queue : QString(); }
    QString refusal(const QString &) override { return refusesJobs; }
    QString handoverRefusal(const QString &) override
    {
        handedOver << Printer::instance().qprinter().docName();
        return refusesDocument;
    }

private:
    PrintSystem *previous_;
};

} // namespace vnt::test
