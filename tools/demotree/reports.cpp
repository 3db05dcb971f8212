// The care reports of the demo tree: two years of reports for the residents of the
// first station with signal colours and whole courses (a start, continuations, an end;
// courses still open, a cancelled start, a cancelled end), rich-text bodies with umlauts
// and formatting as the main program's editor writes them, text-block categories and
// blocks (one category without blocks), and the handover notes of the last days.

#include "demotree/common.h"

#include "common/rtfwriter.h"
#include "data/paradox/pxtable.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTime>

namespace trovix::demo {

using data::Value;

namespace tables {

namespace {
// The leading columns shared by the reports and the handover notes. Builder::stamp() fills each of
// them except INTNR, so a column added here needs a value there as well.
const QString kReportStamps = QStringLiteral("INTNR:+,BNR:I,Datum:D,Uhrzeit:T,KUERZEL:A40,SCHICHT:A40,SCHICHTCOLOR:A30");
}

// The reports and the handover notes: a resident's records in BNR order, as the main
// program's index keeps them.
TableDef pdBerichte()
{
    // B, V and E flag a report as the start, continuation or end of a course. MasterID holds the
    // report's own number and Bezug, as text, the number of the start it belongs to; a start
    // refers to itself.
    return {QStringLiteral("PD_Berichte.DB"),
            joinFields({kReportStamps, QStringLiteral("Kurzbeschreibung:A80,Bericht:M40,SignalColor:I"),
                        QStringLiteral("B:L,V:L,E:L,BVE_Image:G10,MasterID:I,Bezug:A20,STORNOID:A12")}),
            1, {{QString(), {QStringLiteral("BNR")}}}, 32};
}

TableDef pdSchicht()
{
    return {QStringLiteral("PD_Schicht.DB"),
            joinFields({kReportStamps, QStringLiteral("Kurzbeschreibung:A80,Bericht:M40,STORNOID:A12")}), 1,
            {{QString(), {QStringLiteral("BNR")}}}, 32};
}

TableDef pdTextBausteine()
{
    // Categories and their blocks share this table. A block names its category's INTNR in Parent,
    // while a category row leaves Parent and TEXTE unset.
    return {QStringLiteral("PD_TextBausteine.DB"), QStringLiteral("INTNR:+,NAME:A60,TEXTE:M40,Parent:I"), 1, {}};
}

} // namespace tables

namespace {

// Days are counted backwards from today: the loop over them runs from 730 down to and including 0,
// which is 731 days.
constexpr int kDays = 730;
// The report numbers of the tree lie below the counter of range 14 (stations.cpp), so
// that the terminal's new reports follow them.
constexpr int kFirstNumber = 10000;
// Exclusive upper bound for the numbers handed out from kFirstNumber on; build() fails when the
// next free number reaches it.
constexpr int kNumberCounter = 23768;
// The places that read this list use a literal 4 as its length, in stamp() and in
// appendReportCancellations(), so a change in length must be made there too.
const char *const kUsers[] = {"SB", "MK", "AH", "TW"};

// The splitmix64 step: neighbouring keys give unrelated results, and the unsigned arithmetic wraps
// in a defined way, so the outcome is the same on every platform. Changing a constant changes the
// whole content of the tree.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A number from 0 to n - 1 fixed by its arguments, so a rebuild for the same day makes the same
// choices. n must be above zero. Two choices for one resident and day need different values of
// what, or they come from the same hash and move together.
int pick(int resident, int day, int what, int n)
{
    return int(mix(quint64(resident) * 6151u + quint64(day) * 92821u + quint64(what) * 31u) % quint64(n));
}

// The bounds are half open: 14:00 already counts as Spätschicht and 22:00 as Nachtschicht. The
// night spans midnight, so it is what remains after the other two tests instead of a range of its
// own.
QPair<QString, QString> shiftAt(const QTime &t)
{
    if (t >= QTime(6, 0) && t < QTime(14, 0))
        return {QStringLiteral("Frühschicht"), QStringLiteral("clGreen")};
    if (t >= QTime(14, 0) && t < QTime(22, 0))
        return {QStringLiteral("Spätschicht"), QStringLiteral("clBlue")};
    return {QStringLiteral("Nachtschicht"), QStringLiteral("clMaroon")};
}

// The traffic light of a course mark (0 start red, 1 continuation yellow, 2 end green)
// as the graphic field keeps a Windows bitmap.
QByteArray trafficLight(int lit)
{
    // The lamps are 8 pixels wide and start at y 3, 13 and 23, inside the housing that reaches
    // from y 1 to 31. The lamp whose index equals lit gets its bright colour; a value outside 0 to
    // 2 would leave all three dark.
    QImage image(32, 32, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x28, 0x28, 0x28));
    p.drawRoundedRect(QRectF(9, 1, 14, 30), 3, 3);
    const QColor on[3] = {QColor(0xE0, 0x20, 0x20), QColor(0xFF, 0xD8, 0x00), QColor(0x20, 0xC0, 0x20)};
    const QColor off[3] = {QColor(0x50, 0x30, 0x30), QColor(0x58, 0x50, 0x30), QColor(0x30, 0x48, 0x30)};
    for (int lamp = 0; lamp < 3; ++lamp) {
        p.setBrush(lamp == lit ? on[lamp] : off[lamp]);
        p.drawEllipse(QRectF(12, 3 + lamp * 10, 8, 8));
    }
    // Painting has to be finished before the image is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

richtext::CharFormat format(bool bold, bool italic = false, bool underline = false,
                            std::optional<richtext::Color> colour = std::nullopt)
{
    richtext::CharFormat f;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    f.color = colour;
    return f;
}

// A body of a few runs in the formats the editor offers: bold, italic, underline, colour.
QString rtfBody(const QList<QPair<QString, richtext::CharFormat>> &runs)
{
    // Nothing is put between the runs here, so a run that is followed by another must bring its
    // own space, as the topic texts do at their end.
    richtext::Document doc;
    for (const auto &[text, f] : runs)
        doc.append(text, f);
    return richtext::writeRtfText(doc);
}

// What the main program's own editor leaves: Arial, \'xx escapes, a colour, two paragraphs.
QString editorBody(const QString &first, const QString &second)
{
    // Writes each character from 0x80 up as the low byte of its code point, so ü (U+00FC) becomes
    // \'fc. That matches windows-1252 only for U+00A0 to U+00FF, so texts must stay within that
    // range. Backslashes and braces pass through unescaped and would be read as RTF, so the texts
    // must not contain them.
    auto escaped = [](const QString &text) {
        QString out;
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                out += c;
            else
                out += QStringLiteral("\\'%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0'));
        }
        return out;
    };
    // Colour 1 is the red entry, because the empty entry before the first semicolon is colour 0,
    // the default. The second paragraph is set in red and bold, and both are switched off again
    // before it ends.
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                          "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ")
           + escaped(first) + QStringLiteral("\\par\r\n\\cf1\\b ") + escaped(second) + QStringLiteral("\\cf0\\b0\\par\r\n}\r\n");
}

// A body with a picture the terminal's reader does not show: kept as it is, shown as text.
QString bodyWithPicture()
{
    // This text does not pass through an escaping step, so its umlauts are written as escapes by
    // hand: Gr\'f6\'dfe reads Größe.
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                          "\\viewkind4\\uc1\\pard\\f0\\fs20 Wunde am rechten Unterschenkel fotografiert:\\par\r\n"
                          "{\\pict\\wmetafile8\\picw1000\\pich800\\picwgoal567\\pichgoal454 "
                          "0100090000035000000000002700000000000400000003010800050000000b0200000000}\\par\r\n"
                          "Gr\\'f6\\'dfe etwa 2 x 3 cm, R\\'e4nder reizlos.\\par\r\n}\r\n");
}

