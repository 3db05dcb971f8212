/*
 * Runs the idle display around one flag, m_shown: show() plans and builds the labels on the cover,
 * the timer drives tick(), and remove() takes everything down again. In between, pause() and
 * resume() stop and restart the timer and the nurse-call watch while the labels stay. Taps come in
 * through the event filter and end in tapped(), which picks the login route by tablet mode.
 * setSetup() belongs before show(), which derives the plan from it; tapped() and
 * placeLogoCentred() go on reading the setup afterwards.
 */
#include "shell/ui/idlescreen.h"

#include "data/session.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace trovix::shell::ui {

namespace {
const QSize kLogoSize(500, 169);

QString pictureFile(const QString &programFolder, const QString &name)
{
    const QString folder = data::DatabaseSession::childPath(programFolder, QStringLiteral("Bilder"));
    return data::DatabaseSession::childPath(folder, name);
}
} // namespace

IdleScreen::IdleScreen(QWidget *cover, Hooks hooks, QObject *parent)
    : QObject(parent), m_cover(cover), m_hooks(std::move(hooks))
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &IdleScreen::tick);
    // This filter brings the cover's taps and size changes to eventFilter(); show() sets the same
    // filter on the labels it makes.
    if (m_cover)
        m_cover->installEventFilter(this);
}

IdleScreen::~IdleScreen() = default;

QString IdleScreen::logoFile(const QString &programFolder, bool tabletMode)
{
    return pictureFile(programFolder, tabletMode ? QStringLiteral("kv_tx_anmeldung_i.jpg")
                                                 : QStringLiteral("kv_tx_anmeldung.jpg"));
}

QString IdleScreen::mailboxFile(const QString &programFolder)
{
    return pictureFile(programFolder, QStringLiteral("Post_leer.bmp"));
}

void IdleScreen::show()
{
    // A second run would overwrite m_logo and m_picture while the old labels stay on the cover, so
    // a repeated call ends here.
    if (m_shown || !m_cover || (m_hooks.aborting && m_hooks.aborting()))
        return;
    if (m_hooks.showCover)
        m_hooks.showCover();

    QStringList files;
    if (m_setup.settings.useSlideShow)
        files = slidePictures(m_setup.settings.slideFolder);
    // files is empty both when the slide show is switched off and when the folder yields nothing,
    // so the second argument is false in either case.
    m_plan = planIdleScreen(m_setup.settings, !files.isEmpty());

    if (m_plan.logo) {
        m_logo = new QLabel(m_cover);
        m_logo->setObjectName(QStringLiteral("IdleLogo"));
        m_logo->setFixedSize(kLogoSize);
        m_logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_logo->setAttribute(Qt::WA_TranslucentBackground);
        // A missing or unreadable file leaves the logo empty; the cover still takes taps.
        QImageReader reader(logoFile(m_setup.programFolder, m_setup.tabletMode));
        const QImage image = reader.read();
        if (!image.isNull())
            m_logo->setPixmap(QPixmap::fromImage(image));
        m_logo->installEventFilter(this);
        if (m_plan.movingLogo)
            m_logo->move(movingLogoPosition(m_cover->size(), kLogoSize, m_random));
        else
            placeLogoCentred();
        m_logo->show();
    }
    if (m_plan.slideShow) {
        m_slides = std::make_unique<SlideSequence>(files, m_setup.settings.randomOrder, m_random);
        m_picture = new QLabel(m_cover);
        m_picture->setObjectName(QStringLiteral("DiaShowImage"));
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setGeometry(m_cover->rect());
        m_picture->installEventFilter(this);
        m_picture->show();
        showPicture(m_slides->first());
    }

    if (m_plan.intervalMs > 0)
        m_timer->start(m_plan.intervalMs);
    // Set before the remaining hooks, because pause() and remove() do nothing while it is false.
    m_shown = true;
    if (m_hooks.showMailbox) {
        QImageReader reader(mailboxFile(m_setup.programFolder));
        m_hooks.showMailbox(QPixmap::fromImage(reader.read()));
    }
    if (m_hooks.startNurseCallWatch)
        m_hooks.startNurseCallWatch();
}

void IdleScreen::placeLogoCentred()
{
    if (m_logo && m_cover)
        m_logo->move(centredLogoPosition(m_cover->size(), kLogoSize, m_setup.settings.externalKeyboard));
}

void IdleScreen::showPicture(const QString &file)
{
    if (file.isEmpty() || !m_picture)
        return;
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // An unreadable slide leaves the previous picture and its name in place until the next tick.
    if (image.isNull())
        return;
    m_currentPicture = file;
    m_picture->setGeometry(m_cover->rect());
    // The whole picture stays visible: 1600x900 on a 1024x768 cover becomes 1024x576, and the
    // label's centring leaves equal bands above and below.
    m_picture->setPixmap(QPixmap::fromImage(
        image.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void IdleScreen::tick()
{
    if (!m_shown)
        return;
    if (m_plan.slideShow && m_slides) {
        showPicture(m_slides->tick());
        return;
    }
    if (m_logo) {
        if (m_hooks.nurseCallNoticeShown && m_hooks.nurseCallNoticeShown()) {
            // The timer keeps running, so the first tick after the notice has gone brings the logo
            // back at a new place.
            m_logo->hide();
            return;
        }
        m_logo->move(movingLogoPosition(m_cover->size(), kLogoSize, m_random));
        m_logo->show();
    }
}

void IdleScreen::pause()
{
    if (!m_shown)
        return;
    m_timer->stop();
    // With the timer stopped, eventFilter() also centres the logo on a resize, so it stays put
    // until a tick after resume().
    placeLogoCentred();
    if (m_hooks.pauseNurseCallWatch)
        m_hooks.pauseNurseCallWatch();
}

void IdleScreen::resume()
{
    if (!m_shown)
        return;
    if (m_plan.intervalMs > 0)
        m_timer->start(m_plan.intervalMs);
    if (m_hooks.resumeNurseCallWatch)
        m_hooks.resumeNurseCallWatch();
}

void IdleScreen::remove()
{
    if (!m_shown)
        return;
    m_timer->stop();
    if (m_hooks.stopNurseCallWatch)
        m_hooks.stopNurseCallWatch();
    delete m_logo;
    m_logo = nullptr;
    delete m_picture;
    m_picture = nullptr;
    m_slides.reset();
    m_currentPicture.clear();
    m_shown = false;
    if (m_hooks.hideCover)
        m_hooks.hideCover();
}

void IdleScreen::tapped()
{
    if (!m_shown)
        return;
    if (m_setup.tabletMode) {
        if (m_hooks.openLoginDialog)
            m_hooks.openLoginDialog();
    } else if (m_hooks.startReaderPolling) {
        m_hooks.startReaderPolling();
    }
}

bool IdleScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_cover || watched == m_logo || watched == m_picture)) {
        tapped();
        // Ends the event here, so a release on a label does not travel on to the cover and count
        // as a second tap.
        return true;
    }
    // The cover may get its final size only after it was shown: place again.
    if (watched == m_cover && event->type() == QEvent::Resize) {
        if (m_picture)
            m_picture->setGeometry(m_cover->rect());
        if (m_logo && m_plan.movingLogo && m_timer->isActive())
            m_logo->move(movingLogoPosition(m_cover->size(), kLogoSize, m_random));
        else if (m_logo)
            placeLogoCentred();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace trovix::shell::ui
