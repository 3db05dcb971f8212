#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace trovix::shell {

// A whole number from 0 to n − 1 (0 when n < 1).
using RandomBelow = std::function<int(int n)>;
RandomBelow systemRandom();

// What the idle screen shows, decided from the settings each time it is shown.
struct IdlePlan {
    bool logo = false;
    bool movingLogo = false;
    bool slideShow = false;
    int intervalMs = 0;  // animation timer; 0 when nothing moves
};

struct IdleSettings {
    bool useLogo = true;           // UseScreenSaverLogo
    bool useMovingLogo = true;     // UseAniScreenSaver
    bool useSlideShow = false;     // UseDiaShow
    bool randomOrder = true;       // UseRandomDiaShow
    QString slideFolder;           // DiaShowDir
    bool externalKeyboard = false; // UseExternalKeyboard: the logo sits at the top
};

// A slide show falls back to the logo when its folder has no picture; the settings
// file is not changed for that.
IdlePlan planIdleScreen(const IdleSettings &settings, bool slidesUsable);

// The "*.jpg" files of a folder (any case of the extension), in name order; empty
// when the folder is missing.
QStringList slidePictures(const QString &folder);

// The order of the slide show: the first picture when shown, then one picture per tick.
class SlideSequence {
public:
    SlideSequence(QStringList files, bool randomOrder, RandomBelow random = systemRandom());
    bool usable() const { return !m_files.isEmpty(); }
    const QStringList &files() const { return m_files; }
    QString first();
    // The picture of this tick, or empty when its file has gone since the folder was
    // listed (the tick is skipped, the show goes on).
    QString tick();

private:
    QStringList m_files;
    bool m_random;
    RandomBelow m_randomBelow;
    int m_next = 0;
};

// Where the moving logo jumps to: random places inside the panel, never nearer than
// 5 pixels to its top or left edge.
QPoint movingLogoPosition(const QSize &panel, const QSize &logo, const RandomBelow &random);
QPoint centredLogoPosition(const QSize &panel, const QSize &logo, bool atTop);

} // namespace trovix::shell
