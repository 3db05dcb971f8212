/*
 * Gathers what the printed lists share: texts drawn from the login and the client's terms,
 * messages to the user, the page footer band, and the short names of residents. The text methods
 * of the context cope with a missing login or client by giving an empty text or default terms, and
 * the message methods do nothing without a receiver. Looking up residents is different: it needs a
 * session, and it reports failure through its result so that the calling list decides what to tell
 * the user.
 */
#include "printing/lists/listcontext.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/startup.h"
#include "users/login.h"

namespace trovix::printlists {

using data::DatabaseSession;

QString ListContext::cap(int number) const
{
    return client ? client->cap(number) : shell::ClientSettings::defaultCaps().value(number);
}

QString ListContext::loginName() const
{
    return login ? login->loginName : QString();
}

QString ListContext::clientText() const
{
    // Without this check a missing login would have nothing to read the number and name from; the
    // header line then stays blank instead of showing empty brackets.
    if (!login)
        return {};
    return QStringLiteral("(") + login->clientNumber + QStringLiteral(") ") + login->clientShortName;
}

QString ListContext::stationName() const
{
    return login ? login->stationShortName : QString();
}

QString ListContext::printFooter() const
{
    // The clock is read at the moment of the call. A list that asks once and hands the text to its
    // footer band therefore prints the same time on each page.
    return shell::printFooter(Clock::instance().now(), loginName());
}

// Print forms tell with a warning and an OK button; it closes itself after the long
// message time, so that a terminal nobody attends never waits on it.
void ListContext::warn(const QString &text) const
{
    if (messages)
        messages->warning(text, 10000);
}

void ListContext::error(const QString &text, int closeMs) const
{
    if (messages)
        messages->error(text, closeMs);
}

void ListContext::inform(const QString &text, int closeMs) const
{
    if (messages)
        messages->info(text, closeMs);
}

void ListContext::writeLog(const QString &line) const
{
    // An empty std::function throws when called, so a context without a log must be caught here.
    if (log)
        log(line);
}

QList<ListButton> listButtons(const shell::ClientSettings &client)
{
    const QString plan = client.cap(24);
    const QString free = QStringLiteral("<frei>");
    // The names run in step with the position in the list. The last three entries carry the free
    // caption, no document title, and false as their fourth value.
    return {
        {QStringLiteral("PPrintBtn1"), QStringLiteral("akt. ärztliche Verordnungen"),
         QStringLiteral("aktuelle ärztliche Verordnungen")},
        {QStringLiteral("PPrintBtn2"), QStringLiteral("aktueller ") + plan + QStringLiteral(" Tabellarisch"),
         plan + QStringLiteral(" Tabellarisch (aktuell)")},
        {QStringLiteral("PPrintBtn3"), QStringLiteral("Berichte der letzten 7 Tage"),
         QStringLiteral("Berichte der letzten 7 Tage")},
        {QStringLiteral("PPrintBtn4"), QStringLiteral("Schichtübergabe (akt. ") + client.cap(9) + QLatin1Char(')'),
         QStringLiteral("Schichtübergaben der letzten 7 Tage (akt. ") + client.cap(4) + QLatin1Char(')')},
        {QStringLiteral("PPrintBtn5"), QStringLiteral("Schichtübergabe (alle ") + client.cap(6) + QLatin1Char(')'),
         QStringLiteral("Schichtübergaben der letzten 7 Tage (alle ") + client.cap(6) + QLatin1Char(')')},
        {QStringLiteral("PPrintBtn6"), QStringLiteral("Berichte nach Verlaufsauswahl"),
         QStringLiteral("Berichte nach Verlaufsauswahl")},
        {QStringLiteral("PPrintBtn7"), free, {}, false},
        {QStringLiteral("PPrintBtn8"), free, {}, false},
        {QStringLiteral("PPrintBtn9"), free, {}, false},
    };
}

// Shares the width out from the right: the page number takes 40, a note 80 if there is one, and
// the footer text gets the rest. At a width of 190 with a note, the footer runs from 0 to 70, the
// note from 70 to 150 and the page number from 150 to 190; without a note the footer reaches to
// 150.
printing::Band printFooterBand(const QString &footer, double width, const QString &note)
{
    using namespace printing;
    auto text = [](double left, double w, Dyn<QString> t) {
        Text out;
        out.left = left;
        out.top = 1.2;
        out.width = w;
        out.height = 4.5;
        out.text = std::move(t);
        out.font.points = 7;
        return out;
    };
    const double pageWidth = 40;
    const double noteWidth = note.isEmpty() ? 0 : 80;
    const double footerWidth = width - pageWidth - noteWidth;
    Band band;
    band.name = QStringLiteral("PageFooterBand1");
    band.height = 6;
    Line rule;
    rule.x2 = width;
    rule.y1 = rule.y2 = 0.5;
    band.elements = {rule, text(0, footerWidth, footer)};
    if (!note.isEmpty())
        band.elements.push_back(text(footerWidth, noteWidth, note));
    // The page number comes from the scope when the text is evaluated, since it is not known while
    // the band is being built.
    Text page = text(width - pageWidth, pageWidth, [](const Scope &s) { return QStringLiteral("Seite ") + QString::number(s.page); });
    page.late = true;
    page.align = Qt::AlignRight | Qt::AlignTop;
    band.elements.push_back(page);
    return band;
}

QString residentFilter(int intnr)
{
    return QStringLiteral("(BNR=") + QString::number(intnr) + QLatin1Char(')');
}

QString dateText(const QDate &day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString dayText(const QVariant &value)
{
    const QDate day = services::dateOf(value);
    return day.isValid() ? dateText(day) : services::textOf(value);
}

ResidentNames residentNames(const ListContext &context, const QSet<int> &intnrs)
{
    ResidentNames out;
    const QString file = QStringLiteral("GP_BTRSTAMM.DB");
    const QString folder = context.session->folder(DatabaseSession::Folder::Client);
    // Testing for the file first keeps the two failures apart: here `missing` is set and `message`
    // stays empty, while a failed lookup leaves `missing` false and passes its own message on. A
    // session without a client folder counts as missing too.
    if (folder.isEmpty() || !data::PxTable::exists(folder, file)) {
        out.missing = true;
        return out;
    }
    out.opened = context.session->lookup(
        DatabaseSession::Folder::Client, file,
        [&](data::PxTable &table) {
            for (int intnr : intnrs) {
                // A number that is not found gets no entry, so a later kbz.value(intnr) yields an
                // empty name. That does not count as a failure of the lookup.
                if (table.locate(QStringLiteral("INTNR"), intnr))
                    out.kbz.insert(intnr, table.value(u"KBZ").toString().trimmed());
            }
        },
        &out.message, context.cap(10), DatabaseSession::Access::ReadOnly);
    return out;
}

printing::Text textCell(double left, double width, printing::Dyn<QString> text, double top, double height,
                        double points)
{
    printing::Text t;
    t.left = left;
    t.top = top;
    t.width = width;
    t.height = height;
    t.text = std::move(text);
    t.font.points = points;
    return t;
}

} // namespace trovix::printlists
