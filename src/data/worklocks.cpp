#include "data/worklocks.h"

#include "common/paths.h"

#include "common/clock.h"
#include "data/eventlog.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data {

namespace {

constexpr int kNameWidth = 40;
constexpr int kPlanningHolderLength = 40;
constexpr int kMedicationHolderLength = 47;
// Where "Terminal-ID#" starts (0-based): after the name and "_", and for the
// medication kinds after "RangeA_" or "RangeB_" as well.
constexpr int kPlanningMarkerAt = 41;
constexpr int kMedicationMarkerAt = 48;
// Enough for any line a terminal writes; a file that is longer was not written by one.
constexpr qint64 kMaxLineBytes = 4096;
// Another terminal creates its file first and writes the line after: a file that is
// empty and only just made is looked at again for this long before its holder counts
// as unknown.
constexpr int kFreshFileWaitMs = 1000;
constexpr int kFreshFileSeconds = 2;

bool isMedication(WorkLocks::Kind kind) { return kind != WorkLocks::Kind::PT; }

// The first line as the bytes are, one character per byte (the inverse of how every
// terminal writes it). Nothing when the file cannot be read.
std::optional<QString> readFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxLineBytes);
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return std::nullopt;
    qsizetype end = bytes.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' || bytes.at(i) == '\n') {
            end = i;
            break;
        }
    }
    return QString::fromLatin1(bytes.left(end));
}

std::optional<QString> readHolderLine(const QString &path)
{
    std::optional<QString> line = readFirstLine(path);
    QElapsedTimer waited;
    waited.start();
    const auto fresh = [&path] {
        return QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) <= kFreshFileSeconds;
    };
    while (line && line->isEmpty() && waited.elapsed() < kFreshFileWaitMs && QFileInfo(path).size() == 0 && fresh()) {
        QThread::msleep(5);
        line = readFirstLine(path);
    }
    return line;
}

QString holderText(const QString &line, WorkLocks::Kind kind)
{
    return line.left(isMedication(kind) ? kMedicationHolderLength : kPlanningHolderLength);
}

QString unknownHolder(WorkLocks::Kind kind)
{
    const QString name = WorkLocks::unknownHolderName().rightJustified(kNameWidth, QLatin1Char('_'));
    // No "RangeA"/"RangeB" follows, because nobody can say which flow holds the file.
    return isMedication(kind) ? name + QLatin1Char('_') : name;
}

QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Windows-1252, as the maintenance side writes its INI files: Latin-1 except for the
// block 0x80-0x9F, which holds the euro sign, typographic quotes and dashes.
QString decodeWindows1252(const QByteArray &bytes)
{
    static constexpr std::array<char16_t, 32> kHigh = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

// The two keys of one section, read the way Windows reads a private profile: section
// and key names without regard to case, the first occurrence wins, blanks around the
// value and one pair of enclosing quotes dropped.
struct IniValues {
    QString reason;
    QString time;
};

QString profileValue(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

IniValues readServiceIni(const QString &text)
{
    IniValues out;
    bool inSystem = false;
    bool haveReason = false;
    bool haveTime = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSystem = section.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSystem)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!haveReason && key.compare(QLatin1String("Reason"), Qt::CaseInsensitive) == 0) {
            out.reason = profileValue(line.mid(eq + 1));
            haveReason = true;
        } else if (!haveTime && key.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
            out.time = profileValue(line.mid(eq + 1));
            haveTime = true;
        }
    }
    return out;
}

} // namespace

QString WorkLocks::fileName(Kind kind)
{
    return kind == Kind::PT ? QStringLiteral("KV_LLOCK.LCK") : QStringLiteral("KV_MedLock.LCK");
}

QString WorkLocks::programName(Kind kind)
{
    switch (kind) {
    case Kind::PT:
        return QStringLiteral("Leistungen Termine planen");
    case Kind::MS:
        return QStringLiteral("Medikamente stellen");
    case Kind::MN:
        return QStringLiteral("Medikamentennachweis");
    }
    return {};
}

QString WorkLocks::createFailedText()
{
    return QStringLiteral("Fehler beim Anlegen der Lock-Datei. Nicht genügend Rechte auf Stationsverzeichnis?");
}

