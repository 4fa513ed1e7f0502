// The error box of a procedure that handles its own run-time errors.
#include "Guard.h"
#include "errors.h"
#include "ui.h"

#include <QSet>

#include <exception>
#include <new>

namespace vnt {

namespace {

// Not every failure arrives as a run-time error of the program; those that do not get
// the number users and tests know for an internal failure.
constexpr int InternalError = 51;

// The boxes of write failures told while a OneBoxPerFailure lives; boxes run on the window
// thread only.
int oneBoxDepth = 0;
QSet<QString> toldInScope;

} // namespace

OneBoxPerFailure::OneBoxPerFailure()
{
    if (oneBoxDepth++ == 0)
        toldInScope.clear();
}

OneBoxPerFailure::~OneBoxPerFailure()
{
    if (--oneBoxDepth == 0)
        toldInScope.clear();
}

Guard::Guard(QString prefix, QString title)
    : prefix_(std::move(prefix)), title_(std::move(title))
{
}

bool Guard::step(const std::function<void()> &f)
{
    if (left_)
        return false;
    int number = 0;
    QString description;
    try {
        f();
        return true;
    } catch (const VbError &e) {
        if (e.failure) {
            leaveOn(e);
            return false;
        }
        number = e.number;
        description = e.description;
    } catch (const std::bad_alloc &) {
        number = err::OutOfMemory;
        description = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        number = InternalError;
        description = QString::fromLocal8Bit(e.what());
    }
    if (silent_.count(number)) {
        ++errors_;
        lastError_ = number;
        lastDescription_ = description;
        left_ = true;
        return false;
    }
    return report(number, description);
}

void Guard::leaveOn(const VbError &e)
{
    ++errors_;
    lastError_ = e.number;
    lastDescription_ = e.description;
    left_ = true;
    failure_ = e.failure;
    if (!keepFailure_)
        tellFailure(e.failure, note_ && e.failure && !e.failure->told ? note_() : QString());
}

void Guard::always(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        // A closing step must not stop the ones after it.
    }
}

bool Guard::report(int number, const QString &description)
{
    ++errors_;
    lastError_ = number;
    lastDescription_ = description;
    const QString text = prefix_ + QString::number(number) + QLatin1Char('\n') + description;
    const bool goOn = ui::MsgBox(text, ui::vbOKCancel + ui::vbExclamation, title_) == ui::vbOK;
    if (!goOn)
        left_ = true;
    return goOn;
}

bool tellFailure(const std::shared_ptr<Failure> &failure, const QString &note)
{
    if (!failure)
        return false;
    if (failure->told)
        return true;
    failure->told = true;
    if (oneBoxDepth > 0) {
        const QString box = failure->title + QLatin1Char('\n') + failure->description;
        if (toldInScope.contains(box))
            return true;
        toldInScope.insert(box);
    }
    const QString text = note.isEmpty() ? failure->description : failure->description + QStringLiteral("\n\n") + note;
    ui::MsgBox(text, ui::vbOKOnly + ui::vbCritical, failure->title);
    return true;
}

bool tellFailure(const VbError &e) { return tellFailure(e.failure); }

} // namespace vnt
