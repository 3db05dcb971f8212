/*
 * Records what a resident ate and works out the energy from it. The constructor hands the frame a
 * description with a recordShown hook, and the frame calls that hook whenever it refreshes its
 * state; the hook puts the sums back to "?". Essen1Click turns one button into caption, number,
 * picture and eaten kcal of the current record. Sums and recommendation are worked out only when
 * Ern_RefreshBTNClick asks for them, and are kept in m_sums and m_recommendation for the page to
 * read.
 */
#include "protocols/nutrition.h"

#include "protocols/bitmap.h"
#include "protocols/vitaldemand.h"
#include "services/fieldvalues.h"


namespace trovix::protocols {

namespace {

// Stands in the panel for a figure that has not been worked out yet or cannot be.
const QString kQuestion = QStringLiteral("?");

ProtocolDescription nutritionDescription()
{
    ProtocolDescription d;
    d.page = shell::Page::ErnProtSheet;
    d.caption = QStringLiteral("Ernährungsprotokoll");
    d.programName = QStringLiteral("Ernährungsprotokoll");
    d.programCode = QStringLiteral("0010");
    d.stornoProgram = QStringLiteral("Ernährungsprotokoll");
    d.fileName = Nutrition::fileName();
    d.contentName = QStringLiteral("Ernährungsprotokoll");
    d.timeFields = {QStringLiteral("Uhrzeit")};
    d.richTextFields = {QStringLiteral("Bemerkung")};
    d.fields = {{QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit")},
                {QStringLiteral("Mahlzeit"), QStringLiteral("Mahlzeit")},
                {QStringLiteral("Kostform"), QStringLiteral("Kostform")},
                {QStringLiteral("Gegessen"), QStringLiteral("gegessen")},
                {QStringLiteral("GegessenIMGIndex"), QStringLiteral("gegessen")},
                {QStringLiteral("Gegessen_IMG"), QStringLiteral("gegessen")},
                {QStringLiteral("kcal_M"), QStringLiteral("kcal der Mahlzeit")},
                {QStringLiteral("kcal_G"), QStringLiteral("gegessene kcal")},
                {QStringLiteral("Bemerkung"), QStringLiteral("Bemerkung")}};
    // No design numbers: the built-in items stay.
    d.comboLists = {{QStringLiteral("DBComboBox1"), 0, Nutrition::meals()},
                    {QStringLiteral("Ern_Kostform"), 0, Nutrition::dietForms()}};
    d.energyControls = {QStringLiteral("Ern_QuestBTN1"), QStringLiteral("Ern_Empfehlung"), QStringLiteral("Ern_Energie1"),
                        QStringLiteral("Ern_Energie2")};
    // Makes appendRecord() fill KostForm of each new record from the resident's anamnesis.
    d.extraStamps = ExtraStamp::DietForm;
    return d;
}

// A 32 x 32 plate: white with a grey rim, the food in its lower part, less of it the
// more was eaten.
QByteArray platePicture(int button)
{
    // Rows run bottom-up; what is left on the plate fills it from the bottom.
    const int leftRows = (5 - button) * 28 / 4;
    // Button 1 gives 28 food rows, button 3 gives 14 and button 5 none.
    return windowsBitmap(32, 32, [leftRows](int x, int y) {
        // Doubled coordinates put the centre between pixels 15 and 16, where 2 * x - 31 is -1 and
        // 1, so the circle is symmetric without fractions.
        const int dx = 2 * x - 31, dy = 2 * y - 31;
        const int r2 = dx * dx + dy * dy;
        BitmapPixel c;                        // the table around the plate
        if (r2 <= 30 * 30) {
            // In doubled units the rim runs from 26 to 30, which is 13 to 15 pixels from the
            // centre. That leaves rows 3 to 28 inside it: with button 1 the food limit is row 30
            // and fills them completely, with button 3 it is row 16 and fills half, with button 5
            // it is row 2 and reaches none.
            if (r2 >= 26 * 26)
                c = {0x90, 0x90, 0x90};       // rim
            else if (y < 2 + leftRows)
                c = {0x30, 0x8C, 0xE0};       // food left
        }
        // Where neither rim nor food applies, the default pixel stays, so an emptied plate has the
        // colour of its surroundings.
        return c;
    });
}

} // namespace

QStringList Nutrition::meals()
{
    return {QStringLiteral("Frühstück"), QStringLiteral("Mittagessen"),  QStringLiteral("Kaffee"),
            QStringLiteral("Abendessen"), QStringLiteral("Spätmahlzeit"), QStringLiteral("Zwischenmahlzeit")};
}

QStringList Nutrition::dietForms()
{
    return {QStringLiteral("normal"),      QStringLiteral("Diabeteskost"), QStringLiteral("Vollwertkost"),
            QStringLiteral("gemischt"),    QStringLiteral("vegetarisch"),  QStringLiteral("Sondennahrung")};
}

// The order is fixed by Essen1Click, which reads entry button - 1, and has to match the shares in
// eatenKcal().
QStringList Nutrition::eatenCaptions()
{
    return {QStringLiteral("(fast) nichts"), QStringLiteral("wenig (ca. 1/4)"), QStringLiteral("ca. die Hälfte"),
            QStringLiteral("fast alles (ca. 3/4)"), QStringLiteral("alles")};
}

QByteArray Nutrition::eatenPicture(int button)
{
    // platePicture() does not check its argument; button 0 would draw a full plate, so the range
    // is tested here.
    return button >= 1 && button <= 5 ? platePicture(button) : QByteArray();
}

int Nutrition::eatenKcal(int button, int kcalMeal)
{
    switch (button) {
    case 1: return 0;
    case 2: return kcalMeal / 4;
    case 3: return kcalMeal / 2;
    // The division comes first and its remainder is lost before the multiplication: 250 / 4 * 3 is
    // 186, while 250 * 3 / 4 would be 187.
    case 4: return (kcalMeal / 4) * 3;
    default: return kcalMeal;
    }
}

// `energy` decides only about the column of eaten kcal; gridRows() passes the frame's
// energyVisible().
QList<GridColumn> Nutrition::gridColumns(bool energy)
{
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
            {QStringLiteral("Kuerzel"), QStringLiteral("Kürzel")},
            {QStringLiteral("Kostform"), QStringLiteral("Kostform")},
            {QStringLiteral("Mahlzeit"), QStringLiteral("Mahlzeit")},
            {QStringLiteral("Gegessen"), QStringLiteral("gegessen")},
            {QStringLiteral("kcal_g"), QStringLiteral("geg. kcal"), energy},
            {QStringLiteral("Gegessen_Img"), QStringLiteral("Grafik"), true, CellKind::Picture},
            {QStringLiteral("STORNOID"), QString(), false},
            {QStringLiteral("SCHICHT"), QString(), false}};
}

// The description is built in place so that the hook is set before the frame takes it over. The
// hook keeps `this`, so the object must stay where it was built. m_frame is declared last, which
// means the members the hook writes to exist before the frame does.
Nutrition::Nutrition(FrameEnvironment environment, VitalDemand *demand)
    : m_demand(demand), m_frame(std::move(environment), [this] {
          ProtocolDescription d = nutritionDescription();
          d.recordShown = [this](const ProtocolFrame &f) { recordShown(f); };
          return d;
      }())
{
}

void Nutrition::recordShown(const ProtocolFrame &frame)
{
    if (!frame.hasRecord() || frame.state().cancelled)
        return;
    const QString shift = services::textOf(frame.value(u"SCHICHT"));
    // Sums belong to the day and shift of one record, so a fresh panel replaces the old figures
    // instead of letting them stand beside another record.
    m_sums = SumsPanel();
    m_sums.date = frame.text(u"Datum");
    m_sums.shiftHeadings = {shift + QStringLiteral(" (Mahlzeit)"), shift + QStringLiteral(" (gegessen)")};
    m_sums.dayHeadings = {QStringLiteral("Tagessumme (Mahlzeit)"), QStringLiteral("Tagessumme (gegessen)")};
    m_sums.shiftValues = m_sums.dayValues = {kQuestion, kQuestion};
}

bool Nutrition::Essen1Click(int button)
{
    // Mahlzeit answers for the fields written below as well: they share its tag 0 and therefore
    // the same editable state.
    if (button < 1 || button > 5 || !m_frame.hasRecord() || !m_frame.editableField(u"Mahlzeit"))
        return false;
    // The first refused write ends the chain, and kcal_G is then left alone.
    if (!m_frame.setValue(QStringLiteral("Gegessen"), eatenCaptions().at(button - 1))
        || !m_frame.setValue(QStringLiteral("GegessenIMGIndex"), button)
        || !m_frame.setValue(QStringLiteral("Gegessen_IMG"), eatenPicture(button)))
        return false;
    const std::optional<int> meal = services::intOf(m_frame.value(u"kcal_M"));
    // With kcal_M at 600, button 2 writes 150. Without a number in kcal_M the eaten kcal keep
    // their value and the click still succeeds.
    if (m_frame.energyVisible() && meal)
        return m_frame.setValue(QStringLiteral("kcal_G"), eatenKcal(button, *meal));
    return true;
}

int Nutrition::pressedButton() const
{
    const std::optional<int> n = services::intOf(m_frame.value(u"GegessenIMGIndex"));
    // A missing number and one outside 1 to 5 both mean that no button is pressed.
    return n && *n >= 1 && *n <= 5 ? *n : 0;
}

void Nutrition::Ern_RefreshBTNClick()
{
    if (m_frame.energyVisible()) {
        // The "?" remains if the record has no valid day, there is no demand object, or the demand
        // comes back as "-1".
        m_recommendation = kQuestion;
        const QDate day = recordDay(m_frame);
        if (day.isValid() && m_demand) {
            const QString dayText = day.toString(QStringLiteral("dd.MM.yyyy"));
            const QString kcal = m_demand->EnergyDemandValue(QString::number(m_frame.residentNumber()), dayText);
            if (kcal != QLatin1String("-1"))
                m_recommendation = QStringLiteral("empf. kcal/Tag per ") + dayText + QStringLiteral(": ") + kcal;
        }
    }
    // The order of the two fields fixes the indexes: 0 is the meal and 1 what was eaten, matching
    // the headings set in recordShown().
    const std::optional<DayShiftSums> sums =
        sumDayAndShift(m_frame, {QStringLiteral("kcal_M"), QStringLiteral("kcal_G")});
    // Without sums the panel keeps what it shows; the recommendation has been renewed by then.
    if (!sums)
        return;
    if (m_sums.dayValues.size() < 2)
        recordShown(m_frame);
    for (int i = 0; i < 2; ++i) {
        m_sums.dayValues[i] = QString::number(sums->day.at(i)) + QStringLiteral(" kcal");
        m_sums.shiftValues[i] = QString::number(sums->shift.at(i)) + QStringLiteral(" kcal");
    }
}

QString Nutrition::Ern_QuestBTN1Click()
{
    return showDemandForDay(m_frame, m_demand, recordDay(m_frame));
}

QList<GridRow> Nutrition::gridRows(qsizetype from, qsizetype count)
{
    // The columns are built anew for each call, so a changed energy setting shows with the next
    // rows fetched.
    return protocols::gridRows(m_frame, gridColumns(m_frame.energyVisible()), from, count);
}

} // namespace trovix::protocols