// One everyday report: title becomes Kurzbeschreibung, and text and highlight together form the
// body. The strings hold umlauts as UTF-8 and have to be read with QString::fromUtf8.
struct Topic {
    const char *title;
    const char *text;
    const char *highlight;
};

// The number of entries is the n given to pick(), so adding or removing one reassigns the topics
// of nearly all existing reports, not just of a few.
const Topic kEveryday[] = {
    {"Allgemeinbefinden", "Hat gut geschlafen und ist gut gelaunt aufgestanden. ", "Frühstück vollständig gegessen."},
    {"Allgemeinbefinden", "Wirkt heute müde und zurückgezogen. ", "Bitte im Spätdienst nachfragen."},
    {"Schlaf", "Nachts dreimal geklingelt, wollte Tee. ", "Ab 3 Uhr durchgeschlafen."},
    {"Ernährung", "Isst nur mit Ermunterung, trinkt schlecht. ", "Trinkprotokoll beachten."},
    {"Schmerzen", "Klagt über Schmerzen im rechten Knie (NRS 5). ", "Bedarfsmedikation gegeben, Wirkung gut."},
    {"Besuch", "Besuch von der Tochter, gemeinsamer Spaziergang im Garten. ", "Stimmung danach sehr gut."},
    {"Mobilität", "Läuft mit Rollator sicher über den Flur. ", "Sturzgefahr gering."},
    {"Körperpflege", "Duschen mit Unterstützung, Haut intakt. ", "Füße eingecremt."},
    {"Kommunikation", "Erzählt viel von früher, freut sich über Gespräche. ", "Biografiearbeit fortsetzen."},
    {"Arztbesuch", "Hausärztin zur Visite da, Blutdruck kontrolliert. ", "Keine Änderung der Medikation."},
};

