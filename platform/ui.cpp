// The box service: real Qt dialogs for the program, a scripted sink for the tests.
#include "ui.h"
#include "FailureTexts.h"
#include "Guard.h"
#include "ModalDialog.h"
#include "errors.h"
#include "printer.h"
#include "shell.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace vnt::ui {

namespace {

// The program's name that boxes show when they are given no title; it holds "VANT" until
// setProgramTitle replaces it, and as a function-local static it is made on first use, whichever
// file calls first.
QString &titleOfProgram()
{
    static QString title = QStringLiteral("VANT");
    return title;
}

// The help file of the box being shown; the sink interface carries no such argument.
QString &pendingHelpFile()
{
    // Set by the MsgBox overload that takes a help file, only for the span of one sink call, and
    // read by RealBoxes::msgBox; empty means the help button opens nothing.
    static QString file;
    return file;
}

// A box goes over the modal dialog that is up, so that it stacks above it, else over the active
// window; with neither, the parent is null and the box stands alone.
QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// MsgBox and InputBox fill the title before the sink sees it, so scripts record the filled title;
// the print, colour and folder calls pass it on as given and only RealBoxes fills it.
QString orTitle(const QString &title)
{
    return title.isEmpty() ? programTitle() : title;
}

// Callers build texts with "\r\n" line breaks, as the stored texts have them; Qt wants "\n".
QString qtLineBreaks(QString text)
{
    // The pair is replaced first so that "a\r\nb" becomes "a\nb"; replacing the lone '\r' first
    // would turn it into "a\n\nb", an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The buttons in the order they are added to the box, and the one a close without a click stands
// for.
struct ButtonSet {
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton escape;   // NoButton: the box cannot be escaped
};

// The low three bits of style pick the buttons; any value not listed gets OK alone, which is then
// also its escape, so every set has at least one button.
ButtonSet buttonsFor(int style)
{
    switch (style & 7) {
    case vbOKCancel: return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    case vbAbortRetryIgnore: return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::NoButton};
    case vbYesNoCancel: return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case vbYesNo: return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::NoButton};
    case vbRetryCancel: return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
    default: return {{QMessageBox::Ok}, QMessageBox::Ok};
    }
}

// Bits 0x70 pick the icon; a value not listed, such as none of them or two at once, shows no icon.
QMessageBox::Icon iconFor(int style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Any button not listed, NoButton among them, answers as Cancel, so a box with no escape button
// that is closed without a click still gets an answer.
int answerFor(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return vbOK;
    case QMessageBox::Cancel: return vbCancel;
    case QMessageBox::Abort: return vbAbort;
    case QMessageBox::Retry: return vbRetry;
    case QMessageBox::Ignore: return vbIgnore;
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    default: return vbCancel;
    }
}