QString WorkLocks::ownMarker() const { return QStringLiteral("Terminal-ID#") + m_terminalId + QLatin1Char(':'); }

QString WorkLocks::lockLine(Kind kind) const
{
    const QString login = withoutLineBreaks(m_loginName);
    const QString name = login.left(kNameWidth).rightJustified(kNameWidth, QLatin1Char('_'));
    const QString text = QStringLiteral("Terminal-ID#") + m_terminalId + QStringLiteral(": Lock-Datei (")
                         + programName(kind) + QStringLiteral(") angelegt von Benutzer ") + login
                         + QStringLiteral(" am/um ")
                         + Clock::instance().now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    switch (kind) {
    case Kind::PT:
        return name + QLatin1Char('_') + text;
    case Kind::MS:
        return name + QStringLiteral("_RangeA_") + text;
    case Kind::MN:
        return name + QStringLiteral("_RangeB_") + text;
    }
    return {};
}

// An identifier of another length than 8 is compared in its full length, so that
// "1234" never takes "12345"'s file for its own.
bool WorkLocks::isOwnLine(const QString &line, Kind kind) const
{
    const QString marker = ownMarker();
    return line.mid(isMedication(kind) ? kMedicationMarkerAt : kPlanningMarkerAt, marker.size()) == marker;
}

QString WorkLocks::existingFile(Kind kind) const { return findPathNoCase(m_stationFolder, fileName(kind)); }

bool WorkLocks::isHeld(Kind kind) const
{
    switch (kind) {
    case Kind::PT:
        return m_heldPT;
    case Kind::MS:
        return m_heldMS;
    case Kind::MN:
        return m_heldMN;
    }
    return false;
}

void WorkLocks::setHeld(Kind kind, bool held)
{
    switch (kind) {
    case Kind::PT:
        m_heldPT = held;
        break;
    case Kind::MS:
        m_heldMS = held;
        break;
    case Kind::MN:
        m_heldMN = held;
        break;
    }
}

// Exclusive creation: of two terminals that found no file at the same instant, only
// one gets it; the other sees the file exist and reads who holds it.
WorkLocks::Create WorkLocks::createExclusive(Kind kind)
{
    if (m_stationFolder.isEmpty())
        return Create::Failed;
    const QString path = QDir(m_stationFolder).filePath(fileName(kind));
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? Create::Exists : Create::Failed;
    const QByteArray bytes = EventLog::singleBytes(lockLine(kind));
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    if (::close(fd) != 0 && errno != EINTR)
        ok = false;
    if (!ok) {
        // A half-written file must not block the station.
        ::unlink(native.constData());
        return Create::Failed;
    }
    setHeld(kind, true);
    return Create::Created;
}

QString WorkLocks::acquire(Kind kind)
{
    if (!m_enabled)
        return {};
    bool leftoverRemoved = false;
    // A few rounds, because another terminal may create or delete the file between
    // our test and our creation.
    for (int round = 0; round < 4; ++round) {
        const QString path = existingFile(kind);
        if (path.isEmpty()) {
            const Create created = createExclusive(kind);
            if (created == Create::Created)
                return {};
            if (created == Create::Exists)
                continue;
            if (m_report)
                m_report(createFailedText());
            return {};
        }
        const std::optional<QString> line = readHolderLine(path);
        if (!line && !QFileInfo::exists(path))
            continue;
        if (!line || line->isEmpty())
            return unknownHolder(kind);
        if (!isOwnLine(*line, kind) || leftoverRemoved)
            return holderText(*line, kind);
        // This terminal's own file from before a crash: nobody else can be working under it.
        if (!QFile::remove(path)) {
            if (m_report)
                m_report(createFailedText());
            return {};
        }
        leftoverRemoved = true;
        if (m_log)
            m_log(QStringLiteral("... LOCK-Datei (") + programName(kind) + QStringLiteral(") nach Programmabsturz entfernt (")
                  + QStringLiteral("Terminal-ID#") + m_terminalId + QStringLiteral(")."));
    }
    return unknownHolder(kind);
}