// Title and body for the three stages of one course. The entry is chosen once, at the start, and
// kept until the end, so that the stages tell the same story.
struct CourseTopic {
    const char *start;
    const char *startText;
    const char *continuation;
    const char *continuationText;
    const char *end;
    const char *endText;
};

const CourseTopic kCourses[] = {
    {"Sturz", "Im Zimmer vor dem Bett gefunden, Prellung am linken Ellenbogen. ",
     "Verlauf nach Sturz", "Ellenbogen geschwollen, kühlt gut mit. ", "Sturzfolgen abgeklungen",
     "Keine Schmerzen mehr, Beweglichkeit wie vorher. "},
    {"Harnwegsinfekt", "Brennen beim Wasserlassen, Urin trüb. Ärztin informiert. ",
     "Verlauf Harnwegsinfekt", "Antibiotikum vertragen, trinkt besser. ", "Harnwegsinfekt ausgeheilt",
     "Beschwerdefrei, Urin klar. "},
    {"Dekubitus Ferse", "Rötung an der rechten Ferse, nicht wegdrückbar (Grad 1). ",
     "Verlauf Dekubitus", "Rötung etwas blasser, Fersen frei gelagert. ", "Dekubitus abgeheilt",
     "Haut an der Ferse intakt und reizlos. "},
    {"Erkältung", "Husten und Schnupfen, Temperatur 37,8 °C. ", "Verlauf Erkältung",
     "Husten lockerer, isst wieder gut. ", "Erkältung überstanden", "Fieberfrei, keine Beschwerden mehr. "},
};

struct Cancellation {
    QDate day;
};

// Collects the rows of the reports and handover notes in memory, before anything is written.
// build() walks each resident day by day from the oldest to today. Rows are only ever appended to
// reports, which keeps the positions in cancelledReports valid until the caller adds the STORNOID
// values. An object is meant for one build() call, since neither the lists nor the number counter
// are reset.
class Builder {
public:
    explicit Builder(const QDate &today) : m_today(today)
    {
        // The position in this list is the mark given to report(): 0 start, 1 continuation, 2 end.
        m_lights = {trafficLight(0), trafficLight(1), trafficLight(2)};
    }

    QList<NamedRow> reports;
    QList<NamedRow> notes;
    // Rows that are cancelled: their place in `reports`, the day of the cancellation.
    QList<QPair<qsizetype, QDate>> cancelledReports;

    bool build(QString *error)
    {
        QList<const Resident *> present;
        const QList<Resident> all = residents();
        // The pointers in present refer to the elements of this member, so it must not be changed
        // while they are in use.
        m_residents = all;
        for (const Resident &r : m_residents)
            if (r.station == 1 || r.station == 0)
                present.append(&r);
        for (const Resident *r : present)
            residentReports(*r);
        for (const Resident *r : present)
            residentNotes(*r);
        // m_next is the next free number, so with 10000 as the first, 13767 reports still pass and
        // 13768 bring it to 23768 and fail. The caller has written nothing at this point.
        if (m_next >= kNumberCounter)
            return fail(error, QStringLiteral("PD_Berichte.DB: %1 report numbers pass the counter of range 14")
                                   .arg(m_next - kFirstNumber));
        return true;
    }

private:
    bool livesHere(const Resident &r, int ago) const
    {
        // The day of admission counts as lived here, the day of discharge does not: admitted 100
        // and discharged 10 days ago gives the days 100 to 11. A negative dischargedDaysAgo means
        // no discharge.
        return ago <= r.admittedDaysAgo && (r.dischargedDaysAgo < 0 || ago > r.dischargedDaysAgo);
    }