// The sink used while none is installed: each method builds a Qt dialog over dialogParent, runs it
// modally and turns its outcome into the interface's result.
class RealBoxes : public BoxSink {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        QMessageBox box(dialogParent());
        box.setObjectName(QStringLiteral("msgbox"));
        fitModalDialog(box);
        box.setWindowTitle(orTitle(title));
        box.setTextFormat(Qt::PlainText);   // texts such as "<leer>" are shown as they stand
        box.setText(qtLineBreaks(prompt));
        box.setIcon(iconFor(style));
        const ButtonSet set = buttonsFor(style);
        std::vector<QPushButton *> buttons;
        for (auto b : set.buttons)
            buttons.push_back(box.addButton(b));
        // Added after the style's buttons, so the default-button index below never lands on it.
        QPushButton *help = (style & vbMsgBoxHelpButton) ? box.addButton(QMessageBox::Help) : nullptr;
        // vbDefaultButton3 is tested first; the index is clamped to the last button, so an OK-only
        // box with vbDefaultButton3 gives def 2, clamped to buttons[0].
        size_t def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
        box.setDefaultButton(buttons[std::min(def, buttons.size() - 1)]);
        if (set.escape != QMessageBox::NoButton)
            box.setEscapeButton(box.button(set.escape));
        else
            box.setEscapeButton(static_cast<QAbstractButton *>(nullptr));
        const QString helpFile = pendingHelpFile();
        // Repeats until a button other than Help ends the box.
        for (;;) {
            box.exec();
            QAbstractButton *clicked = box.clickedButton();
            // The help button closes a QMessageBox; the box is shown again so that it stays.
            if (help && clicked == help) {
                if (!helpFile.isEmpty())
                    shell::openDocument(helpFile);
                continue;
            }
            // No clicked button means the box was closed without one; it answers as the escape
            // button, and for a set without one answerFor(NoButton) gives vbCancel.
            if (!clicked)
                return answerFor(set.escape);
            return answerFor(box.standardButton(clicked));
        }
    }

    QString inputBox(const QString &prompt, const QString &title, const QString &def) override
    {
        QInputDialog dlg(dialogParent());
        fitModalDialog(dlg);
        dlg.setWindowTitle(orTitle(title));
        dlg.setLabelText(qtLineBreaks(prompt));
        dlg.setTextValue(def);
        // A cancelled or closed box gives an empty string, the same as an accepted empty entry.
        if (dlg.exec() != QDialog::Accepted)
            return {};
        return dlg.textValue();
    }

    // fitModalDialog has already been applied by the free showModal, for every sink.
    int showModal(QDialog &dlg) override { return dlg.exec(); }

    bool printDialog(PrintRequest &req, const QString &title) override
    {
        Printer &printer = Printer::instance();
        QPrinter &qp = printer.qprinter();
        // Paired with forgetNamedDocument below: a cancelled dialog takes back the name given
        // here.
        printer.nameNextDocument();
        QPrintDialog dlg(&qp, dialogParent());
        fitModalDialog(dlg);
        dlg.setWindowTitle(orTitle(title));
        QAbstractPrintDialog::PrintDialogOptions options =
            QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
            | QAbstractPrintDialog::PrintShowPageSize;
        // Without a system printer a file is the only place the pages can go.
        if (printer.printsToPdf())
            options |= QAbstractPrintDialog::PrintToFile;
        dlg.setOptions(options);
        // The bounds are made usable: the lowest page at least 1 and the highest at least that, so
        // minPage 0 and maxPage 0 give 1 to 1.
        const int minPage = std::max(1, req.minPage);
        const int maxPage = std::max(minPage, req.maxPage);
        dlg.setMinMax(minPage, maxPage);
        // The caller's range is shown only when it is ordered and within the bounds; from 3 to 2,
        // or a page past maxPage, clears it with 0, 0 instead.
        if (req.fromPage >= minPage && req.fromPage <= req.toPage && req.toPage <= maxPage)
            qp.setFromTo(req.fromPage, req.toPage);
        else
            qp.setFromTo(0, 0);
        dlg.setPrintRange(req.pageRange ? QAbstractPrintDialog::PageRange : QAbstractPrintDialog::AllPages);
        if (dlg.exec() != QDialog::Accepted) {
            printer.forgetNamedDocument();
            return false;
        }
        // The pages are written back only for a page range, so an all-pages answer keeps the
        // caller's fromPage and toPage; the copies are written back in every case.
        req.pageRange = dlg.printRange() == QAbstractPrintDialog::PageRange;
        if (req.pageRange) {
            req.fromPage = qp.fromPage();
            req.toPage = qp.toPage();
        }
        req.copies = qp.copyCount();
        return true;
    }

    bool colorDialog(QColor &color, const QString &title) override
    {
        QWidget *parent = dialogParent();
        QColorDialog dlg(color, parent);
        fitModalDialog(dlg);
        dlg.setWindowTitle(orTitle(title));
        // Over the window that asked for it, from that window's corner: centred on a small
        // dialog near the screen's edge it would be pushed into the screen's corner.
        if (parent) {
            // The dialog is placed at the asking window's top-left corner and pulled back into the
            // screen's free area: from (1800,900) a 500x400 dialog on a 1920x1080 screen ends with
            // its top-left at (1420,680). Left and top are fixed last, so a dialog larger than the
            // screen keeps its top-left corner visible.
            const QRect from = parent->window()->frameGeometry();
            QScreen *screen = parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
            const QRect room = screen ? screen->availableGeometry() : from;
            QRect place(from.topLeft(), dlg.sizeHint());
            place.moveRight(std::min(place.right(), room.right()));
            place.moveBottom(std::min(place.bottom(), room.bottom()));
            place.moveLeft(std::max(place.left(), room.left()));
            place.moveTop(std::max(place.top(), room.top()));
            dlg.move(place.topLeft());
        }
        // An invalid colour counts as a cancel; on false the caller's colour is left as it was.
        if (dlg.exec() != QDialog::Accepted || !dlg.selectedColor().isValid())
            return false;
        color = dlg.selectedColor();
        return true;
    }

    bool folderDialog(QString &folder, const QString &title) override
    {
        // The caller's folder is where the dialog starts; it is replaced only when a non-empty
        // folder is chosen.
        QFileDialog dlg(dialogParent(), orTitle(title), folder);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        fitModalDialog(dlg);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty() || dlg.selectedFiles().first().isEmpty())
            return false;
        folder = dlg.selectedFiles().first();
        return true;
    }
};

