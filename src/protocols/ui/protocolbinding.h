#pragma once

#include "common/richtext.h"
#include "protocols/protocolframe.h"
#include "services/storno.h"
#include "shell/inputrules.h"
#include "shell/ui/keyboard.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QTextEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace trovix::shell::ui {
class MainWindow;
}

namespace trovix::protocols::ui {

// How a field is entered on the touch screen. Auto takes it from the table's field type.
enum class Entry { Auto, Text, MultiLine, Number, WholeNumber, Time };

// The names of a record bar's indicator and navigator ("DBStatusLabel4",
// "Vital_FirstBTN1" ...); a history page's bar names its buttons apart from the entry
// page's ("NewBTN2").
struct RecordBarNames {
    QString indicator;
    QString first;
    QString prior;
    QString next;
    QString last;
    QString newButton = QStringLiteral("NewBTN");
    QString stornoButton = QStringLiteral("StornoBTN");
    QString mailButton = QStringLiteral("MailBTN");
};

// The widget side of the protocol record frame, once for every protocol page: it binds
// a ProtocolFrame to a page's controls and to the frame's own buttons, and keeps them
// in step with the record after every touch.
//
// A page builds its layout, hands each data-entry control to bind...() with the field it
// edits, adds the record bar and calls open(); from then on the binding shows the
// record, applies the edit guard and the own-record rule, opens the touch keyboard or
// the time pad, hands what the nurse entered to the frame (which checks, refuses or
// writes it) and reads everything back. The page keeps only its own fields and extras.
class ProtocolBinding : public QObject {
    Q_OBJECT

public:
    struct Environment {
        // "Info", the cancelled marker of the status bar; null without a window.
        shell::ui::MainWindow *window = nullptr;
        // How text is typed here, asked at every touch: the options page may change it.
        std::function<shell::KeyboardOptions()> keyboard;
        shell::KeyboardLog keyboardLog;
        QString settingsFolder;                                // the time pad's close signal
        // "Informationen zur Stornierung..." for the cancelled record shown.
        std::function<void(const services::Storno::Info &)> showStornoInfo;
        // MailBTN: the record forwarded to the handover or the reports; the button is
        // hidden while nothing is given.
        std::function<void()> forward;
    };

    ProtocolBinding(ProtocolFrame &frame, Environment environment, QObject *parent = nullptr);
    ~ProtocolBinding() override;

    ProtocolFrame &frame() const { return *m_frame; }
    const Environment &environment() const { return m_env; }
    // A page whose records lie in two tables: "Neu", "Fertig" and "Abbruch" act on all.
    void setBarFrames(const QList<ProtocolFrame *> &frames) { m_barFrames = frames; }
    // MailBTN for a page whose forwarding belongs to a subsystem above the protocols:
    // given after the page was built, it shows the button on every record bar.
    void setForward(std::function<void()> forward);
    // An editor of the page's own (a rich-text body) whose edit goes to the frame with
    // the bound fields' before every action: false when it was refused.
    void addPendingEdit(std::function<bool()> commit) { m_pendingEdits.append(std::move(commit)); }
    // A page that shows one of several tables in the same controls (the universal
    // protocol's kinds): the binding follows `frame` from now on, and the controls are
    // bound afresh to its fields (unbindAll(), then bind...()).
    void setFrame(ProtocolFrame &frame);
    void unbindAll();

    // --- the page's controls ----------------------------------------------------------
    // A page (or inner page) of data-entry controls: the edit guard applies to every one
    // of them, and the frame's energy controls under it follow UseEnergie.
    void addGuardedArea(QWidget *area);
    // A part of the page that only shows (a summary): its energy controls follow
    // UseEnergie, nothing in it is guarded.
    void addShownArea(QWidget *area);

    void bindEdit(QLineEdit *edit, const QString &field, Entry entry = Entry::Auto);
    void bindMemo(QPlainTextEdit *memo, const QString &field);
    // A remark the main program's rich-text editor wrote (a field of the description's
    // richTextFields): shown with its formatting, handed to the frame as a document, so
    // that a remark the nurse leaves alone is never rewritten. A remark with parts the
    // reader does not understand (a picture, a table) stays read-only: writing it anew
    // would lose them.
    void bindRichText(QTextEdit *editor, const QString &field);
    // A value that is only shown: a stamp, or what the page's calculation worked out.
    void bindLabel(QLabel *label, const QString &field);
    // A drop-down and its button; the button opens it only while the own-record rule
    // and the edit guard let the record be changed.
    // `ownRecordRule` false: the button follows the edit guard alone (a page without the
    // own-record rule, the micturition protocol).
    void bindCombo(QComboBox *combo, const QString &field, QAbstractButton *dropDown = nullptr,
                   bool ownRecordRule = true);
    // A yes/no field: the box shows it, a touch enters the other value.
    void bindCheck(QAbstractButton *box, const QString &field);
    // One of the buttons of a choice (radio buttons): checked while the field holds
    // `value`, a touch enters it.
    void bindChoice(QAbstractButton *button, const QString &field, const QString &value);
    // A track bar: dragging shows its position in `shownIn`, letting go enters it
    // through `moved` (the page's rule), or as typed text when no rule is given.
    void bindTrackBar(QSlider *bar, const QString &field, QLineEdit *shownIn = nullptr,
                      std::function<bool(int position)> moved = {});

