#include "shell/ui/progresswindow.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/frameddialog.h"
#include "shell/ui/messagedialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace trovix::shell {

ProgressWindow::ProgressWindow(const QString &title, int minimum, int maximum, bool closeAtMaximum,
                               const QString &settingsFolder, QWidget *parent)
    : QDialog(parent), m_closeAtMaximum(closeAtMaximum)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowModality(Qt::ApplicationModal);
    setFont(touchDialogFont());
    const QString caption = QStringLiteral("Bitte warten ...") + title;
    setWindowTitle(caption);

    // The caption is repeated inside: the terminal's windows have no title bar to show it.
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("CaptionLabel"));
    m_caption->setTextFormat(Qt::PlainText);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setRange(minimum, qMax(minimum, maximum));
    m_bar->setValue(minimum);
    m_bar->setMinimumWidth(400);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_bar);
    adjustSize();
    centreOnScreen(this);

    m_watcher = new DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &DialogCloseWatcher::closeRequested, this, [this] { close(); });
    connect(this, &QDialog::finished, m_watcher, &DialogCloseWatcher::disarm);
}

int ProgressWindow::minimum() const { return m_bar->minimum(); }
int ProgressWindow::maximum() const { return m_bar->maximum(); }
int ProgressWindow::position() const { return m_bar->value(); }

void ProgressWindow::start()
{
    m_watcher->arm();
    show();
}

void ProgressWindow::step()
{
    const int before = m_bar->value();
    if (before < m_bar->maximum())
        m_bar->setValue(before + 1);
    // Paint now: the caller keeps the event loop busy until its job is done. Only when
    // the shown percentage moves, so that a grid of hundreds of buttons is not slowed
    // down by its own progress bar.
    const int span = qMax(1, m_bar->maximum() - m_bar->minimum());
    const auto percent = [&](int v) { return (v - m_bar->minimum()) * 100 / span; };
    if (percent(m_bar->value()) != percent(before) || m_bar->value() == m_bar->maximum())
        m_bar->repaint();
    if (m_closeAtMaximum && m_bar->value() >= m_bar->maximum())
        close();
}

void ProgressWindow::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    ui::returnFocusFrom(this);
}

} // namespace trovix::shell