// The installed sink, not owned here; null means RealBoxes.
BoxSink *&currentSink()
{
    static BoxSink *s = nullptr;
    return s;
}

} // namespace

void setSink(BoxSink *s)
{
    currentSink() = s;
}

BoxSink &sink()
{
    // Made on the first call and kept for the whole run.
    static RealBoxes real;
    BoxSink *s = currentSink();
    return s ? *s : real;
}

int MsgBox(const QString &prompt, int style, const QString &title)
{
    return sink().msgBox(prompt, style, orTitle(title));
}

// The help-button bit is forced on whatever style says, and the context is unused. The previous
// help file is put back on return and on an exception alike, so a box shown later does not open
// this file.
int MsgBox(const QString &prompt, int style, const QString &title, const QString &helpFile, int /*context*/)
{
    // The desktop's opener cannot jump to a topic; the file is opened at its start.
    const QString previous = pendingHelpFile();
    pendingHelpFile() = helpFile;
    int answer = vbCancel;
    try {
        answer = sink().msgBox(prompt, style | vbMsgBoxHelpButton, orTitle(title));
    } catch (...) {
        pendingHelpFile() = previous;
        throw;
    }
    pendingHelpFile() = previous;
    return answer;
}

QString InputBox(const QString &prompt, const QString &title, const QString &def)
{
    return sink().inputBox(prompt, orTitle(title), def);
}

// Here rather than in the sink, so that scripted dialogs get the same fitting as shown ones.
int showModal(QDialog &dlg)
{
    fitModalDialog(dlg);
    return sink().showModal(dlg);
}

bool printDialog(PrintRequest &req, const QString &title)
{
    return sink().printDialog(req, title);
}

bool colorDialog(QColor &color, const QString &title)
{
    return sink().colorDialog(color, title);
}

bool folderDialog(QString &folder, const QString &title)
{
    return sink().folderDialog(folder, title);
}

void setProgramTitle(const QString &title)
{
    titleOfProgram() = title;
}

QString programTitle()
{
    return titleOfProgram();
}

// ---- scripting for tests ------------------------------------------------------------

struct ScriptedBoxes::Step {
    // Selects which of the members below matters: answer for "msgbox", text for "input", and one
    // of the functions for each other kind.
    QString kind;
    int answer = vbCancel;
    QString text;
    std::function<int(QDialog &)> modal;
    std::function<bool(PrintRequest &)> print;
    std::function<bool(QColor &)> color;
    std::function<bool(QString &)> folder;
};

// Installs itself and remembers the sink it replaces, so scripts made inside one another stack.
ScriptedBoxes::ScriptedBoxes()
    : previous_(currentSink())
{
    setSink(this);
}

ScriptedBoxes::~ScriptedBoxes()
{
    // Restore only when this script is still the one installed, so that scripts that end
    // out of order cannot leave a dead sink behind.
    if (currentSink() == this)
        setSink(previous_);
}

ScriptedBoxes::Step &ScriptedBoxes::expect(const QString &kind)
{
    // Held by shared_ptr so that the step take hands out stays alive while a step's function runs,
    // even if that function adds steps and the vector grows.
    steps_.push_back(std::make_shared<Step>());
    steps_.back()->kind = kind;
    return *steps_.back();
}

ScriptedBoxes &ScriptedBoxes::answer(int msgBoxAnswer)
{
    expect(QStringLiteral("msgbox")).answer = msgBoxAnswer;
    return *this;
}

ScriptedBoxes &ScriptedBoxes::input(const QString &text)
{
    expect(QStringLiteral("input")).text = text;
    return *this;
}

ScriptedBoxes &ScriptedBoxes::modal(std::function<int(QDialog &)> act)
{
    expect(QStringLiteral("modal")).modal = std::move(act);
    return *this;
}

ScriptedBoxes &ScriptedBoxes::print(std::function<bool(PrintRequest &)> act)
{
    expect(QStringLiteral("print")).print = std::move(act);
    return *this;
}

ScriptedBoxes &ScriptedBoxes::color(std::function<bool(QColor &)> act)
{
    expect(QStringLiteral("color")).color = std::move(act);
    return *this;
}

ScriptedBoxes &ScriptedBoxes::folder(std::function<bool(QString &)> act)
{
    expect(QStringLiteral("folder")).folder = std::move(act);
    return *this;
}