    // "Neu", "Stornieren", the message button, the record indicator and the navigator
    // in one row; the entry page and its history page each have one.
    QWidget *createRecordBar(QWidget *parent, const RecordBarNames &names);
    // The bars are left out where the page shows no record (a summary).
    void setRecordBarShown(bool shown);

    // --- what the page calls --------------------------------------------------------
    // The frame's opening; a page whose logic opens the frame passes that as `opener`.
    bool open(int rightLevel);
    bool open(const std::function<bool()> &opener);
    // Shows the frame's record and state on every bound control.
    void refresh();
    // Hands what was typed into a bound field but not yet taken over to the frame;
    // false when one entry was refused (the nurse has been told why).
    bool commitPending();
    // Runs one of the frame's actions with what was typed taken over first, and shows
    // the outcome; false when an entry was refused or the action failed.
    bool run(const std::function<bool()> &action);

    bool NewBTNClick();
    // "Fertig": false keeps the page open, nothing lost. A page whose logic closes more
    // than the frame passes that as `post`.
    bool finish(const std::function<bool()> &post = {});
    // "Abbruch", and logout; `discard` as `post` above.
    void cancel(const std::function<void()> &discard = {});
    bool StornoBTNClick();
    void InfoBTNClick();
    bool MoveTable(const QString &command);
    bool residentChanged();

    static QString timeInputMask() { return QStringLiteral("90:00;_"); }

Q_SIGNALS:
    // After every refresh, for the page's own extras.
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Edit, Memo, Label, Combo, TrackBar, RichText, Check, Choice };
    struct Bound {
        Kind kind;
        QPointer<QWidget> widget;
        QString field;
        Entry entry = Entry::Auto;
        QPointer<QAbstractButton> dropDown;
        QPointer<QLineEdit> shownIn;
        std::function<bool(int)> moved;
        bool ownRecordRule = true;
        QString choice;                    // Choice: the value the button stands for
        // RichText: what the editor was last given, as stored and as the editor hands
        // it back; an editor whose document still equals `loaded` holds no change.
        std::optional<QString> loadedStored;
        richtext::Document loaded;
        bool understood = true;
    };

    void bind(Bound bound);
    static QWidget *viewportOf(const Bound &b);
    Bound *boundOf(const QObject *widget);
    bool dropDownOpens(const Bound &b) const;
    Entry entryOf(const Bound &b) const;
    QString typedText(const Bound &b) const;
    bool differs(const Bound &b) const;
    bool commit(Bound &b);
    void openEntry(QWidget *widget);
    void openKeyboard(Bound &b);
    void showBound(Bound &b);
    void showRichText(Bound &b);
    void loadRichText(Bound &b, const richtext::StoredRichText &stored);
    richtext::Document editedRichText(const Bound &b) const;
    void showBar();
    void showRecordMarks();
    void forEachEnergyControl(const std::function<void(QWidget *, const QString &)> &visit);
    QList<ProtocolFrame *> barFrames();
    shell::KeyboardOptions keyboardOptions() const;

    ProtocolFrame *m_frame;
    Environment m_env;
    QList<ProtocolFrame *> m_barFrames;
    QList<Bound> m_bound;
    QList<QPointer<QWidget>> m_guarded;
    QList<QPointer<QWidget>> m_shown;
    QList<std::function<bool()>> m_pendingEdits;
    struct RecordBar {
        QPointer<QWidget> bar;
        QPushButton *newButton = nullptr;
        QPushButton *storno = nullptr;
        QPushButton *mail = nullptr;
        QLabel *indicator = nullptr;
        QPushButton *first = nullptr;
        QPushButton *prior = nullptr;
        QPushButton *next = nullptr;
        QPushButton *last = nullptr;
    };
    QList<RecordBar> m_bars;
    bool m_barShown = true;
    bool m_committing = false;
    QPointer<shell::EmbeddedKeyboard> m_keys;
};

} // namespace trovix::protocols::ui
