#pragma once

#include "services/serviceinfo.h"
#include "shell/ui/frameddialog.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace trovix::data {
class Dataset;
}

namespace trovix::shell {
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
    };

    TLstgInfoScreen(data::Dataset &record, Setup setup, QWidget *parent = nullptr);
    ~TLstgInfoScreen() override;

    QString tabCaption() const;
    ServiceInfoValues enteredValues() const;
    bool changed() const { return enteredValues() != m_original; }
    // "Fertig" and "Abbruch".
    void finish();
    void cancelEditing();

private:
    QLineEdit *lineField(const QString &name, const QString &caption, const QString &text, bool editable);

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
};

// ShowServiceInfo: runs the window on `record`; true when the record was changed.
bool ShowServiceInfo(const QString &mode, data::Dataset &record, bool readOnly, const TLstgInfoScreen::Setup &setup,
                     QWidget *parent = nullptr);

} // namespace trovix::services::ui