int ScriptedBoxes::pending() const
{
    // Steps not yet taken; next_ never passes the step count, since take moves it only while it is
    // below.
    return static_cast<int>(steps_.size() - next_);
}

// Records the box; hands back the expectation for it, or null for a box nobody expected
// (which is then answered as cancelled and left for the test to fail on).
std::shared_ptr<ScriptedBoxes::Step> ScriptedBoxes::take(const QString &kind, const BoxRecord &rec)
{
    // Every box is recorded, expected or not. A box of another kind does not use up the next step,
    // which stays for the box it names; the message reads, for example, msgbox "Title": text
    // (expected a input).
    records_.push_back(rec);
    if (next_ < steps_.size() && steps_[next_]->kind == kind)
        return steps_[next_++];
    if (onUnexpected) {
        QString what = kind + QStringLiteral(" \"") + rec.title + QStringLiteral("\": ") + rec.text;
        if (next_ < steps_.size())
            what += QStringLiteral(" (expected a ") + steps_[next_]->kind + QStringLiteral(")");
        onUnexpected(what);
    }
    return nullptr;
}

int ScriptedBoxes::msgBox(const QString &prompt, int style, const QString &title)
{
    auto s = take(QStringLiteral("msgbox"), {QStringLiteral("msgbox"), title, prompt, style});
    return s ? s->answer : vbCancel;
}

QString ScriptedBoxes::inputBox(const QString &prompt, const QString &title, const QString &)
{
    auto s = take(QStringLiteral("input"), {QStringLiteral("input"), title, prompt, 0});
    return s ? s->text : QString();
}

int ScriptedBoxes::showModal(QDialog &dlg)
{
    auto s = take(QStringLiteral("modal"), {QStringLiteral("modal"), dlg.windowTitle(), dlg.objectName(), 0});
    // A step without a function, or no step, rejects the dialog; the result is also set on the
    // dialog, so its result() agrees with the returned value.
    const int result = (s && s->modal) ? s->modal(dlg) : int(QDialog::Rejected);
    dlg.setResult(result);
    return result;
}

bool ScriptedBoxes::printDialog(PrintRequest &req, const QString &title)
{
    auto s = take(QStringLiteral("print"), {QStringLiteral("print"), title, QString(), 0});
    // No step or no function answers as cancelled.
    return s && s->print && s->print(req);
}

bool ScriptedBoxes::colorDialog(QColor &color, const QString &title)
{
    auto s = take(QStringLiteral("color"), {QStringLiteral("color"), title, QString(), 0});
    return s && s->color && s->color(color);
}

bool ScriptedBoxes::folderDialog(QString &folder, const QString &title)
{
    auto s = take(QStringLiteral("folder"), {QStringLiteral("folder"), title, QString(), 0});
    return s && s->folder && s->folder(folder);
}

// Wraps the sink current at construction and counts only message boxes; every call passes on
// unchanged. The destructor installs the wrapped sink again.
CountingBoxes::CountingBoxes() : inner_(sink()) { setSink(this); }
CountingBoxes::~CountingBoxes() { setSink(&inner_); }
int CountingBoxes::msgBox(const QString &p, int s, const QString &t) { ++shown_; return inner_.msgBox(p, s, t); }
QString CountingBoxes::inputBox(const QString &p, const QString &t, const QString &d) { return inner_.inputBox(p, t, d); }
int CountingBoxes::showModal(QDialog &dlg) { return inner_.showModal(dlg); }
bool CountingBoxes::printDialog(PrintRequest &r, const QString &t) { return inner_.printDialog(r, t); }
bool CountingBoxes::colorDialog(QColor &c, const QString &t) { return inner_.colorDialog(c, t); }
bool CountingBoxes::folderDialog(QString &f, const QString &t) { return inner_.folderDialog(f, t); }

// Shift gives 1, Control 2 and Alt 4, added together: Shift with Alt gives 5.
int shiftMask(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
}

// Runs deliver and returns its result. A VbError is offered to tellFailure first and shown as a
// warning box with its description only when that returns false; a bad_alloc shows the
// memory-shortage text. Both return false, and any other exception passes on to the caller.
bool deliverTelling(const std::function<bool()> &deliver, const QString &title)
{
    try {
        return deliver();
    } catch (const VbError &e) {
        if (!tellFailure(e))
            MsgBox(e.description, vbOKOnly | vbExclamation, title);
    } catch (const std::bad_alloc &) {
        MsgBox(texts::memoryShortage(QStringLiteral("den Befehl auszuführen"), QStringLiteral("carry out the command")),
               vbOKOnly | vbExclamation, title);
    }
    return false;
}

} // namespace vnt::ui
