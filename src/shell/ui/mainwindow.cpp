#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace trovix::shell::ui {

namespace {
constexpr int kKeepAwakeMs = 120000;
}

MainWindow::MainWindow(Hooks hooks, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("Haupt"));
    setWindowTitle(loggedOutCaption());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("MainPages"));
    m_start = new QWidget(m_pages);
    m_start->setObjectName(QStringLiteral("PGMSelectSheet"));
    m_idle = new QWidget(m_pages);
    m_idle->setObjectName(QStringLiteral("IdleCover"));
    m_idle->setAutoFillBackground(true);
    QPalette black = m_idle->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_idle->setPalette(black);
    m_pages->addWidget(m_start);
    m_pages->addWidget(m_idle);
    setCentralWidget(m_pages);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    // Keeps the desktop's own screen saver and power saving away while the idle
    // screen is up: a wall terminal must stay readable.
    m_keepAwake = new QTimer(this);
    m_keepAwake->setInterval(kKeepAwakeMs);
    connect(m_keepAwake, &QTimer::timeout, this, [this] {
        if (idleCoverShown() && m_hooks.keepAwake)
            m_hooks.keepAwake();
    });
    m_keepAwake->start();
}

QString MainWindow::loggedOutCaption()
{
    return QStringLiteral("ZRB Kurvanto TROVIX  - nicht angemeldet");
}

void MainWindow::fitToScreen(const QRect &screen)
{
    // showFullScreen() needs a window manager; a kiosk may have none.
    setGeometry(screen);
    setMaximumSize(screen.size());
}

void MainWindow::screenCleanUp()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!idleCoverShown())
        m_pages->setCurrentWidget(m_start);
    if (m_hooks.cleanedUp)
        m_hooks.cleanedUp();
    QApplication::restoreOverrideCursor();
}

void MainWindow::showIdleCover()
{
    statusBar()->hide();
    m_pages->setCurrentWidget(m_idle);
    QApplication::setOverrideCursor(Qt::BlankCursor);
}

void MainWindow::hideIdleCover()
{
    if (!idleCoverShown())
        return;
    m_pages->setCurrentWidget(m_start);
    statusBar()->show();
    QApplication::restoreOverrideCursor();
}

bool MainWindow::idleCoverShown() const { return m_pages->currentWidget() == m_idle; }

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_activatedOnce) {
        m_activatedOnce = true;
        if (m_hooks.abortRequested && m_hooks.abortRequested())
            QTimer::singleShot(0, this, &QWidget::close);
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_shutDown) {
        m_shutDown = true;
        if (idleCoverShown())
            QApplication::restoreOverrideCursor();
        if (m_hooks.shutdown)
            m_hooks.shutdown();
    }
    event->accept();
}

} // namespace trovix::shell::ui
