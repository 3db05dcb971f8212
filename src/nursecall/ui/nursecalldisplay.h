#pragma once

#include "nursecall/nursecallwatch.h"
#include "shell/ui/idlescreen.h"

#include <QObject>
#include <QPointer>

namespace trovix::nursecall::ui {

class CallLabel;

// The nurse-call display of the idle screen: the watch of the protocol file and the
// call label it puts on the idle screen's cover. The terminal makes one, lets it fill
// the idle screen's nurse-call hooks before it builds the idle screen, and attaches it
// once the idle screen is there:
//
//     NurseCallDisplay::Options options;   // settings, log
//     m_nurseCall = std::make_unique<NurseCallDisplay>(options);
//     m_nurseCall->fillHooks(hooks);
//     m_idle = std::make_unique<IdleScreen>(cover, hooks);
//     m_nurseCall->attach(m_idle.get());
class NurseCallDisplay : public QObject {
    Q_OBJECT

public:
    using Options = NurseCallWatch::Options;

    explicit NurseCallDisplay(Options options, QObject *parent = nullptr);
    ~NurseCallDisplay() override;

    // The idle screen whose cover takes the call label and whose logo gives way to it.
    void attach(shell::ui::IdleScreen *idle);
    // Start, pause, resume and stop of the watch, and whether a call label is shown
    // (the logo's movement step hides the logo instead of moving it while one is).
    void fillHooks(shell::ui::IdleScreen::Hooks &hooks);

    void start();
    void pause();
    void resume();
    // At login: the watch stops and the label goes.
    void stop();

    // While the display flag is on and a call label exists.
    bool callLabelShown() const;
    CallLabel *label() const;
    NurseCallWatch &watch() { return m_watch; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCall(const QString &room);
    void clearCall();
    void freeLabel();
    QWidget *cover() const;

    NurseCallWatch m_watch;
    QPointer<shell::ui::IdleScreen> m_idle;
    QPointer<QWidget> m_filteredCover;
    QPointer<CallLabel> m_label;
};

} // namespace trovix::nursecall::ui
