/*
 * Keeps the intake and output protocol of a resident and works out the fluid balance of one day.
 * The record frame handles opening, saving and reading; this class adds the day's sums, their
 * display texts and colours, and the comparison with a fluid demand. MoreBTN4Click sets the day to
 * today, setBalanceDate may change it, and RzBitBtn11Click settles pending changes before
 * UpdateBilanz sums. The sums and the demand each carry the day and resident they belong to, and
 * fluidTarget uses the demand when both match.
 */
#include "protocols/balance.h"

#include "common/clock.h"
#include "data/dataset.h"
#include "protocols/fieldtext.h"
#include "protocols/intakesums.h"
#include "protocols/vitaldemand.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"

#include <cmath>

namespace trovix::protocols {

namespace {

constexpr int kWarningMs = 5000;

// A missing field, a null and a text that is no number all give nothing, so the sums skip them; a
// stored 0 is an amount.
std::optional<double> amountOf(const data::Dataset &t, QStringView field)
{
    if (!t.hasField(field) || data::isNull(t.value(field)))
        return std::nullopt;
    bool ok = false;
    const double v = t.value(field).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

QList<GridColumn> Balance::gridColumns()
{
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("ZEIT"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
            {QStringLiteral("Kuerzel"), QStringLiteral("Kürzel")},
            {QStringLiteral("Schicht"), QStringLiteral("in Schicht")},
            {QStringLiteral("Einfuhr"), QStringLiteral("Einfuhr in ml")},
            {QStringLiteral("Einf_Art"), QStringLiteral("Art d. Einfuhr")},
            {QStringLiteral("Einf_Was"), QStringLiteral("Einf. v. Flüssigkeiten")},
            {QStringLiteral("Ausfuhr"), QStringLiteral("Ausfuhr in ml")},
            {QStringLiteral("Aus_Art"), QStringLiteral("Art. d. Ausfuhr")},
            {QStringLiteral("Aus_Beschreibung"), QStringLiteral("Beschreibung / Konsistenz")},
            {QStringLiteral("STORNOID"), QString(), false}};
}

ProtocolDescription Balance::description()
{
    ProtocolDescription d;
    d.page = shell::Page::Bilanz_ErfassTAB;
    d.caption = QStringLiteral("Ein- und Ausfuhr");
    d.programName = QStringLiteral("Ein- und Ausfuhr");
    d.programCode = QStringLiteral("0043");
    d.stornoProgram = QStringLiteral("Ein- und Ausfuhr");
    d.fileName = fileName();
    d.contentName = QStringLiteral("Ein- und Ausfuhr");
    d.timeFields = {QStringLiteral("ZEIT")};
    d.fields = {{QStringLiteral("ZEIT"), QStringLiteral("Uhrzeit")},
                {QStringLiteral("Einfuhr"), QStringLiteral("Einfuhr in ml")},
                {QStringLiteral("Einf_Art"), QStringLiteral("Art d. Einfuhr")},
                {QStringLiteral("Einf_Was"), QStringLiteral("Einf. v. Flüssigkeiten")},
                {QStringLiteral("Einf_Bilanz_Rel"), QStringLiteral("Einfuhr bilanzrelevant")},
                {QStringLiteral("Ausfuhr"), QStringLiteral("Ausfuhr in ml")},
                {QStringLiteral("Aus_Art"), QStringLiteral("Art d. Ausfuhr")},
                {QStringLiteral("Aus_Beschreibung"), QStringLiteral("Beschreibung / Konsistenz")},
                {QStringLiteral("Aus_Bilanz_Rel"), QStringLiteral("Ausfuhr bilanzrelevant")}};
    const QStringList consistency = {
        QStringLiteral("Diarrhoe"),     QStringLiteral("Durchfall"),           QStringLiteral("normal"),
        QStringLiteral("Opstipation"),  QStringLiteral("sehr fest"),           QStringLiteral("sehr viel und weich"),
        QStringLiteral("sehr wässrig"), QStringLiteral("sehr wenig"),          QStringLiteral("viel und fest"),
        QStringLiteral("weich"),        QStringLiteral("wenig")};
    d.comboLists = {
        {QStringLiteral("Bilanz_EinfArt"), 0, {QStringLiteral("allgemein"), QStringLiteral("Sondennahrung")}},
        {QStringLiteral("Bilanz_EinfWas"), 0,
         {QStringLiteral("Cola"), QStringLiteral("Kaffee"), QStringLiteral("Limonade"), QStringLiteral("Mineralwasser"),
          QStringLiteral("Saft"), QStringLiteral("Sondennahrung"), QStringLiteral("sonstiges"), QStringLiteral("Tee")}},
        {QStringLiteral("Bilanz_AusArt"), 0, {QStringLiteral("Urin"), QStringLiteral("Stuhlgang"), QStringLiteral("k.A.")}},
        {QStringLiteral("Bilanz_AusBeschreibung"), 0, consistency},
    };
    d.energyControls = {QStringLiteral("Bilanz_QuestBTN1")};
    d.extraStamps = ExtraStamp::BalanceRelevant;
    return d;
}

QString Balance::mlText(double ml)
{
    return germanNumber(ml, 2) + QStringLiteral(" ml");
}

// The description is static and knows no object, so the callback is added here. It holds this, so
// the object must stay at its address while the frame lives; m_frame is declared last, so the
// display members exist before the frame can call back.
Balance::Balance(FrameEnvironment environment, VitalDemand *demand)
    : m_demand(demand), m_frame(std::move(environment), [this] {
          ProtocolDescription d = description();
          d.recordShown = [this](const ProtocolFrame &f) { recordShown(f); };
          return d;
      }())
{
}

void Balance::recordShown(const ProtocolFrame &frame)
{
    // The balance worked out for one resident is no balance of the next.
    if (m_display.known && frame.residentNumber() != m_displayResident) {
        m_display = BalanceDisplay();
        m_displayDate = QDate();
    }
}

bool Balance::MoreBTN4Click(int rightLevel)
{
    // When the frame does not open, the earlier day and values stay as they were.
    if (!m_frame.open(rightLevel))
        return false;
    m_date = Clock::instance().today();
    m_display = BalanceDisplay();
    m_displayDate = QDate();
    return true;
}

bool Balance::setBalanceDate(const QString &text)
{
    // Single digits are accepted as well, so 5.3.2024 and 05.03.2024 give the same day. The
    // displayed values keep their own date until UpdateBilanz runs again.
    const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    if (!day.isValid()) {
        if (m_frame.environment().messages)
            m_frame.environment().messages->warning(
                QStringLiteral("\"%1\" ist kein gültiges Datum. Bitte geben Sie den Tag als TT.MM.JJJJ ein.")
                    .arg(text.trimmed()),
                kWarningMs);
        return false;
    }
    m_date = day;
    return true;
}

bool Balance::RzBitBtn11Click()
{
    // Pending edits are settled first, since UpdateBilanz sums the resident's records; after a
    // failed save the old balance stays.
    if (m_frame.AskSaveChanges(false) == shell::PendingChanges::SaveFailed)
        return false;
    UpdateBilanz();
    return true;
}

void Balance::UpdateBilanz()
{
    BalanceDisplay out;
    bool any = false;
    const bool read = m_frame.readResidentRecords(dayFilter(m_date, QStringLiteral("DATUM")), [&](const data::Dataset &t) {
        // The filter's result is checked again record by record: cancelled entries and other days
        // drop out before they can mark the day as having records.
        if (!services::textOf(t, u"STORNOID").isEmpty() || services::dateOf(t.value(u"DATUM")) != m_date)
            return;
        // Set before the amounts are looked at, so a day whose records hold nothing relevant shows
        // a known balance of 0 rather than question marks.
        any = true;
        if (const std::optional<double> in = amountOf(t, u"Einfuhr"); in && services::flagOf(t, u"Einf_Bilanz_Rel"))
            out.intake += *in;
        if (const std::optional<double> o = amountOf(t, u"Ausfuhr"); o && services::flagOf(t, u"Aus_Bilanz_Rel"))
            out.output += *o;
    });
    m_displayDate = m_date;
    m_displayResident = m_frame.residentNumber();
    if (!read || !any) {
        m_display = BalanceDisplay();
        return;
    }
    out.known = true;
    // With 1500 ml of relevant intake, another 200 ml not marked relevant and 1600 ml of relevant
    // output, the balance is 1500 - 1600 = -100 and turns maroon; exactly 0 stays blue.
    out.balance = out.intake - out.output;
    out.intakeText = mlText(out.intake);
    out.outputText = mlText(out.output);
    out.balanceText = mlText(out.balance);
    out.valuesColor.reset();
    out.balanceColor = out.balance >= 0 ? QColor(Qt::blue) : QColor(128, 0, 0);
    m_display = out;
}

QString Balance::Bilanz_QuestBTN1Click()
{
    std::optional<DemandFigures> figures;
    // A record without a valid day files the demand under today.
    const QDate day = recordDay(m_frame).isValid() ? recordDay(m_frame) : Clock::instance().today();
    const QString text = showDemandForDay(m_frame, m_demand, recordDay(m_frame), &figures);
    // Without figures the demand kept earlier stays, together with its day and resident, so these
    // three must be set together.
    if (figures) {
        m_fluidDemand = int(std::lround(figures->fluid));
        m_demandDay = day;
        m_demandResident = m_frame.residentNumber();
    }
    return text;
}

std::optional<FluidTarget> Balance::fluidTarget(const QTime &lateShiftStart) const
{
    if (!m_display.known || !m_displayDate.isValid())
        return std::nullopt;
    // A demand worked out for another day or resident says nothing about this balance.
    const bool demandFits = m_demandDay == m_displayDate && m_demandResident == m_displayResident;
    std::optional<int> minimum;
    // Without a session there is no minimum to look up, and the target rests on the demand alone.
    if (m_frame.environment().session)
        minimum = minimumDrinkingAmount(*m_frame.environment().session, m_displayResident, m_displayDate);
    // The qualified name is needed, since the member function of the same name hides the free one.
    // The cast cuts fractions: 1234.5 ml counts as 1234.
    return protocols::fluidTarget(qint64(m_display.intake), demandFits ? m_fluidDemand : std::nullopt, minimum,
                                  m_displayDate, Clock::instance().now(), lateShiftStart);
}

} // namespace trovix::protocols
