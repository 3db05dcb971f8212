#include "demotree/common.h"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace trovix::demo {

using data::Value;

namespace {

// One message as the demo shows it: where it lies and in what state.
struct DemoMessage {
    int daysAgo;
    QTime at;
    const char *von;
    const char *an;
    const char *betreff;
    const char *text;
    int number;                  // 0: none, as the main program leaves it on messages to "alle"
    const char *resident = "";   // KBZ of the resident it is about
    bool read = false;
    bool done = false;           // closed: in the done log, ERLEDIGT in inbox and outbox
    const char *doneBy = "";
    bool outbox = true;          // false: written by the main program into the inbox alone
};

bool isShift(const QString &an)
{
    return an.endsWith(QLatin1String("schicht"));
}

// The demo nurse is SB (station 1: early, late and night shift). Her unread messages:
// one from a colleague, one about a resident, one to each shift of the station (so that
// one is hers whatever the hour), one to everybody from the main program. Done and
// read ones show the other states. Numbers lie below the demo's counter of range 7.
QList<DemoMessage> demoMessages()
{
    return {
        {0, QTime(7, 12), "MK", "SB", "Schlüssel Medikamentenschrank",
         "Hallo Sabine,\nder Ersatzschlüssel für den Medikamentenschrank liegt jetzt im Dienstzimmer in der "
         "obersten Schublade.\nGruß Markus",
         10391},
        {0, QTime(6, 40), "MK", "SB", "Sturz in der Nacht",
         "Frau Becker ist gegen 3 Uhr im Bad gestürzt. Keine sichtbaren Verletzungen, Arzt ist informiert. "
         "Bitte heute besonders beobachten.",
         10392, "Becker, Gertrud"},
        {1, QTime(13, 5), "AH", "Frühschicht", "Dienstbesprechung Donnerstag",
         "Die Dienstbesprechung am Donnerstag beginnt um 13:30 Uhr im Gemeinschaftsraum.", 10393},
        {1, QTime(13, 6), "AH", "Spätschicht", "Übergabe Zimmer 104",
         "Herr Krüger bekommt ab heute abends Kompressionsstrümpfe ausgezogen und die Beine hochgelagert.", 10394},
        {1, QTime(13, 7), "AH", "Nachtschicht", "Rundgang",
         "Bitte den Rundgang um 2 Uhr mit Lagerungskontrolle dokumentieren.", 10395},
        {2, QTime(9, 30), "AH", "alle", "Betriebsausflug",
         "Der Betriebsausflug findet im nächsten Monat statt. Bitte in die Liste im Dienstzimmer eintragen.", 0,
         "", false, false, "", false},
        {3, QTime(15, 20), "SB", "MK", "Inkontinenzmaterial bestellt",
         "Die Bestellung ist raus, Lieferung kommt Freitag.", 10388},
        {4, QTime(11, 0), "SB", "AH", "Urlaubsantrag", "Ich möchte vom 12. bis 16. Urlaub nehmen.", 10386, "", true},
        {6, QTime(8, 15), "AH", "SB", "Fortbildung Wundversorgung",
         "Die Fortbildung Wundversorgung ist für dich gebucht.", 10380, "", true, true, "SB"},
        {9, QTime(10, 45), "MK", "SB", "Blutzucker Frau Müller",
         "Der Blutzucker von Frau Müller war morgens erhöht, bitte nachmessen.", 10377, "Müller, Erna", true, true,
         "SB"},
    };
}

NamedRow messageRow(const DemoMessage &m, const QDate &today, bool doneLog)
{
    const QDateTime sent(today.addDays(-m.daysAgo), m.at);
    const QString an = QString::fromUtf8(m.an);
    const QString resident = QString::fromUtf8(m.resident);
    NamedRow row = {{QStringLiteral("Datum_Zeit"), sent},
                    {QStringLiteral("VON"), text(m.von)},
                    {QStringLiteral("AN"), an},
                    {QStringLiteral("BETREFF"), text(m.betreff)},
                    {QStringLiteral("MEMOTEXT"), text(m.text)},
                    {QStringLiteral("BTRSTATUS"), !resident.isEmpty()},
                    {QStringLiteral("BTRNAVO"), resident.isEmpty() ? Value() : Value(resident)},
                    {QStringLiteral("SCHICHTSTATUS"), isShift(an)},
                    {QStringLiteral("SCHICHT"), isShift(an) ? Value(an) : Value()},
                    {QStringLiteral("SCHICHTCOLOR"), m.number > 0 ? Value(QString::number(m.number)) : Value()},
                    {QStringLiteral("GELESEN"), m.read || doneLog},
                    {QStringLiteral("ERLEDIGT"), m.done},
                    {QStringLiteral("X"), QStringLiteral("N")}};
    if (m.done) {
        row.append({QStringLiteral("ERLEDDURCH"), text(m.doneBy)});
        row.append({QStringLiteral("ERLEDAM"), QDateTime(sent.date().addDays(1), QTime(10, 0))});
    }
    return row;
}

// A full mailbox for the message buttons, beside the empty one of the pictures builder.
QImage fullMailboxPicture()
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(0xF7, 0xF6, 0xF5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(QColor(0xFF, 0xF0, 0xB0));
    p.drawRect(QRectF(6, 16, 36, 24));
    p.drawLine(QPointF(6, 16), QPointF(24, 30));
    p.drawLine(QPointF(42, 16), QPointF(24, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0x20, 0x20));
    p.drawEllipse(QPointF(38, 12), 7, 7);   // the mark of new mail
    return image;
}

TableDef messageTable(const QString &fileName)
{
    return {fileName,
            QStringLiteral("INTNR:+,Datum_Zeit:@,VON:A40,AN:A40,BETREFF:A80,MEMOTEXT:M50,BTRSTATUS:L,BTRNAVO:A40,"
                           "SCHICHTSTATUS:L,SCHICHT:A20,SCHICHTCOLOR:A20,GELESEN:L,ERLEDIGT:L,ERLEDDURCH:A40,"
                           "ERLEDAM:@,X:A1"),
            1,
            {{QStringLiteral("Datum"), {QStringLiteral("Datum_Zeit")}}}};
}

} // namespace

namespace tables {

TableDef gpSendLog() { return messageTable(QStringLiteral("GP_SENDLOG.DB")); }
TableDef gpRecLog() { return messageTable(QStringLiteral("GP_RECLOG.DB")); }
TableDef gpErledLog() { return messageTable(QStringLiteral("GP_ERLEDLOG.DB")); }

} // namespace tables

bool buildMessageTables(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    const QDate today = resolvedToday(options);
    QList<NamedRow> outbox, inbox, doneLog;
    for (const DemoMessage &m : demoMessages()) {
        if (m.outbox)
            outbox << messageRow(m, today, false);
        inbox << messageRow(m, today, false);
        if (m.done)
            doneLog << messageRow(m, today, true);
    }
    const QString folder = clientFolder(root, kDemoClient);
    if (!createTable(folder, tables::gpSendLog(), outbox, options, error, created)
        || !createTable(folder, tables::gpRecLog(), inbox, options, error, created)
        || !createTable(folder, tables::gpErledLog(), doneLog, options, error, created))
        return false;
    const QString pictures = QDir(root).filePath(QStringLiteral("Bilder"));
    const QString full = QDir(pictures).filePath(QStringLiteral("Post_voll.bmp"));
    if (!ensureFolder(pictures, error) || !fullMailboxPicture().save(full, "BMP"))
        return fail(error, QStringLiteral("cannot write %1").arg(full));
    if (created)
        created->append(full);
    return true;
}

} // namespace trovix::demo
