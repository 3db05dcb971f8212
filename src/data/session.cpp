#include "data/session.h"

#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace trovix::data {

namespace {

const QString kUserKeyTable = QStringLiteral("GP_UserKey.DB");
// The dot belongs to the prefix: GP_UserKey.PX matches, GP_UserKeyOld.DB does not.
const QString kUserKeyPrefix = QStringLiteral("GP_UserKey.");
constexpr int kLongMessageMs = 10000;

// Into a hidden temporary file beside the target first, then renamed over it, so that
// another terminal never opens a half-copied table.
bool copyReplacing(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Created in the target's own folder so that the rename stays within one file system;
    // std::rename may fail across two. Until auto-removal is switched off, each early return
    // deletes the partial copy.
    QTemporaryFile out(QFileInfo(target).dir().filePath(QStringLiteral(".trvx-copy-XXXXXX")));
    if (!out.open())
        return false;
    for (;;) {
        // An empty chunk means either the end of the file or a read error, so the loop cannot tell
        // them apart; in.error() decides after it.
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    // The flush brings a failed write, such as a full disk, to light here, while the target is
    // still untouched. The result of close() is not looked at.
    if (in.error() != QFileDevice::NoError || !out.flush())
        return false;
    // The table is written later (key markers), whatever the source's rights were.
    out.setPermissions(in.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // After the rename the temporary name no longer belongs to this copy, so the destructor must
    // not try to remove it.
    out.setAutoRemove(false);
    return true;
}

} // namespace

// Accepts text only as a single path component. The folder setters and the table openers call this
// before building a path, which keeps names such as "..", "a/b" or "C:" from leading out of the
// parent folder.
bool DatabaseSession::isPlainName(const QString &text)
{
    if (text.isEmpty() || text.size() > 255)
        return false;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('.'); }))
        return false;
    // Windows drops trailing blanks and dots, so such a name would mean another folder there.
    if (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('.'))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

// An entry already on disk wins whatever its case, so a folder "eventlog" is used for "EventLog"
// instead of a second one beside it. Otherwise the path is built with the name as given, and
// nothing says that it exists.
QString DatabaseSession::childPath(const QString &parent, const QString &name)
{
    const QString found = findPathNoCase(parent, name);
    return found.isEmpty() ? QDir(parent).filePath(name) : found;
}

bool DatabaseSession::setClient(const QString &enr)
{
    if (m_programFolder.isEmpty() || !isPlainName(enr))
        return false;
    m_clientFolder = childPath(m_programFolder, enr);
    // Station and catalogue folders lie below the client folder, so keeping them would leave paths
    // into the previous client. The caller has to set the station again. A rejected name returns
    // earlier and changes nothing.
    m_stationFolder.clear();
    m_catalogueFolder.clear();
    return true;
}

bool DatabaseSession::setStation(const QString &inr)
{
    if (m_clientFolder.isEmpty() || !isPlainName(inr))
        return false;
    m_stationFolder = childPath(m_clientFolder, inr);
    return true;
}

bool DatabaseSession::setCatalogueStation(const QString &inr)
{
    // An empty number is not an error here: it drops the separate catalogue folder, and folder()
    // then answers Catalogue with the station folder.
    if (inr.isEmpty()) {
        m_catalogueFolder.clear();
        return true;
    }
    if (m_clientFolder.isEmpty() || !isPlainName(inr))
        return false;
    m_catalogueFolder = childPath(m_clientFolder, inr);
    return true;
}

QString DatabaseSession::folder(Folder kind) const
{
    switch (kind) {
    case Folder::Program:
        return m_programFolder;
    case Folder::Client:
        return m_clientFolder;
    case Folder::Station:
        return m_stationFolder;
    case Folder::Catalogue:
        return m_catalogueFolder.isEmpty() ? m_stationFolder : m_catalogueFolder;
    case Folder::Work:
        return m_workFolder;
    }
    return {};
}