    NamedRow stamp(int bnr, int ago, const QTime &time)
    {
        const auto [shift, colour] = shiftAt(time);
        // The hour takes part in choosing the KUERZEL, so entries of one resident within the same
        // hour of a day carry the same one.
        return {{QStringLiteral("BNR"), bnr},
                {QStringLiteral("Datum"), m_today.addDays(-ago)},
                {QStringLiteral("Uhrzeit"), time},
                {QStringLiteral("KUERZEL"), QString::fromLatin1(kUsers[pick(bnr, ago, time.hour(), 4)])},
                {QStringLiteral("SCHICHT"), shift},
                {QStringLiteral("SCHICHTCOLOR"), colour}};
    }

    // Appends one report and returns its number, which the later stages of a course pass back as
    // bezug. A mark of -1 means no course: then picture and Bezug stay unset. A null signal leaves
    // SignalColor unset.
    int report(int bnr, int ago, const QTime &time, const QString &title, const QString &body, const Value &signal,
               int mark = -1, int bezug = -1)
    {
        NamedRow r = stamp(bnr, ago, time);
        const int number = m_next++;
        r.append({QStringLiteral("Kurzbeschreibung"), title});
        r.append({QStringLiteral("Bericht"), body});
        if (!data::isNull(signal))
            r.append({QStringLiteral("SignalColor"), signal});
        r.append({QStringLiteral("B"), mark == 0});
        r.append({QStringLiteral("V"), mark == 1});
        r.append({QStringLiteral("E"), mark == 2});
        if (mark >= 0) {
            r.append({QStringLiteral("BVE_Image"), m_lights.at(mark)});
            // If a start gets number 10007, its own Bezug is 10007, and so is that of each
            // continuation and of the end.
            r.append({QStringLiteral("Bezug"), QString::number(mark == 0 ? number : bezug)});
        }
        r.append({QStringLiteral("MasterID"), number});
        reports << r;
        return number;
    }

    // Marks the report appended last, so it must be called before the next report(). It keeps a
    // position instead of a STORNOID, because the cancellation numbers exist only once the entries
    // are in PD_StornoInfo.DB.
    void cancelLast(int ago)
    {
        cancelledReports.append({reports.size() - 1, m_today.addDays(-ago)});
    }

    QTime timeOn(int bnr, int ago, int what)
    {
        // Hours from 7 to 20 and minutes in steps of five, so the latest time is 20:55. Entries of
        // today lie between 6:15 and 6:40 instead.
        const QTime t(7 + pick(bnr, ago, what, 14), 5 * pick(bnr, ago, what + 1, 12));
        // Nothing of today lies after the morning: the tree may be used early in the day.
        return ago == 0 ? QTime(6, 15 + 5 * pick(bnr, ago, what, 6)) : t;
    }

    static QTime morningToday(int ago, const QTime &t) { return ago == 0 ? QTime(6, 40) : t; }

