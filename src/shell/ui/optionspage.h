#pragma once

#include "shell/inputrules.h"
#include "shell/settings/terminalsettings.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace trovix::shell {

class EmbeddedKeyboard;
struct ClientSettings;

// What the options page needs to know of the terminal it runs on.
struct OptionsPageEnvironment {
    QString settingsPath;          // "DuzirUreduzid.INI" in the settings folder
    QString buildText;             // for the page title
    bool tabletMode = false;
    std::function<QString()> loginName;   // the user who saves ("ByUser")
    // Where the on-screen keyboard finds its pictures and the dialog close signal; its
    // kind follows the keyboard options of the settings as they stand at the touch.
    KeyboardOptions keyboard;
};

// Where the page reports to: the title label of the main window and the event log.
struct OptionsPageHooks {
    std::function<void(const QString &)> showTitle;
    std::function<void(const QString &)> log;
};

// The options page of "Dienstprogramme": seven sub-pages of "DuzirUreduzid.INI" without
// tabs. Every control writes into the shared settings at once; "Abbruch" undoes that by
// reading the file again, "Fertig" saves first. The rules between the controls live in
// OptionsRules; this class only shows them.
class OptionsPage : public QWidget {
    Q_OBJECT

public:
    OptionsPage(TerminalSettings *settings, OptionsPageEnvironment environment, OptionsPageHooks hooks,
                QWidget *parent = nullptr);

    // Shows the first sub-page with the current settings, sets the title and writes
    // "PGM_Start: " + title.
    void open();
    // Saves, writes "PGM_End(OK): " + title, reads the file again. False when the file
    // could not be written: the page stays open with its changes.
    bool finish();
    // Reads the file again, discarding every change, and writes "PGM_End(Cancel): ".
    void cancel();
    // Reads the file into the settings and the controls, then lets every dependent
    // control follow.
    void readSettings();

    // Words of the logged-in client's settings in the captions that carry them.
    void applyClientTerms(const ClientSettings &client);

    QString title() const { return m_title; }
    int currentPage() const;
    QString currentCaption() const;
    void showPage(int page);

    // The control that shows a key ("Opt_" + key): check box, radio, combo, field or
    // choice group.
    QWidget *control(const QString &key) const;

Q_SIGNALS:
    // The main window returns to "Dienstprogramme" and, after "Fertig", applies the look.
    void closed(bool saved);
    void saveFailed(const QString &error);
    // The restart button of "Dienstprogramme" follows its check box.
    void restartAllowedChanged(bool allowed);
    // A text field was touched; the page opens the on-screen keyboard for it.
    void textFieldTouched(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildSystemPage();
    QWidget *buildLayoutPage();
    QWidget *buildInformationPage();
    QWidget *buildAppointmentsPage();
    QWidget *buildRemindersPage();
    QWidget *buildSlideShowPage();
    QWidget *buildNurseCallPage();

    QCheckBox *checkBox(const QString &key);
    QComboBox *textChoice(const QString &key, const QStringList &items);
    QGroupBox *indexChoice(const QString &key, const QStringList &items, int columns = 1);
    QLineEdit *textField(const QString &key);
    QLabel *fieldLabel(const QString &text, QWidget *field);

    void checkBoxClicked(const QString &key, bool on);
    void storeText(const QString &key, const QString &text);
    KeyboardOptions keyboardOptions() const;
    void openKeyboard(QLineEdit *field);
    void fillControls();
    void applyEnables();

    TerminalSettings *m_settings;
    OptionsPageEnvironment m_environment;
    OptionsPageHooks m_hooks;
    QString m_title;

    QLabel *m_caption = nullptr;
    QStackedWidget *m_pages = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_next = nullptr;
    QPushButton *m_nurseCallButton = nullptr;
    QGroupBox *m_interfaceGroup = nullptr;
    QGroupBox *m_extraDatesGroup = nullptr;
    QGroupBox *m_lrFolderGroup = nullptr;
    QHash<QString, QWidget *> m_controls;      // by key
    QHash<QString, QButtonGroup *> m_choices;  // index choices by key
    QHash<QWidget *, QLabel *> m_labels;       // the label in front of a field
    EmbeddedKeyboard *m_keys = nullptr;        // the classic keyboard, when that is chosen
};

} // namespace trovix::shell
