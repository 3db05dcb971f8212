// trovix-table: looks into and writes Paradox tables from the command line, through the
// same engine the terminal uses, so that what it shows is what the terminal would read.

#include "data/paradox/pxfile.h"
#include "data/value.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMap>
#include <QTime>

#include <cstdio>

using namespace trovix::data;
using namespace trovix::data::paradox;

namespace {

// These values are the process's exit status and are spelled out at the end of kUsage, so the two
// have to change together. ExitFaults means the table opened but something in it, or in the input,
// was bad; ExitUnusable means the command could not do its work.
enum ExitCode { ExitOk = 0, ExitFaults = 1, ExitUnusable = 2 };

const char kUsage[] =
    "usage: trovix-table COMMAND FILE.DB [options]\n"
    "\n"
    "commands:\n"
    "  info FILE.DB [--password P]     the header as a JSON object\n"
    "  dump FILE.DB [--password P] [--binary digest|base64]\n"
    "                                  one JSON object per record, in block order; BLOb,\n"
    "                                  graphic, OLE and bytes fields as size and SHA-256\n"
    "                                  (digest, the default) or as \"base64:...\", which\n"
    "                                  append takes back\n"
    "  check FILE.DB [--password P]    \"ok\", or one fault per line (exit 1)\n"
    "  create FILE.DB --fields \"NAME:TYPE,...\" [--key N] [--password P] [--codepage 1252]\n"
    "                                  [--sortorder NAME] (default: the code page's, e.g. DBWINUS0)\n"
    "                                  types: A40 N $ D S I L M10 F10 B10 G10 O10 T @ + # Y10\n"
    "  append FILE.DB [--password P]   JSON objects on standard input, one per line,\n"
    "                                  one insert each; prints how many were appended\n"
    "  index FILE.DB --on FIELD[,FIELD...] [--name NAME] [--case sensitive|insensitive]\n"
    "                                  [--descending]\n"
    "                                  makes a secondary index kept by every write: without\n"
    "                                  a name of one field (.Xnn), with a name of one or more\n"
    "                                  (.XGn); --descending runs its fields from the highest\n"
    "                                  value down (Paradox 7 tables); the table must not be\n"
    "                                  open elsewhere; prints the index file made\n"
    "\n"
    "--lock-wait SECONDS: how long to wait for a table another program holds locked\n"
    "(default 10; 0 fails at once).\n"
    "\n"
    "append takes dates as YYYY-MM-DD or dd.mm.yyyy, times as HH:MM[:SS[.mmm]],\n"
    "timestamps as YYYY-MM-DDTHH:MM:SS, and BLOb, graphic, OLE and bytes fields as\n"
    "\"base64:...\" or plain text.\n"
    "\n"
    "exit codes: 0 ok; 1 faults in the table, or lines append could not take;\n"
    "            2 unusable file or bad usage\n";

void writeOut(const QByteArray &bytes)
{
    // The length is passed explicitly, so zero bytes in the data do not cut the output short. No
    // newline is added here, unlike in writeErr: callers put their own at the end.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Engine messages start with the table's file name already; the path as the user gave
// it replaces that name so that the message says which of several folders is meant.
QString engineDetail(const QString &path, const QString &error)
{
    // With the path "/srv/a/STOCK.DB" the prefix is "STOCK.DB: ", so "STOCK.DB: is locked" becomes
    // "is locked" and the report reads "/srv/a/STOCK.DB: is locked". A message without that prefix
    // passes through whole.
    const QString prefix = QFileInfo(path).fileName() + QStringLiteral(": ");
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

void reportTableError(const QString &path, const QString &error)
{
    // Both texts go into one arg() call, which fills the places in a single pass. With two chained
    // calls, a path that itself contains "%2" would have the error text put into it.
    writeErr(QStringLiteral("%1: %2").arg(path, engineDetail(path, error)));
}

// Returns the exit code so that a caller can report and leave in one statement. The usage goes to
// stderr here, which keeps stdout for results; only --help prints it on stdout.
int usageError(const QString &why)
{
    if (!why.isEmpty())
        writeErr(QStringLiteral("trovix-table: %1").arg(why));
    std::fputs(kUsage, stderr);
    return ExitUnusable;
}

// The options are keyed by name without the dashes. A switch is stored with a null string as its
// value, so its presence has to be tested with contains(), not by looking at the value.
struct Arguments {
    QString command;
    QString file;
    QMap<QString, QString> options;
};

// parseArguments refuses a command that is not in this list, and main picks the function to run by
// comparing the same names. A new command needs an entry here, a branch in main and a paragraph in
// kUsage.
const QStringList kCommands = {QStringLiteral("info"), QStringLiteral("dump"), QStringLiteral("check"),
                               QStringLiteral("create"), QStringLiteral("append"), QStringLiteral("index")};

// Accepts "--name value" and "--name=value"; every option of ours takes a value but the
// switches, which stand alone. After "--" everything is a file name, should one ever
// start with dashes.
bool parseArguments(const QStringList &args, Arguments *out, QString *error)
{
    static const QStringList known = {QStringLiteral("password"), QStringLiteral("fields"),
                                      QStringLiteral("key"), QStringLiteral("codepage"),
                                      QStringLiteral("sortorder"), QStringLiteral("lock-wait"),
                                      QStringLiteral("on"), QStringLiteral("name"), QStringLiteral("case"),
                                      QStringLiteral("binary"), QStringLiteral("descending")};
    // A name listed here must also be in known, because that list is checked first and an option
    // missing from it is refused before this one is looked at.
    static const QStringList switches = {QStringLiteral("descending")};
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Only a double dash marks an option, so an argument such as "-x" counts as positional.
        // Options may stand before, between or after the command and the file, since positionals
        // are collected first and given their meaning after the loop.
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            positional.append(a);
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = a.mid(2);
        QString value;
        // The split is at the first "=", so a value may contain more of them: "--password=a=b"
        // gives the name "password" and the value "a=b". With "--name=" the value is empty but
        // counts as given, and the next argument is not consumed.
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (!known.contains(name)) {
            *error = QStringLiteral("unknown option --%1").arg(name);
            return false;
        }
        if (switches.contains(name)) {
            if (eq >= 0) {
                *error = QStringLiteral("option --%1 takes no value").arg(name);
                return false;
            }
            out->options.insert(name, QString());
            continue;
        }
        if (eq < 0) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("option --%1 needs a value").arg(name);
                return false;
            }
            // The next argument is taken as the value whatever it looks like, even with leading
            // dashes. Advancing i here keeps the loop from reading it a second time as an option
            // or a file name.
            value = args.at(++i);
        }
        // insert() replaces an earlier entry, so when an option is repeated the last one counts.
        out->options.insert(name, value);
    }
    if (positional.isEmpty()) {
        *error = QStringLiteral("no command given");
        return false;
    }
    out->command = positional.takeFirst();
    if (!kCommands.contains(out->command)) {
        *error = QStringLiteral("unknown command \"%1\"").arg(out->command);
        return false;
    }
    if (positional.isEmpty()) {
        *error = QStringLiteral("%1: no table file given").arg(out->command);
        return false;
    }
    out->file = positional.takeFirst();
    if (!positional.isEmpty()) {
        *error = QStringLiteral("%1: unexpected argument \"%2\"").arg(out->command, positional.first());
        return false;
    }
    return true;
}

