// The demo installation with the program started on it and its result pages' menu opened, the
// records `active` marked and one combination stored for the multiple evaluation, a home of the
// test's own for the documents and a folder of its own for the printer's PDF.
#pragma once

#include "DemoInstallation.h"
#include "FrameFixture.h"
#include "test_pagecmds_support.h"
#include "common/FullDisk.h"

#include "platform/printer.h"

#include <QLatin1String>
#include <QTemporaryDir>
#include <memory>

namespace vnt::test {

struct StartedDemo {
    DefaultLayerBack layerBack;   // ends last, after the program closed its databases
    OwnHome home;                 // the word processor's documents go to its documents folder
    DemoInstallation inst;
    std::unique_ptr<frmMAIN> run;
    QTemporaryDir out;

    // active: the condition on E1's rows that marks the records the commands work on.
    explicit StartedDemo(QLatin1String active)
    {
        FullDisk::install();   // before the program opens its databases
        if (!inst.ok)
            return;
        sql(inst.project(), QStringLiteral("UPDATE E1 SET AKT = (%1);"
                                           "INSERT INTO M1 (IDM, KOM, VZ) VALUES (1, 'Vergleich', 0);")
                                .arg(active));
        run = std::make_unique<frmMAIN>();
        run->showMaximized();
        settle();
        Boxes none;
        EXPECT_TRUE(run->MDIForm_Load(inst.program()));
        run->mnuAUSWERTEN_Click();
        Printer::instance().setPdfFile(pdf());
    }
    ~StartedDemo()
    {
        Printer::instance().setPdfFile(QString());
        Printer::instance().reset();
        if (run)
            run->setGEAENDERT(false);
    }
    StartedDemo(const StartedDemo &) = delete;
    StartedDemo &operator=(const StartedDemo &) = delete;

    QString pdf() const { return out.filePath(QStringLiteral("Ausdruck.pdf")); }
};

} // namespace vnt::test
