#pragma once

#include "services/serviceinfo.h"
#include "shell/inputrules.h"
#include "shell/ui/frameddialog.h"

#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace trovix::data {
class Dataset;
}

namespace trovix::grids::ui {
class ButtonGrids;
}

namespace trovix::shell {
class EmbeddedKeyboard;
class Messages;
struct ClientSettings;
class DialogCloseWatcher;
} // namespace trovix::shell

namespace trovix::services::ui {

// "Informationen zu einer Leistung ...": one planned or recorded service, read-only
// or, for its author, editable.
class TLstgInfoScreen : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    struct Setup {
        QString mode = QStringLiteral("B");   // "A" planned, "B" recorded
        bool readOnly = true;
        QString loginName;
        const shell::ClientSettings *client = nullptr;
        shell::Messages *messages = nullptr;
        QString settingsFolder;               // the dialog close signal
        // How the nurse types into the editable fields: the terminal's keyboard settings.
        shell::KeyboardOptions keyboard;
        std::function<void(const QString &)> keyboardLog;   // "Keyboard Show: " ... for the event log
        QString kbzField = QStringLiteral("KBZ");           // the resident's short name in the record
    };

    TLstgInfoScreen(data::Dataset &record, Setup setup, QWidget *parent = nullptr);
    ~TLstgInfoScreen() override;

    QString tabCaption() const;
    ServiceInfoValues enteredValues() const;
    bool changed() const { return enteredValues() != m_original; }
    // "Fertig" and "Abbruch".
    void finish();
    void cancelEditing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A touch on an editable field: the on-screen keyboard the settings ask for.
    void openKeyboard(QWidget *field);
    // A text field in a row of its own, or beside the field `besides` of the row before.
    QLineEdit *lineField(const QString &name, const QString &caption, const QString &text, bool editable,
                         QLineEdit *besides = nullptr);

    data::Dataset &m_record;
    Setup m_setup;
    ServiceInfoValues m_original;
    QLabel *m_tab = nullptr;
    QLineEdit *m_lstnr = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_anzahl = nullptr;
    QLineEdit *m_dauer = nullptr;
    QComboBox *m_grad = nullptr;
    QTextEdit *m_individual = nullptr;
    QFormLayout *m_form = nullptr;
    shell::DialogCloseWatcher *m_closeWatcher = nullptr;
    shell::EmbeddedKeyboard *m_keys = nullptr;
};

// ShowServiceInfo: runs the window on `record`; true when the record was changed.
bool ShowServiceInfo(const QString &mode, data::Dataset &record, bool readOnly, const TLstgInfoScreen::Setup &setup,
                     QWidget *parent = nullptr);

// "Info" on a page of planned services: the item whose button was selected last (the
// grid's info target, found by INTNR in `table`), read-only. False when there is none.
bool showSelectedServiceInfo(const grids::ui::ButtonGrids *grids, data::Dataset &table,
                             const TLstgInfoScreen::Setup &setup, QWidget *parent = nullptr);

} // namespace trovix::services::ui