QString DatabaseSession::prepareEventLogFolder() const
{
    // Only the log folder may be created. Without this check mkpath() would also create a missing
    // client folder, because it makes all parents.
    if (m_clientFolder.isEmpty() || !QFileInfo(m_clientFolder).isDir())
        return {};
    const QString path = childPath(m_clientFolder, QStringLiteral("EventLog"));
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        return {};
    return QFileInfo(path).isDir() ? path : QString();
}

QString DatabaseSession::environmentFailedText()
{
    return QStringLiteral("Bei der Initialisierung der Datenbankumgebung ist ein Fehler aufgetreten. "
                          "Die Ausführung des Programms ist nicht möglich.");
}

QString DatabaseSession::userKeyMissingText()
{
    return QStringLiteral("Systemdatei (GP_UserKey) konnte nicht angelegt werden. Nicht genügend Rechte?");
}

QString DatabaseSession::missingFileText(const QString &contentName)
{
    return QStringLiteral("Die Datei %s wurde nicht gefunden. Abbruch!").replace(QStringLiteral("%s"), contentName);
}

QString DatabaseSession::cannotOpenText(const QString &contentName)
{
    return QStringLiteral("Die Datei %1 konnte nicht geöffnet werden. Bitte versuchen Sie es in einigen Minuten "
                          "erneut; geht es dann immer noch nicht, verständigen Sie bitte den Administrator.")
        .arg(contentName);
}

QString DatabaseSession::unreadableText(const QString &fileName, const QString &engineError,
                                       const QString &contentName) const
{
    if (m_engineLog)
        m_engineLog(QStringLiteral("Datei nicht lesbar: ") + fileName + QStringLiteral(" (") + engineError
                    + QLatin1Char(')'));
    return cannotOpenText(contentName.isEmpty() ? fileName : contentName);
}

QString DatabaseSession::notActiveText()
{
    return QStringLiteral("Die Datenbankumgebung ist nicht bereit. Bitte melden Sie sich erneut an.");
}

void DatabaseSession::say(const QString &text, int closeMs) const
{
    if (m_sink)
        m_sink(text, closeMs);
}

void DatabaseSession::logEngineError(const QString &fileName, const QString &error) const
{
    if (m_engineLog)
        m_engineLog(QStringLiteral("Datei nicht geöffnet: ") + fileName + QStringLiteral(" (") + error
                    + QLatin1Char(')'));
}

// The private folder (work folder) must take files and the network control folder
// (program folder) must be there; the engine's own locks live beside the tables, so
// nothing else is needed to share record locks with every other terminal.
bool DatabaseSession::prepareEnvironment() const
{
    const QFileInfo work(m_workFolder);
    const QFileInfo program(m_programFolder);
    return !m_workFolder.isEmpty() && work.isDir() && work.isWritable() && !m_programFolder.isEmpty()
           && program.isDir();
}

bool DatabaseSession::userKeyPresent() const
{
    return !m_programFolder.isEmpty() && !findPathNoCase(m_programFolder, kUserKeyTable).isEmpty();
}

// Single copy results are not reported; initialise() judges the outcome by looking for the table
// again.
void DatabaseSession::copyUserKeyFromSource() const
{
    const QString source = childPath(childPath(m_programFolder, QStringLiteral("SOURCEDB")), QStringLiteral("TX_RootFiles"));
    if (!QFileInfo(source).isDir())
        return;
    QStringList names;
    const QStringList entries = QDir(source).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.startsWith(kUserKeyPrefix, Qt::CaseInsensitive))
            names.append(entry);
    // The table last: whoever finds it finds its index and memo file beside it.
    std::stable_partition(names.begin(), names.end(),
                          [](const QString &n) { return n.compare(kUserKeyTable, Qt::CaseInsensitive) != 0; });
    // The partition turns GP_UserKey.DB, GP_UserKey.MB, GP_UserKey.PX into MB, PX, DB and keeps
    // the order of the others. childPath() picks the target so that an existing file with
    // different case is replaced rather than doubled.
    for (const QString &name : names) {
        copyReplacing(QDir(source).filePath(name), childPath(m_programFolder, name));
    }
}