// Tables come from Windows machines where "Bewohner.DB" and "BEWOHNER.DB" are one file;
// here they are not, so a name that does not match exactly is looked up without case.
QString resolveTable(const QString &given)
{
    // The exact name comes first, so where two files differ only in case the one typed is used. If
    // the lookup finds nothing either, the name goes back unchanged and the later "no such file"
    // message shows what the user typed.
    if (QFileInfo::exists(given))
        return given;
    const QFileInfo fi(given);
    const QString found = PxFile::findFile(fi.path(), fi.fileName());
    return found.isEmpty() ? given : found;
}

// Paradox keyed its passwords from the bytes typed on a Western Windows machine; for
// the letters people use in passwords those are the Latin-1 codes.
QByteArray passwordOf(const Arguments &args)
{
    return args.options.value(QStringLiteral("password")).toLatin1();
}

// Writes its own message before returning false, so callers only have to return ExitUnusable. The
// checks for a missing file and for a folder come before the engine is asked, which gives those
// two cases plain wording.
bool openTable(PxFile *file, const Arguments &args, bool writable, const QString &path)
{
    QString error;
    const QFileInfo info(path);
    if (!info.exists()) {
        writeErr(QStringLiteral("%1: no such file").arg(path));
        return false;
    }
    if (info.isDir()) {
        writeErr(QStringLiteral("%1: is a folder, not a table").arg(path));
        return false;
    }
    if (args.options.contains(QStringLiteral("lock-wait"))) {
        bool ok = false;
        const double seconds = args.options.value(QStringLiteral("lock-wait")).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 86400) {
            writeErr(QStringLiteral("trovix-table: --lock-wait needs seconds from 0 to 86400"));
            return false;
        }
        // Has to come before open(), so that the wait is already in force while the table is being
        // opened. Fractions are allowed: 0.25 becomes 250 ms, and the upper limit of 86400 seconds
        // becomes 86,400,000 ms, which fits an int.
        file->setLockWait(int(seconds * 1000));
    }
    if (!file->open(path, writable, passwordOf(args), &error)) {
        reportTableError(path, error);
        return false;
    }
    return true;
}