    // Writes the everyday reports of a day first and then moves the course on by at most one
    // stage. courseDay is the state: -1 means no course is open, otherwise it is the day, counted
    // back from today, on which the open one started.
    void residentReports(const Resident &r)
    {
        const int bnr = r.intnr;
        // A course every six to eight weeks; the resident's last one is still open.
        int courseDay = -1;
        int courseNumber = -1;
        int courseTopic = 0;
        int courseLength = 0;
        int courses = 0;
        bool wrongEndWritten = false;
        for (int ago = kDays; ago >= 0; --ago) {
            if (!livesHere(r, ago))
                continue;
            // pick() gives 0, 1 or 2 and the integer division turns that into 0, 0 or 1, so about
            // a third of the days have a second report. The loop condition adds one more on about
            // every ninth day.
            const int count = ago == 0 ? 1 : bnr == 18 && ago <= 7 ? 5 : 1 + pick(bnr, ago, 1, 3) / 2;   // one to three; Klein's last week fills three pages
            for (int i = 0; i < count + (pick(bnr, ago, 2, 9) == 0 ? 1 : 0); ++i) {
                const Topic &t = kEveryday[pick(bnr, ago, 10 + i, int(std::size(kEveryday)))];
                // Of 24 outcomes, three set a colour. The values keep red in the lowest byte: 255
                // is red, 65535 is red plus green and so yellow.
                const int colour = pick(bnr, ago, 20 + i, 24);
                // Now and then red or yellow; white is how the editor stores "no colour".
                const Value signal = colour == 0 ? Value(255) : colour == 1 ? Value(65535) : colour == 2 ? Value(16777215)
                                                                                                      : Value();
                const QString title = QString::fromUtf8(t.title);
                // About one body in three has the form of the main program's editor. The format
                // choices below do not depend on i, so the other bodies of one resident and day
                // share the same formatting.
                const QString body =
                    pick(bnr, ago, 30 + i, 3) == 0
                        ? editorBody(QString::fromUtf8(t.text), QString::fromUtf8(t.highlight))
                        : rtfBody({{QString::fromUtf8(t.text), format(false)},
                                   {QString::fromUtf8(t.highlight), format(pick(bnr, ago, 40, 2) == 0,
                                                                          pick(bnr, ago, 41, 2) == 0,
                                                                          pick(bnr, ago, 42, 4) == 0)}});
                report(bnr, ago, timeOn(bnr, ago, 50 + 7 * i), title, body, signal);
                if (pick(bnr, ago, 60 + i, 150) == 0)
                    cancelLast(ago);
            }
            if (ago == 120 + bnr && bnr == 3)
                report(bnr, ago, QTime(10, 40), QStringLiteral("Wunde"), bodyWithPicture(), Value());
            // The courses.
            if (courseDay < 0 && ago > 3 && (ago + bnr * 11) % (42 + 7 * (bnr % 3)) == 0) {
                // Starts fall due every 42, 49 or 56 days, depending on bnr, and shifted by it.
                // Resident 1 has a period of 49 and starts where ago + 11 divides by it, as at 87
                // and 38 days ago. A course is due to end after 6 to 15 days, well before the next
                // start.
                courseTopic = pick(bnr, ago, 70, int(std::size(kCourses)));
                const CourseTopic &c = kCourses[courseTopic];
                courseNumber = report(bnr, ago, QTime(9, 10), QString::fromUtf8(c.start),
                                      rtfBody({{QString::fromUtf8(c.startText), format(false)},
                                               {QStringLiteral("Verlauf beobachten."), format(true, false, false, richtext::Color{192, 0, 0})}}),
                                      Value(255), 0);
                courseDay = ago;
                courseLength = 6 + pick(bnr, ago, 71, 10);
                ++courses;
                // Every fifth start was a mistake: cancelled, and a start of the same
                // course the same day takes its place.
                if (courses % 5 == 2) {
                    // Has to come before the replacement is written, or the replacement would be
                    // the one cancelled. It applies to the resident's second, seventh and twelfth
                    // course and so on.
                    cancelLast(ago);
                    // courseNumber moves to the replacement, so that the continuations and the end
                    // refer to the valid start and not to the cancelled one.
                    courseNumber = report(bnr, ago, QTime(9, 25), QString::fromUtf8(c.start),
                                          rtfBody({{QString::fromUtf8(c.startText), format(false)}}), Value(255), 0);
                }
                continue;
            }
            if (courseDay < 0)
                continue;
            const CourseTopic &c = kCourses[courseTopic];
            const int since = courseDay - ago;
            // A course of length 10 begun 22 days ago is due 12 days ago; 12 is not below 12, so
            // it ends. Begun 20 days ago it is due 10 days ago, stays open, and gets continuations
            // up to today, because ago only falls from there.
            const bool lastCourse = ago < courseLength + 2;   // the course running at today stays open
            if (since >= courseLength && !lastCourse) {
                report(bnr, ago, morningToday(ago, QTime(11, 30)), QString::fromUtf8(c.end),
                       rtfBody({{QString::fromUtf8(c.endText), format(false)},
                                {QStringLiteral("Verlauf abgeschlossen."), format(false, true)}}),
                       Value(), 2, courseNumber);
                // Once an end was written on the wrong course: cancelled, the course stays open
                // until its real end a day later.
                if (courses == 3 && bnr == 2 && !wrongEndWritten) {
                    cancelLast(ago);
                    // courses stays at 3 until the next start, so without this flag the end on the
                    // following day would be cancelled as well, and so on each day. With a length
                    // of 8 the cancelled end falls on day 8 and the valid one on day 9.
                    wrongEndWritten = true;
                    courseLength += 1;
                    continue;
                }
                // Frees the state for the next start.
                courseDay = -1;
            } else if (since % 2 == 0 && since > 0) {
                // Every second day after the start: a length of 7 gives continuations on days 2, 4
                // and 6 and the end on day 7. With a length of 6 the end takes the place of the
                // one on day 6.
                report(bnr, ago, morningToday(ago, QTime(15, 20)), QString::fromUtf8(c.continuation),
                       rtfBody({{QString::fromUtf8(c.continuationText), format(false)}}), Value(65535), 1, courseNumber);
            }
        }
    }