// May be called repeatedly. Once the environment check has passed, later calls skip it until
// closeAll(), but the key table is looked for each time. The session therefore stays active after
// UserKeyMissing, and another call simply tries the copy again.
DatabaseSession::InitResult DatabaseSession::initialise()
{
    if (!m_active) {
        if (!prepareEnvironment()) {
            say(environmentFailedText(), kLongMessageMs);
            return InitResult::EnvironmentFailed;
        }
        m_active = true;
    }
    if (!userKeyPresent())
        copyUserKeyFromSource();
    if (!userKeyPresent()) {
        say(userKeyMissingText(), kLongMessageMs);
        return InitResult::UserKeyMissing;
    }
    return InitResult::Ready;
}

bool DatabaseSession::isRecordChanged(const QString &engineError)
{
    return engineError.contains(QLatin1String("changed or deleted by another user"));
}

bool DatabaseSession::isRecordLocked(const QString &engineError)
{
    return engineError.contains(QLatin1String("locked by another user"));
}

// Maps the engine's English wording to a text for the user by searching for fixed phrases. These
// phrases must match the engine's messages exactly; a message reworded there falls through to the
// general text at the end.
QString DatabaseSession::userText(const QString &engineError)
{
    // The part before the first ": " is taken as the table, so "PFLEGE.DB: locked by another
    // program" names PFLEGE.DB. The test for colon > 0 rules out both a missing separator and an
    // empty name.
    const qsizetype colon = engineError.indexOf(QLatin1String(": "));
    const QString table = colon > 0 ? engineError.left(colon) : QStringLiteral("eine Tabelle");
    if (engineError.contains(QLatin1String("locked by another program")))
        return QStringLiteral("Die Tabelle %1 ist gerade von einem anderen Programm gesperrt. Es wurde nichts "
                              "gespeichert. Bitte in einem Moment noch einmal versuchen.").arg(table);
    if (engineError.contains(QLatin1String("another program changed")))
        return QStringLiteral("Die Tabelle %1 wurde gerade von einem anderen Programm geändert. Es wurde nichts "
                              "gespeichert. Bitte noch einmal versuchen.").arg(table);
    if (engineError.contains(QLatin1String("writes to this table are stopped")))
        return QStringLiteral("In die Tabelle %1 wird nicht mehr geschrieben, bis die Verwaltung sie geprüft hat. Es "
                              "wurde nichts gespeichert. Bitte die Verwaltung benachrichtigen.").arg(table);
    // A value that breaks the table's validity checks: the nurse can change it.
    static const QRegularExpression broken(QStringLiteral("field \"(.*)\" (is required|is below the minimum (.*)|is above "
                                                          "the maximum (.*)) of the validity checks"));
    // Group 1 is the field, group 2 the whole complaint, group 3 the minimum and group 4 the
    // maximum. For `field "PULS" is above the maximum 200 of the validity checks` group 4 is "200"
    // and group 3 is empty.
    if (const QRegularExpressionMatch m = broken.match(engineError); m.hasMatch()) {
        const QString field = m.captured(1);
        // arg() with several strings fills all places in one pass, so a "%2" inside a field name
        // is not taken for a placeholder.
        if (m.captured(2) == QLatin1String("is required"))
            return QStringLiteral("Das Feld %1 der Tabelle %2 muss ausgefüllt sein. Es wurde nichts gespeichert.")
                .arg(field, table);
        if (m.captured(2).startsWith(QLatin1String("is below")))
            return QStringLiteral("Der Wert im Feld %1 der Tabelle %2 ist kleiner als der kleinste erlaubte Wert %3. Es "
                                  "wurde nichts gespeichert.").arg(field, table, m.captured(3));
        return QStringLiteral("Der Wert im Feld %1 der Tabelle %2 ist größer als der größte erlaubte Wert %3. Es wurde "
                              "nichts gespeichert.").arg(field, table, m.captured(4));
    }
    // Has to come after the pattern above, whose messages contain the same phrase and would
    // otherwise get this less helpful text.
    if (engineError.contains(QLatin1String("validity checks")))
        return QStringLiteral("Die Tabelle %1 hat Gültigkeitsregeln, die dieses Programm nicht einhalten kann. Es wurde "
                              "nichts gespeichert. Bitte die Verwaltung benachrichtigen.").arg(table);
    if (engineError.contains(QLatin1String("the table is damaged")))
        return QStringLiteral("Die Tabelle %1 ist beschädigt. Es wurde nichts gespeichert. Bitte die "
                              "Verwaltung benachrichtigen.").arg(table);
    return QStringLiteral("Die Tabelle %1 kann gerade nicht gelesen oder geschrieben werden. Bitte die "
                          "Verwaltung benachrichtigen.").arg(table);
}