// The tests run upwards and each takes what the ones before left over: 4 alone is "3.5", 5 to 9
// are "4.x", 10 and 11 are "5.x", and 12 or more is "7.x". Reordering them would change the
// result.
QString versionName(quint8 version)
{
    if (version <= 3)
        return QStringLiteral("3.0");
    if (version == 4)
        return QStringLiteral("3.5");
    if (version <= 9)
        return QStringLiteral("4.x");
    if (version <= 11)
        return QStringLiteral("5.x");
    return QStringLiteral("7.x");
}

// The text of one JSON value as QJsonDocument writes it, for objects whose key order
// must be kept (QJsonObject sorts its keys).
QByteArray jsonText(const QJsonValue &v)
{
    // The value is wrapped in an array and the brackets are cut off again: the text abc is written
    // as ["abc"], 7 bytes, of which the middle 5 are returned, quotes included. Quoting and
    // escaping are thus left to Qt.
    QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QString timeText(const QTime &t)
{
    // Milliseconds are printed only when there are some: "08:05:00", but "08:05:00.250". Both
    // forms are among those the usage text lists for append.
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

QByteArray valueText(FieldType type, const Value &v, bool binaryInFull)
{
    // Must come before the switch: the conversions below would turn a null into an empty string, 0
    // or false, and the output could no longer tell a missing value from a real one.
    if (isNull(v))
        return QByteArrayLiteral("null");
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    // Bcd goes out as a JSON string, not as a number, so a program reading the dump does not round
    // its decimal digits by parsing them into a double.
    case FieldType::Bcd:
        return jsonText(v.toString());
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        return jsonText(QJsonValue(v.toLongLong()));
    case FieldType::Number:
    case FieldType::Currency:
        return jsonText(v.toDouble());
    case FieldType::Logical:
        return jsonText(v.toBool());
    case FieldType::Date:
        return jsonText(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case FieldType::Time:
        return jsonText(timeText(v.toTime()));
    case FieldType::Timestamp: {
        const QDateTime dt = v.toDateTime();
        return jsonText(dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + timeText(dt.time()));
    }
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Graphic:
    case FieldType::Bytes: {
        const QByteArray bytes = v.toByteArray();
        // The "base64:" mark is the one jsonToValue looks for, so the two must stay the same. The
        // bytes 01 02 become "base64:AQI=". The digest form below is a JSON object, which
        // jsonToValue refuses, so only a base64 dump can be fed back to append.
        if (binaryInFull)
            return jsonText(QString::fromLatin1("base64:" + bytes.toBase64()));
        // Binary contents would flood the output; size and digest are enough to compare.
        return "{\"size\":" + QByteArray::number(bytes.size()) + ",\"sha256\":\""
               + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\"}";
    }
    }
    return QByteArrayLiteral("null");
}

int cmdInfo(const Arguments &args, const QString &path)
{
    PxFile file;
    if (!openTable(&file, args, false, path))
        return ExitUnusable;
    QString error;
    // The shared lock covers both the header and the walk over the records, so the two counts in
    // the output describe the same state of the table. It is released before anything is printed.
    if (!file.lockShared(&error)) {
        reportTableError(path, error);
        return ExitUnusable;
    }
    // The header was read at open; reading it again under the lock keeps it in step
    // with the chain walked below should another writer have been at work meanwhile.
    bool headerOk = file.refreshHeader(nullptr, &error);
    qint64 inBlocks = 0;
    bool countDisagrees = false;
    // If the header could not be read again, the walk is skipped and walked is false, but control
    // still reaches unlock() below. That is why headerOk is tested only after the lock is gone.
    const bool walked = headerOk && file.forEachRecord([&](qint64, const uchar *) {
        ++inBlocks;
        return true;
    }, &error, &countDisagrees);
    file.unlock();
    if (!headerOk) {
        reportTableError(path, error);
        return ExitUnusable;
    }

    const PxHeader &h = file.header();
    QJsonArray fields;
    QJsonArray keyFields;
    for (int i = 0; i < file.fields().size(); ++i) {
        const FieldDef &def = file.fields().at(i).def;
        fields.append(QJsonObject{{QStringLiteral("name"), def.name},
                                  {QStringLiteral("type"), fieldTypeLetter(def.type)},
                                  {QStringLiteral("size"), def.size}});
        // The key is made of the table's leading fields: with keyFields at 2 and the fields A, B,
        // C, the list holds A and B.
        if (i < h.keyFields)
            keyFields.append(def.name);
    }
    // recordsInBlocks is null when the walk broke off, because a partial count would look like a
    // real one. nextAutoInc is the header's value plus one: 41 there is shown as 42. QJsonObject
    // sorts its keys, so the order written here is not the order printed.
    QJsonObject info{
        {QStringLiteral("version"), int(h.version)},
        {QStringLiteral("versionName"), versionName(h.version)},
        {QStringLiteral("fileType"), int(h.fileType)},
        {QStringLiteral("recordSize"), int(h.recordSize)},
        {QStringLiteral("blockSize"), h.blockSize()},
        {QStringLiteral("headerSize"), int(h.headerSize)},
        {QStringLiteral("recordsInHeader"), qint64(h.numRecords)},
        {QStringLiteral("recordsInBlocks"), walked ? QJsonValue(inBlocks) : QJsonValue()},
        {QStringLiteral("fileBlocks"), int(h.fileBlocks)},
        {QStringLiteral("usedBlocks"), int(h.usedBlocks)},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("keyFields"), keyFields},
        // Old tables leave the header's code page at 0; the page the engine reads them
        // in (from the sort order) is the one worth knowing.
        {QStringLiteral("codePage"), file.codePage() ? file.codePage()->number() : int(h.codePage)},
        {QStringLiteral("sortOrder"), int(h.sortOrder)},
        {QStringLiteral("sortOrderName"), QString::fromLatin1(h.sortOrderId)},
        {QStringLiteral("encrypted"), h.encryption != 0},
        {QStringLiteral("nextAutoInc"), qint64(h.autoInc) + 1},
        {QStringLiteral("tableName"), h.tableName},
    };
    writeOut(QJsonDocument(info).toJson(QJsonDocument::Indented));
    // A broken chain does not hold back the header, which has been printed by now. The error goes
    // to stderr and the exit code tells a script that the count is missing.
    if (!walked) {
        reportTableError(path, error);
        return ExitFaults;
    }
    return ExitOk;
}

int cmdDump(const Arguments &args, const QString &path)
{
    // Checked before the table is opened, so a mistyped value costs no wait for a lock.
    const QString binary = args.options.value(QStringLiteral("binary"), QStringLiteral("digest"));
    if (binary != QLatin1String("digest") && binary != QLatin1String("base64"))
        return usageError(QStringLiteral("--binary needs \"digest\" or \"base64\""));
    const bool binaryInFull = binary == QLatin1String("base64");
    PxFile file;
    if (!openTable(&file, args, false, path))
        return ExitUnusable;
    QString error;
    if (!file.lockShared(&error)) {
        reportTableError(path, error);
        return ExitUnusable;
    }
    if (!file.refreshHeader(nullptr, &error)) {
        file.unlock();
        reportTableError(path, error);
        return ExitUnusable;
    }
    // The names are turned into JSON once, not again for each record. Entry i belongs to
    // file.fields().at(i), the same index the loop below uses for decoding.
    QList<QByteArray> keys;
    for (const PxField &f : file.fields())
        keys.append(jsonText(f.def.name));
    qint64 recordNo = 0;
    bool damaged = false;
    // Each record is written as soon as it is decoded, so memory use does not grow with the table
    // and the records before a break in the chain still come out. The line is put together by hand
    // to keep the fields in table order.
    const bool walked = file.forEachRecord([&](qint64, const uchar *record) {
        ++recordNo;
        QByteArray line = "{";
        for (int i = 0; i < file.fields().size(); ++i) {
            QString fieldError;
            const Value v = file.decodeField(record, i, &fieldError);
            // A field that cannot be decoded is reported and remembered in damaged, but its record
            // is still printed and the walk goes on. Record numbers start at 1 and follow the
            // block order of the output.
            if (!fieldError.isEmpty()) {
                damaged = true;
                // The file name is stripped from the engine's text first, so that the record
                // number follows the path directly, as in "/srv/STOCK.DB: record 3: ...".
                reportTableError(path, QStringLiteral("record %1: %2").arg(recordNo).arg(engineDetail(path, fieldError)));
            }
            if (i > 0)
                line += ',';
            line += keys.at(i) + ':' + valueText(file.fields().at(i).def.type, v, binaryInFull);
        }
        line += "}\n";
        writeOut(line);
        return true;
    }, &error);
    file.unlock();
    // stdout is buffered and stderr normally is not. Flushing here puts the records ahead of the
    // closing error message when both go to the same place.
    std::fflush(stdout);
    // The table opened, so a broken chain is a fault in it like a lost blob: what could
    // be read has been printed, and check tells the rest.
    if (!walked) {
        reportTableError(path, error);
        return ExitFaults;
    }
    return damaged ? ExitFaults : ExitOk;
}

int cmdCheck(const Arguments &args, const QString &path)
{
    PxFile file;
    if (!openTable(&file, args, false, path))
        return ExitUnusable;
    // The faults are this command's result, so they go to stdout, one per line. A table that
    // cannot be opened is not reported as a fault: it ends with ExitUnusable and a message on
    // stderr.
    const QStringList faults = file.check();
    if (faults.isEmpty()) {
        writeOut("ok\n");
        return ExitOk;
    }
    for (const QString &fault : faults)
        writeOut(fault.toUtf8() + '\n');
    return ExitFaults;
}

// All options are checked before the disk is touched, so bad usage leaves no file behind. The path
// arrives as typed, not through resolveTable.
int cmdCreate(const Arguments &args, const QString &given)
{
    if (!args.options.contains(QStringLiteral("fields")))
        return usageError(QStringLiteral("create needs --fields"));
    FieldList fields;
    QString error;
    if (!parseFieldList(args.options.value(QStringLiteral("fields")), &fields, &error))
        return usageError(error);
    CreateOptions options;
    options.password = passwordOf(args);
    bool ok = true;
    if (args.options.contains(QStringLiteral("key"))) {
        options.keyFields = args.options.value(QStringLiteral("key")).toInt(&ok);
        // The number counts key fields from the first one on, so it cannot exceed the number of
        // fields: with three fields, 0 to 3 are accepted. Text that is no number leaves ok false.
        if (!ok || options.keyFields < 0 || options.keyFields > fields.size())
            return usageError(QStringLiteral("--key needs a number from 0 to %1").arg(fields.size()));
    }
    if (args.options.contains(QStringLiteral("codepage"))) {
        options.codePage = args.options.value(QStringLiteral("codepage")).toInt(&ok);
        if (!ok || !CodePage::get(options.codePage))
            return usageError(QStringLiteral("--codepage: code page \"%1\" is not available")
                                  .arg(args.options.value(QStringLiteral("codepage"))));
    }
    options.sortOrder = args.options.value(QStringLiteral("sortorder")).toLatin1();
    // A second table that differs only in case would be one file to the Windows
    // machines sharing the folder.
    const QFileInfo fi(given);
    const QString existing = PxFile::findFile(fi.path(), fi.fileName());
    // The message names the file that was found, whose spelling may differ from the one typed;
    // otherwise the user could look for a file that does not seem to be there.
    if (!existing.isEmpty()) {
        writeErr(QStringLiteral("%1: the table exists already").arg(existing));
        return ExitUnusable;
    }
    if (!PxFile::create(given, fields, options, &error)) {
        reportTableError(given, error);
        return ExitUnusable;
    }
    return ExitOk;
}

// Hands the path to the engine without opening the table here, so the checks openTable makes for a
// missing file, a folder and the lock wait are made again in this function.
int cmdIndex(const Arguments &args, const QString &path)
{
    if (!args.options.contains(QStringLiteral("on")))
        return usageError(QStringLiteral("index needs --on FIELD[,FIELD...]"));
    SecondaryIndexOptions options;
    // Spaces around the commas are dropped, so "Name, City" gives the fields "Name" and "City" in
    // that order.
    for (const QString &f : args.options.value(QStringLiteral("on")).split(QLatin1Char(',')))
        options.fields.append(f.trimmed());
    options.name = args.options.value(QStringLiteral("name"));
    const QString caseText = args.options.value(QStringLiteral("case"), QStringLiteral("sensitive"));
    if (caseText != QLatin1String("sensitive") && caseText != QLatin1String("insensitive"))
        return usageError(QStringLiteral("--case needs \"sensitive\" or \"insensitive\""));
    options.caseInsensitive = caseText == QLatin1String("insensitive");
    options.descending = args.options.contains(QStringLiteral("descending"));
    options.password = passwordOf(args);
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        writeErr(QStringLiteral("%1: %2").arg(path, info.isDir() ? QStringLiteral("is a folder, not a table")
                                                                : QStringLiteral("no such file")));
        return ExitUnusable;
    }
    if (args.options.contains(QStringLiteral("lock-wait"))) {
        bool ok = false;
        const double seconds = args.options.value(QStringLiteral("lock-wait")).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 86400)
            return usageError(QStringLiteral("--lock-wait needs seconds from 0 to 86400"));
        // Set only when the option was given; otherwise the default in SecondaryIndexOptions
        // stands.
        options.lockWaitMs = int(seconds * 1000);
    }
    QString error, made;
    if (!PxFile::createIndex(path, options, &made, &error)) {
        reportTableError(path, error);
        return ExitUnusable;
    }
    // Prints the file name without its folder, since the index name is the part the user could not
    // know beforehand.
    writeOut(QFileInfo(made).fileName().toUtf8() + '\n');
    return ExitOk;
}