    void residentNotes(const Resident &r)
    {
        const int bnr = r.intnr;
        static const char *const noteTexts[][2] = {
            {"Trinkmenge", "Hat bis 13 Uhr erst 600 ml getrunken, bitte öfter anbieten."},
            {"Arzttermin", "Morgen 10:30 Uhr Augenarzt, Fahrdienst ist bestellt."},
            {"Schmerzen", "Klagte abends über Rückenschmerzen, Bedarfsmedikation um 20 Uhr gegeben."},
            {"Angehörige", "Sohn ruft morgen Vormittag an wegen der Heimkosten."},
            {"Nachtruhe", "Unruhig bis Mitternacht, danach geschlafen."},
            {"Wundversorgung", "Verband am Unterschenkel heute nicht gewechselt, morgen fällig."},
        };
        // The last five days including today, of which about a third are left out per resident.
        // Notes use no report number and do not touch m_next.
        for (int ago = 4; ago >= 0; --ago) {
            if (!livesHere(r, ago) || pick(bnr, ago, 80, 3) == 0)
                continue;
            const int which = pick(bnr, ago, 81, int(std::size(noteTexts)));
            // Night notes for the morning; the others in the afternoon and evening of earlier days.
            const QTime t = ago == 0 ? QTime(5, 30) : QTime(13, 30 + pick(bnr, ago, 82, 4) * 5);
            NamedRow n = stamp(bnr, ago, t);
            n.append({QStringLiteral("Kurzbeschreibung"), QString::fromUtf8(noteTexts[which][0])});
            n.append({QStringLiteral("Bericht"),
                      rtfBody({{QString::fromUtf8(noteTexts[which][1]), format(false)},
                               {QStringLiteral(" Bitte weitergeben!"), format(true, false, true)}})});
            notes << n;
        }
    }

    QDate m_today;
    QList<Resident> m_residents;
    QList<QByteArray> m_lights;
    // Runs on across residents, so numbers are unique in the table but follow the order of
    // residents, not of dates.
    int m_next = kFirstNumber;
};

QList<NamedRow> textBlockRows()
{
    struct Category {
        int intnr;
        const char *name;
        QList<QPair<const char *, const char *>> blocks;
    };
    const QList<Category> categories = {
        {1, "Allgemeinbefinden", {{"gut geschlafen", "Hat die Nacht gut und ruhig geschlafen."},
                                  {"gute Stimmung", "Ist heute gut gelaunt und nimmt am Gruppenangebot teil."},
                                  {"müde", "Wirkt müde und abgeschlagen, bitte im Blick behalten."}}},
        {2, "Ernährung", {{"trinkt wenig", "Trinkt nur wenig, Getränke immer wieder anbieten."},
                          {"isst gut", "Hat alle Mahlzeiten vollständig gegessen."}}},
        {3, "Mobilität", {{"Rollator", "Geht mit dem Rollator sicher über den Wohnbereich."},
                          {"Transfer", "Transfer vom Bett in den Rollstuhl mit einer Pflegekraft."}}},
        {4, "Arztbesuch", {{"Visite", "Hausärztliche Visite, keine Änderung der Medikation."}}},
        // A category nobody has written blocks for yet.
        {5, "Sonstiges", {}},
    };
    QList<NamedRow> rows;
    for (const Category &c : categories)
        rows << NamedRow{{QStringLiteral("INTNR"), c.intnr}, {QStringLiteral("NAME"), QString::fromUtf8(c.name)}};
    // Blocks are numbered apart from the categories, whose numbers must stay below 100. The first
    // category's three blocks get 100 to 102 with Parent 1, and the next category's first block
    // gets 103 with Parent 2.
    int intnr = 100;
    for (const Category &c : categories)
        for (const auto &[name, text] : c.blocks)
            rows << NamedRow{{QStringLiteral("INTNR"), intnr++},
                             {QStringLiteral("NAME"), QString::fromUtf8(name)},
                             {QStringLiteral("TEXTE"), QString::fromUtf8(text)},
                             {QStringLiteral("Parent"), c.intnr}};
    return rows;
}

