/*
 * Decides what the idle screen shows and supplies its pictures and logo places. planIdleScreen
 * turns the settings into one plan, given whether there are usable slides; a SlideSequence then
 * hands out one file per tick. Chance enters through a RandomBelow function, so that fixed numbers
 * can stand in for the global generator.
 */
#include "shell/idlescreen.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace trovix::shell {

namespace {
constexpr int kLogoTickMs = 5000;
constexpr int kSlideTickMs = 10000;
}

RandomBelow systemRandom()
{
    return [](int n) { return n < 1 ? 0 : int(QRandomGenerator::global()->bounded(n)); };
}

IdlePlan planIdleScreen(const IdleSettings &settings, bool slidesUsable)
{
    IdlePlan plan;
    bool logo = settings.useLogo;
    bool slides = settings.useSlideShow;
    // Slides without pictures switch the logo on even when useLogo is off, so that the screen
    // still has something to show.
    if (slides && !slidesUsable) {
        logo = true;
        slides = false;
    }
    plan.slideShow = slides;
    plan.logo = logo && !slides;
    plan.movingLogo = plan.logo && settings.useMovingLogo;
    if (plan.slideShow)
        plan.intervalMs = kSlideTickMs;
    else if (plan.movingLogo)
        plan.intervalMs = kLogoTickMs;
    return plan;
}

QStringList slidePictures(const QString &folder)
{
    // QDir takes an empty path as the working directory, which would list pictures nobody chose.
    if (folder.trimmed().isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList files;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries)
        if (entry.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
            files.append(entry.absoluteFilePath());
    return files;
}

SlideSequence::SlideSequence(QStringList files, bool randomOrder, RandomBelow random)
    : m_files(std::move(files)), m_random(randomOrder), m_randomBelow(std::move(random))
{
}

QString SlideSequence::first()
{
    if (m_files.isEmpty())
        return {};
    // Index 0 is shown here, so ticks in name order go on with 1; a single picture stays at 0.
    m_next = m_files.size() > 1 ? 1 : 0;
    return m_files.first();
}

QString SlideSequence::tick()
{
    if (m_files.isEmpty())
        return {};
    int index = 0;
    if (m_random) {
        index = m_randomBelow ? m_randomBelow(int(m_files.size())) : 0;
        if (index < 0 || index >= m_files.size())
            index = 0;
    } else {
        index = m_next;
        // Wraps to the start: with three files the ticks give 1, 2, 0, 1.
        m_next = (m_next + 1) % int(m_files.size());
    }
    const QString &file = m_files.at(index);
    return QFileInfo::exists(file) ? file : QString();
}

QPoint movingLogoPosition(const QSize &panel, const QSize &logo, const RandomBelow &random)
{
    // The draw covers the free space: panel 600 and logo 100 high give 0 to 499, and a draw of 3
    // becomes 5.
    int top = random ? random(panel.height() - logo.height()) : 0;
    int left = random ? random(panel.width() - logo.width()) : 0;
    return {qMax(5, left), qMax(5, top)};
}

QPoint centredLogoPosition(const QSize &panel, const QSize &logo, bool atTop)
{
    const int left = (panel.width() - logo.width()) / 2;
    const int top = atTop ? 5 : (panel.height() - logo.height()) / 2;
    return {left, top};
}

} // namespace trovix::shell