// The JSON value of one field converted to what coerceValue expects: numbers keep
// whether they were whole, binary fields take base64 or the text's bytes.
bool jsonToValue(const FieldDef &def, const QJsonValue &json, Value *out, QString *error)
{
    Value in;
    switch (json.type()) {
    case QJsonValue::Null:
        break;
    case QJsonValue::Bool:
        in = json.toBool();
        break;
    case QJsonValue::Double: {
        // toVariant() tells whole numbers from fractions, which JSON itself does not. Whole ones
        // stay 64-bit integers, because a double would turn 9007199254740993 into
        // 9007199254740992.
        const QVariant v = json.toVariant();
        in = v.typeId() == QMetaType::LongLong ? Value(v.toLongLong()) : Value(json.toDouble());
        break;
    }
    case QJsonValue::String: {
        const QString text = json.toString();
        const bool binary = def.type == FieldType::Blob || def.type == FieldType::Ole
                            || def.type == FieldType::Graphic || def.type == FieldType::Bytes;
        if (!binary) {
            in = text;
        } else if (text.startsWith(QLatin1String("base64:"))) {
            // mid(7) skips the seven characters of "base64:". The abort option makes a stray
            // character an error; without it, Qt would skip that character and different bytes
            // would be stored unnoticed.
            const auto decoded = QByteArray::fromBase64Encoding(text.mid(7).toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                *error = QStringLiteral("field %1: invalid base64").arg(def.name);
                return false;
            }
            in = *decoded;
        } else {
            in = text.toUtf8();
        }
        break;
    }
    default:
        *error = QStringLiteral("field %1: cannot store a JSON %2").arg(
            def.name, json.isArray() ? QStringLiteral("array") : QStringLiteral("object"));
        return false;
    }
    return coerceValue(def, in, out, error);
}

