#pragma once

#include "data/paradox/pxtable.h"
#include "data/value.h"

#include <QString>
#include <QStringList>

// Skips the calling test (or, from a _data function, all its rows) when the Borland
// sample tables are absent. Needs <QTest>, which pxworker does without.
#define TROVIX_NEED_FIXTURES()                                                      \
    do {                                                                           \
        if (!trovix::test::haveFixtures())                                         \
            QSKIP(qPrintable(trovix::test::missingFixturesNote()));                \
    } while (false)

namespace trovix::test {

// The folder of the Borland-written sample tables: the environment variable
// TROVIX_FIXTURES_DIR when set, else the CMake cache entry of the same name.
QString fixturesDir();
// Every Borland sample table (.db), relative to fixturesDir(), sorted.
QStringList sampleTables();
// Whether the samples are there; tests that need them skip when they are not.
bool haveFixtures();
// The one line a test that needs the samples skips with when they are absent.
QString missingFixturesNote();

// A Borland-written sample table (read-only; copy before writing).
QString fixturePath(const QString &relative);

// Copies a sample table with its companion files (.MB, .PX, .Xnn ...) into `folder`
// and makes the copies writable. Returns the path of the copied table.
QString copyFixture(const QString &relative, const QString &folder);

// Copies the folder `from` with everything below it to `to` (made when missing); a
// built demo tree copied is cheaper than building it again for every test.
bool copyTree(const QString &from, const QString &to);

// Creates `fileName` in `folder` from a field list such as "BNR:I,Name:A20,Text:M10"
// and appends `rows` (values in field order). Fails the calling test on error.
bool makeTable(const QString &folder, const QString &fileName, const QString &fields,
               const QList<data::Record> &rows = {}, int keyFields = 0);

// Every record of a table in natural order, decoded; empty and a failed check on error.
QList<data::Record> readAll(const QString &folder, const QString &fileName, const QByteArray &password = {});

// The view as a page walks it: every record in cursor order.
QList<data::Record> walk(data::PxTable &table);

// The password of the encrypted sample tables.
inline QByteArray samplePassword(const QString &relative)
{
    return relative.startsWith(QLatin1String("encrypt/")) ? QByteArray("123") : QByteArray();
}

// The memo pxworker gives record `seq` of `worker`: long, short or none, so that a
// reader can tell a whole blob from a torn one. Inline because pxworker links
// trovix_core alone.
inline QString workerNote(int worker, int seq)
{
    const int length = (seq % 5 == 0) ? 2600 + seq % 700 : (seq % 3 == 0 ? 40 + seq % 300 : 0);
    if (length == 0)
        return {};
    QString text = QStringLiteral("W%1S%2:").arg(worker).arg(seq);
    while (text.size() < length)
        text += QChar(char16_t(u'a' + (text.size() + worker + seq) % 26));
    return text;
}

// Runs a command-line tool of ours; returns its exit code, fills its output.
int runTool(const QString &program, const QStringList &arguments, QByteArray *out,
            QByteArray *err = nullptr, const QByteArray &input = {});

// A file's bytes, or "<missing>" when it cannot be read.
QByteArray readBytes(const QString &path);
// Writes `bytes` to `path`, making missing folders first.
bool writeBytes(const QString &path, const QByteArray &bytes);

QString tableToolPath();
QString demoToolPath();

} // namespace trovix::test