// The cancellations of the reports, after those the other builders wrote: their numbers
// are what the reports' STORNOID hold.
bool appendReportCancellations(const QString &stationFolder, const QList<QDate> &days, const DemoTreeOptions &options,
                               QList<int> *marks, QString *error)
{
    data::PxTable table;
    data::PxTable::OpenOptions open;
    open.password = options.password;
    if (!table.open(stationFolder, QStringLiteral("PD_StornoInfo.DB"), open))
        return fail(error, QStringLiteral("PD_StornoInfo.DB: %1").arg(table.lastError()));
    // Taken before appending, to tell the new entries from those already there.
    const qsizetype before = table.recordCount();
    QList<data::Record> entries;
    for (qsizetype i = 0; i < days.size(); ++i) {
        data::Record r(table.fields().size());
        r[table.fieldIndex(u"Datum")] = days.at(i);
        r[table.fieldIndex(u"PGMName")] = QStringLiteral("Berichte");
        r[table.fieldIndex(u"Kuerzel")] = QString::fromLatin1(kUsers[i % 4]);
        r[table.fieldIndex(u"Grund")] = QStringLiteral("Fehleingabe");
        entries.append(r);
    }
    if (!entries.isEmpty() && !table.appendRecords(entries))
        return fail(error, QStringLiteral("PD_StornoInfo.DB: %1").arg(table.lastError()));
    // Reads back the numbers the table gave the new entries. With 40 entries before and 3 added,
    // the positions 40, 41 and 42 are collected. This relies on new records coming last and in the
    // order of days, so that marks and days match by index.
    qsizetype at = 0;
    for (bool more = table.first(); more; more = table.next())
        if (at++ >= before)
            marks->append(table.value(u"INTNR").toInt());
    // The caller reads marks by the index of the cancelled report, so both lists must have the
    // same length; marks has to be passed in empty.
    if (marks->size() != days.size())
        return fail(error, QStringLiteral("PD_StornoInfo.DB: the reports' cancellations were not all written"));
    return true;
}

} // namespace

// Writes the cancellations first, since their numbers go into the report rows before
// PD_Berichte.DB is created. PD_StornoInfo.DB must exist by then. buildProtocolTables() has to run
// earlier for the same station, because its vital cancellations refuse a table that already holds
// entries.
bool buildReportTables(const QString &stationFolder, int inr, const DemoTreeOptions &options, QString *error,
                       QStringList *created)
{
    Builder b(resolvedToday(options));
    if (inr == demoStations().first()) {
        if (!b.build(error))
            return false;
        QList<QDate> days;
        for (const auto &c : std::as_const(b.cancelledReports))
            days << c.second;
        QList<int> marks;
        if (!appendReportCancellations(stationFolder, days, options, &marks, error))
            return false;
        for (qsizetype i = 0; i < b.cancelledReports.size(); ++i)
            b.reports[b.cancelledReports.at(i).first].append({QStringLiteral("STORNOID"), QString::number(marks.at(i))});
    }
    const bool first = inr == demoStations().first();
    // Stations other than the first get the same three tables without rows. The chain stops at the
    // first failure, so the tables after it are not created.
    return createTable(stationFolder, tables::pdBerichte(), b.reports, options, error, created)
           && createTable(stationFolder, tables::pdSchicht(), b.notes, options, error, created)
           && createTable(stationFolder, tables::pdTextBausteine(), first ? textBlockRows() : QList<NamedRow>(), options,
                          error, created);
}

} // namespace trovix::demo