void WorkLocks::release(Kind kind)
{
    const bool held = isMedication(kind) ? (m_heldMS || m_heldMN) : m_heldPT;
    if (held) {
        const QString path = existingFile(kind);
        if (!path.isEmpty()) {
            // The flag alone is not proof: the file may have been deleted by hand and
            // taken by another terminal since.
            const std::optional<QString> line = readFirstLine(path);
            if (line && isOwnLine(*line, kind))
                QFile::remove(path);
        }
    }
    if (isMedication(kind)) {
        m_heldMS = false;
        m_heldMN = false;
    } else {
        m_heldPT = false;
    }
}

void WorkLocks::releaseAll()
{
    release(Kind::PT);
    release(Kind::MS);
}

QString WorkLocks::holderLoginName(const QString &holderText)
{
    return holderText.left(kNameWidth).remove(QLatin1Char('_'));
}

QString WorkLocks::planningHeldMessage(const QString &holderText)
{
    return QStringLiteral("Das Programm \"Übernahme aus Planung\" wird für diesen Wohnbereich/diese Station bereits "
                          "auf einem anderen Computer von Benutzer \"")
           + holderLoginName(holderText)
           + QStringLiteral("\" ausgeführt. Der Aufruf ist z. Zt. nicht möglich. Bitte versuchen Sie es später erneut.");
}

QString WorkLocks::medicationHeldMessage(const QString &holderText, MedicationPage page)
{
    const QString range = holderText.mid(kNameWidth + 1, 6);
    QString program;
    if (range == QLatin1String("RangeA"))
        program = QStringLiteral("Übernahme aus ärztl. Verordnung");
    else if (range == QLatin1String("RangeB"))
        program = page == MedicationPage::AdministrationRecord ? QStringLiteral("Übernahme gestellter Medikamente")
                                                               : QStringLiteral("Übernahme gest. Medikamente");
    else
        program = unknownHolderName();
    return QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses Bereichs wird das "
                          "Programm \"")
           + program + QStringLiteral("\" von Benutzer \"") + holderLoginName(holderText)
           + QStringLiteral("\" ausgeführt. Bitte versuchen Sie es später erneut.");
}

QString ServiceLock::locate(const QString &programFolder) { return findPathNoCase(programFolder, fileName()); }

std::optional<QString> ServiceLock::check(const QString &programFolder)
{
    const QString path = locate(programFolder);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    IniValues values;
    if (file.open(QIODevice::ReadOnly))
        values = readServiceIni(decodeWindows1252(file.readAll()));
    return message(values.reason, values.time);
}

QString ServiceLock::message(const QString &reason, const QString &time)
{
    return QStringLiteral("Das Programm kann derzeit nicht ausgeführt werden. Grund: ") + reason
           + QStringLiteral("\r\n\r\n") + QStringLiteral("Die Arbeiten dauern bis voraussichtlich ") + time
           + QStringLiteral(" Uhr an.");
}

bool ClientUtilityLock::isSet(const QString &clientFolder) { return !findPathNoCase(clientFolder, fileName()).isEmpty(); }

QString ClientUtilityLock::message()
{
    return QStringLiteral("Für den Mandanten wird derzeit ein Systemdienstprogramm (z.B. Verlegung) ausgeführt. "
                          "Aus diesem Grund ist das Anmelden an diesem Mandanten nicht möglich. "
                          "Bitte versuchen Sie es später erneut.");
}

bool DialogCloseSignal::arm(const QString &settingsFolder)
{
    if (settingsFolder.isEmpty() || !QFileInfo(settingsFolder).isDir())
        return false;
    QFile file(QDir(settingsFolder).filePath(fileName()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray content("Dummy\n");
    return file.write(content) == content.size() && file.flush();
}

bool DialogCloseSignal::fire(const QString &settingsFolder)
{
    if (settingsFolder.isEmpty())
        return true;
    const QString path = QDir(settingsFolder).filePath(fileName());
    if (QFileInfo::exists(path))
        QFile::remove(path);
    return !QFileInfo::exists(path);
}

bool DialogCloseSignal::exists(const QString &settingsFolder)
{
    return !settingsFolder.isEmpty() && QFileInfo::exists(QDir(settingsFolder).filePath(fileName()));
}

} // namespace trovix::data