DatabaseSession::Opened DatabaseSession::openTable(Folder kind, const QString &fileName, const QString &contentName,
                                                   Access access)
{
    Opened out;
    const QString dir = folder(kind);
    if (!m_active) {
        out.message = notActiveText();
        return out;
    }
    // A folder not chosen yet and an unacceptable name are reported like a missing file. The name
    // is checked before exists() so that no path parts reach the file system.
    if (dir.isEmpty() || !isPlainName(fileName) || !PxTable::exists(dir, fileName)) {
        out.missing = true;
        out.message = missingFileText(contentName.isEmpty() ? fileName : contentName);
        return out;
    }
    auto table = std::make_shared<PxTable>();
    PxTable::OpenOptions options;
    options.password = m_password;
    options.lockWaitMs = m_lockWaitMs;
    options.readOnly = access == Access::ReadOnly;
    if (!table->open(dir, fileName, options)) {
        out.engineError = table->lastError();
        out.message = cannotOpenText(contentName.isEmpty() ? fileName : contentName);
        logEngineError(fileName, out.engineError);
        return out;
    }
    // Entries whose tables the callers have released are dropped at each successful open, which
    // keeps the list from growing over a long session.
    m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(), [](const auto &t) { return t.expired(); }),
                   m_tables.end());
    m_tables.push_back(table);
    // Moved only after the list has taken its weak reference; the other way round the list would
    // receive an empty pointer.
    out.table = std::move(table);
    return out;
}

// Opens a table just for the duration of `read` and closes it afterwards. The table is a local
// object that closeAll() does not know, so `read` must not keep the reference or pointers into it.
// `message` is written only on failure.
bool DatabaseSession::lookup(Folder kind, const QString &fileName, const std::function<void(PxTable &)> &read,
                             QString *message, const QString &contentName, Access access)
{
    const QString dir = folder(kind);
    auto fail = [&](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    if (!m_active)
        return fail(notActiveText());
    if (dir.isEmpty() || !isPlainName(fileName) || !PxTable::exists(dir, fileName))
        return fail(missingFileText(contentName.isEmpty() ? fileName : contentName));
    PxTable table;
    PxTable::OpenOptions options;
    options.password = m_password;
    options.lockWaitMs = m_lockWaitMs;
    options.readOnly = access == Access::ReadOnly;
    if (!table.open(dir, fileName, options)) {
        logEngineError(fileName, table.lastError());
        return fail(cannotOpenText(contentName.isEmpty() ? fileName : contentName));
    }
    read(table);
    table.close();
    return true;
}

// The first request for a name creates the table, and later requests share that same object, so
// changes made by one holder are seen by the others.
std::shared_ptr<MemTable> DatabaseSession::workTable(const QString &tableName)
{
    auto &slot = m_workTables[tableName];
    if (!slot)
        slot = std::make_shared<MemTable>();
    return slot;
}

// Callers may still hold pointers to tables closed here. Work tables are closed but stay in the
// map, so workTable() hands out the same objects afterwards. The chosen folders are kept too, but
// tables open again only after another initialise().
void DatabaseSession::closeAll()
{
    for (const auto &weak : m_tables)
        if (const auto table = weak.lock())
            table->close();
    m_tables.clear();
    for (const auto &table : std::as_const(m_workTables))
        table->close();
    m_active = false;
}

} // namespace trovix::data
