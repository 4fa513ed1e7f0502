// The error box of a procedure that handles its own run-time errors.
// Its statements run as steps: on a VbError the guard shows
//   prefix + number + line break + description   (OK and Cancel, exclamation icon, the title)
// OK goes on with the next step; Cancel skips every later step and runs only the closing ones.
// A write the database engine gave up on ends the procedure at once, after one box that says
// so (and none more for the same piece of work): no later step could be stored.
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>

namespace vnt {

struct VbError;
struct Failure;

// Shows the box of a write failure (see Failure) unless its piece of work has shown it
// already, with `note` below the failure's own text when there is one. True when there is a
// failure, told now or before; false for any other error.
bool tellFailure(const std::shared_ptr<Failure> &failure, const QString &note = {});
bool tellFailure(const VbError &e);

// While one lives (nested ones count as the outermost), a write failure is told once however
// many pieces of work meet it: a command whose page is loaded and then drawn again at its shown
// size writes twice into a database that refuses both, and the user is to read that once. A
// failure of another database, or of another kind, still has its box.
class OneBoxPerFailure {
public:
    OneBoxPerFailure();
    ~OneBoxPerFailure();
    OneBoxPerFailure(const OneBoxPerFailure &) = delete;
    OneBoxPerFailure &operator=(const OneBoxPerFailure &) = delete;
};

class Guard {
public:
    // prefix: "VB-Error: ", "VB-Fehler: " or "VB-Fehler:" as the procedure's owner writes it.
    Guard(QString prefix, QString title);

    // Runs one step unless the procedure was left. Returns false when it was left, so that
    // `if (!g.step(...)) return g.result(false);` reads naturally.
    bool step(const std::function<void()> &f);
    // A closing step: runs whether or not the procedure was left; its errors are swallowed.
    void always(const std::function<void()> &f);

    // Errors that end the procedure silently (no box), as the panel commands do with 380 and 32755.
    void silent(std::initializer_list<int> numbers) { silent_.insert(numbers.begin(), numbers.end()); }
    void setTitle(const QString &t) { title_ = t; }
    // What the procedure had done when a write failure ended it, said below the failure's box:
    // a command over several records names those it did and those it did not.
    void setFailureNote(std::function<QString()> note) { note_ = std::move(note); }
    // A failure that ends the procedure is kept untold, for the procedure to tell once at its end
    // with what became of its work (tellFailure with a note); failure() is it, or null.
    void keepFailureUntold() { keepFailure_ = true; }
    const std::shared_ptr<Failure> &failure() const { return failure_; }

    bool left() const { return left_; }         // Cancel pressed, a silent error, or a write failure
    bool failed() const { return errors_ > 0; } // any error at all
    int lastError() const { return lastError_; }
    QString lastDescription() const { return lastDescription_; }

    // Shows the box for an error caught elsewhere; true = OK (go on), false = Cancel.
    bool report(int number, const QString &description);

private:
    void leaveOn(const VbError &e);

    QString prefix_, title_;
    std::function<QString()> note_;
    std::set<int> silent_;
    std::shared_ptr<Failure> failure_;
    bool keepFailure_ = false;
    bool left_ = false;
    int errors_ = 0;
    int lastError_ = 0;
    QString lastDescription_;
};

} // namespace vnt