// Builds a whole record or none: the caller's record is assigned only after the last field has
// converted, so a line that fails halfway leaves it untouched.
bool recordFromLine(const FieldList &fields, const QByteArray &line, Record *record, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("bad JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("expected a JSON object");
        return false;
    }
    const QJsonObject object = doc.object();
    // There is one slot per table field, in table order, whatever the order of the keys in the
    // line. Fields the line does not mention keep a default Value, so "{}" is a valid line too.
    Record values(fields.size());
    QList<bool> given(fields.size(), false);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const int index = indexOfField(fields, it.key());
        if (index < 0) {
            *error = QStringLiteral("unknown field \"%1\"").arg(it.key());
            return false;
        }
        // {"name": 1, "NAME": 2} would otherwise keep whichever came last unseen.
        if (given[index]) {
            *error = QStringLiteral("field %1 given twice").arg(fields.at(index).name);
            return false;
        }
        given[index] = true;
        if (!jsonToValue(fields.at(index), it.value(), &values[index], error))
            return false;
    }
    *record = values;
    return true;
}

int cmdAppend(const Arguments &args, const QString &path)
{
    PxFile file;
    // The table is opened for writing once, and the same PxFile serves all the inserts.
    if (!openTable(&file, args, true, path))
        return ExitUnusable;
    const FieldList fields = file.fieldDefs();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("cannot read standard input: %1").arg(in.errorString()));
        return ExitUnusable;
    }
    qint64 lineNo = 0;
    qint64 appended = 0;
    bool failed = false;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        // Counted before the test for blank lines, so the number in a message is the line's place
        // in the input.
        ++lineNo;
        if (line.trimmed().isEmpty())
            continue;
        Record record;
        QString error;
        // insert() runs only if the line gave a complete record. A failure in either step costs
        // that one line: earlier inserts stay and the loop goes on with the next.
        if (!recordFromLine(fields, line, &record, &error) || !file.insert(record, nullptr, &error)) {
            writeErr(QStringLiteral("line %1: %2").arg(lineNo).arg(error));
            failed = true;
            continue;
        }
        ++appended;
    }
    writeOut(QByteArray::number(appended) + '\n');
    return failed ? ExitFaults : ExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A name the system's encoding (UTF-8) cannot decode would be looked for under
    // another name and reported missing: say what is wrong with it instead.
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        // Decoding replaces bytes that are not valid, so encoding the result gives other bytes
        // than those passed in. The test covers each argument, not just the file name.
        if (QFile::encodeName(QFile::decodeName(raw)) != raw) {
            writeErr(QStringLiteral("trovix-table: \"%1\" is not valid UTF-8, the encoding of file names here; "
                                    "rename the file").arg(QFile::decodeName(raw)));
            return ExitUnusable;
        }
    }
    QStringList args = app.arguments().mid(1);
    // Looked for ahead of parsing, because parseArguments does not know "--help" and would take
    // "-h" for a command. It works at any position, with or without a command.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return ExitOk;
    }
    Arguments parsed;
    QString error;
    if (!parseArguments(args, &parsed, &error))
        return usageError(error);
    const QString &cmd = parsed.command;
    // Handled before resolveTable, which would swap the name for an existing file that differs in
    // case; cmdCreate makes that search itself and refuses when it finds one. Returning here also
    // keeps create's own options out of the rejection below.
    if (cmd == QLatin1String("create"))
        return cmdCreate(parsed, parsed.file);
    const QStringList creatingOptions = {QStringLiteral("fields"), QStringLiteral("key"), QStringLiteral("codepage"),
                                         QStringLiteral("sortorder")};
    // An option that belongs to another command is refused, not ignored, so a misplaced one does
    // not leave the user thinking it had an effect.
    for (const QString &option : creatingOptions)
        if (parsed.options.contains(option))
            return usageError(QStringLiteral("%1 takes no --%2").arg(cmd, option));
    if (cmd != QLatin1String("index"))
        for (const QString &option : {QStringLiteral("on"), QStringLiteral("name"), QStringLiteral("case")})
            if (parsed.options.contains(option))
                return usageError(QStringLiteral("%1 takes no --%2").arg(cmd, option));
    const QString path = resolveTable(parsed.file);
    if (cmd == QLatin1String("info"))
        return cmdInfo(parsed, path);
    if (cmd == QLatin1String("dump"))
        return cmdDump(parsed, path);
    if (cmd == QLatin1String("check"))
        return cmdCheck(parsed, path);
    if (cmd == QLatin1String("append"))
        return cmdAppend(parsed, path);
    if (cmd == QLatin1String("index"))
        return cmdIndex(parsed, path);
    // parseArguments lets through only names from kCommands, and each of those has a branch above.
    // This line is reached only if a command is added to that list without one here.
    return usageError(QStringLiteral("unknown command \"%1\"").arg(cmd));
}
