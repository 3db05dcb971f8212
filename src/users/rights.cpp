/*
 * Works out what a logged-in user may do and sets the program buttons to match. A login name leads
 * to a user number, user and client together lead to one rights row, and its numbered fields
 * become button values through the design table. From the values come the enabled flags and the
 * page levels. Single rights and the qualification for signing a service are read from the tables
 * again on each call, so they do not depend on the button states. Problems on the way end in a low
 * value, an empty result or a refusal message.
 */
#include "users/rights.h"

#include "shell/pages.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/messages.h"
#include "users/login.h"

#include <algorithm>

namespace trovix::users {

using data::DatabaseSession;
using data::PxTable;
using data::Value;
using Folder = data::DatabaseSession::Folder;

namespace {

constexpr int kNoRight = -1;
constexpr int kNoAccess = 1;
// Only PgmBTN1 to PgmBTN14 are switched on and off by their value; the ends are inclusive. Other
// buttons carry a value too, but it reaches only value() and pageLevel().
constexpr int kFirstGatedButton = 1;
constexpr int kLastGatedButton = 14;
const QString kPlanningButton = QStringLiteral("PgmBTN1");
const QString kEmptyPlaceButton = QStringLiteral("PgmBTN16");

// The order of the entries is part of the contract: apply() and restoreDesignValues() pair design
// i with state i by position. A right of -1 means the button needs none, and several buttons may
// share one right, as PgmBTN1, 4 and 7 do with 32.
QList<ButtonDesign> makeDesigns()
{
    const QString dots = QStringLiteral("...");
    QList<ButtonDesign> out = {
        {QStringLiteral("PgmBTN1"), QStringLiteral("Leistungsnachweis (lt. Planung)"), 32},
        {QStringLiteral("PgmBTN2"), QStringLiteral("Berichte"), 22},
        {QStringLiteral("PgmBTN3"), QStringLiteral("Informationen zum Betreuten"), kNoRight},
        {QStringLiteral("PgmBTN4"), QStringLiteral("Leistungsnachweis (aus Katalog)"), 32},
        {QStringLiteral("PgmBTN5"), QStringLiteral("Ernährungsprotokoll"), 24},
        {QStringLiteral("PgmBTN6"), QStringLiteral("An-/Abwesenheiten festlegen"), 35},
        {QStringLiteral("PgmBTN7"), QStringLiteral("Leistungsnachweis (aus Katalog des Betreuten)"), 32},
        {QStringLiteral("PgmBTN8"), QStringLiteral("Trinkprotokoll"), 27},
        {QStringLiteral("PgmBTN9"), QStringLiteral("Termine"), kNoRight},
        {QStringLiteral("PgmBTN10"), QStringLiteral("Medikamente stellen"), 33},
        {QStringLiteral("PgmBTN11"), QStringLiteral("Bewegungsförderungsprotokoll"), 52},
        {QStringLiteral("PgmBTN12"), QStringLiteral("Nachrichten"), kNoRight},
        {QStringLiteral("PgmBTN13"), QStringLiteral("Medikamentennachweis"), 33},
        {QStringLiteral("PgmBTN14"), QStringLiteral("Vitalwerte"), 30},
        {QStringLiteral("PgmBTN15"), QStringLiteral("Dienstprogramme"), kNoRight},
        {QStringLiteral("PgmBTN16"), dots, kNoRight},
        {QStringLiteral("PgmBTN17"), QStringLiteral("Info an Schichtübergabe"), 67},
        {QStringLiteral("PgmBTN18"), QStringLiteral("Hilfe"), kNoRight},
        {QStringLiteral("PgmBTN19"), dots, kNoRight},
        {QStringLiteral("PgmBTN20"), QStringLiteral("weitere Erfassungsprogramme"), kNoRight},
        {QStringLiteral("PgmBTN21"), dots, kNoRight},
        {QStringLiteral("MoreBTN1"), QStringLiteral("Hygieneprotokoll"), 26},
        {QStringLiteral("MoreBTN2"), QStringLiteral("Miktionsprotokoll"), 29},
        {QStringLiteral("MoreBTN3"), QStringLiteral("Stuhlgangprotokoll"), 81},
        {QStringLiteral("MoreBTN4"), QStringLiteral("Ein- und Ausfuhr"), 80},
        {QStringLiteral("MoreBTN5"), QStringLiteral("Verlauf selbstschützende Maßnahme"), 104},
    };
    // The loops continue the numbering of the entries above, so the list keeps the order PgmBTN,
    // MoreBTN, DPBtn. These buttons have only dots as caption but still carry a right, so they get
    // a value at login like the others.
    for (int i = 6; i <= 15; ++i)
        out.append({QStringLiteral("MoreBTN%1").arg(i), dots, 7});
    out.append({QStringLiteral("MoreBTN16"), dots, 41});
    for (int i = 17; i <= 24; ++i)
        out.append({QStringLiteral("MoreBTN%1").arg(i), dots, 81});
    out.append({QStringLiteral("DPBtn1"), QStringLiteral("Optionen"), 41});
    out.append({QStringLiteral("DPBtn2"), QStringLiteral("Trovix neu starten"), kNoRight});
    for (int i = 3; i <= 8; ++i)
        out.append({QStringLiteral("DPBtn%1").arg(i), dots, 81});
    return out;
}

// The digits after the six-character prefix decide: "PgmBTN14" gives 14 and is gated, "PgmBTN15"
// is not. A tail that is no number converts to 0 and so falls below the range.
bool isGated(const QString &name)
{
    if (!name.startsWith(QLatin1String("PgmBTN")))
        return false;
    const int number = name.mid(6).toInt();
    return number >= kFirstGatedButton && number <= kLastGatedButton;
}

QString text(const PxTable &table, const QString &field)
{
    return table.value(field).toString();
}

// Moves the table to the matching row, so callers can read its fields straight after a true
// result. An empty value never matches, which keeps a blank name from finding a row with a blank
// field, and the field is checked before it is searched.
bool locateCaseless(PxTable &table, const QString &field, const QString &value)
{
    data::LocateOptions options;
    options.caseInsensitive = true;
    return !value.isEmpty() && table.hasField(field) && table.locate(field, Value(value), options);
}

// Logical fields hold booleans; a table of the main program may also carry "T"/"F".
bool flagSet(const Value &value)
{
    // A text is true only when it is exactly "T"; it must be tested first, because the general
    // conversion of a QVariant-like text to bool would also accept others such as "F".
    if (value.typeId() == QMetaType::QString)
        return value.toString() == QLatin1String("T");
    return value.isValid() && value.toBool();
}

} // namespace

const QList<ButtonDesign> &buttonDesigns()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid and every caller sees the same order.
    static const QList<ButtonDesign> designs = makeDesigns();
    return designs;
}

// ---------------------------------------------------------------------------
// ProgramButtons

ProgramButtons::ProgramButtons()
{
    // State i is created from design i, and m_states is not reordered afterwards. The enabled flag
    // starts empty, which tells the widget code to leave the button alone.
    for (const ButtonDesign &d : buttonDesigns())
        m_states.append({d.name, d.right, std::nullopt});
}

// Returns a pointer into m_states, or null for an unknown name. Names are compared exactly,
// including case.
ButtonState *ProgramButtons::find(const QString &name)
{
    const auto it = std::find_if(m_states.begin(), m_states.end(), [&](const ButtonState &s) { return s.name == name; });
    return it == m_states.end() ? nullptr : &*it;
}

const ButtonState *ProgramButtons::find(const QString &name) const
{
    return const_cast<ProgramButtons *>(this)->find(name);
}

// Must run after the values are set, as it derives the flags from them. Level 2 (view only) is
// enough to enable a gated button, so a value of 1 disables it and 2 enables it; ungated buttons
// keep their empty flag.
void ProgramButtons::setEnabledByValue()
{
    for (ButtonState &s : m_states) {
        if (isGated(s.name))
            s.enabled = s.value >= ViewOnly;
    }
    // This button lies outside the gated range, so the loop does not touch it; it is switched off
    // whatever its value. The lookup is used without a null check and relies on the name being in
    // the design table.
    find(kEmptyPlaceButton)->enabled = false;
}

// Every value is worked out from the design table, never from a value an earlier
// login left on the button, so that a second login without logout in between still
// reads the rights afresh.
void ProgramButtons::apply(const std::optional<UserRights> &rights, bool infoMasterData, bool infoCareData)
{
    // No row at all differs from a row that lacks a field: here every button gets 1, even those
    // that need no right, while below only the buttons whose right is missing do.
    if (!rights) {
        disableAll();
        return;
    }
    const QList<ButtonDesign> &designs = buttonDesigns();
    for (qsizetype i = 0; i < designs.size(); ++i) {
        const int right = designs.at(i).right;
        // Starting from the right number covers the empty field, for which no branch below
        // applies. For PgmBTN5 with right 24, a field holding 1 gives 1 and disables the button, a
        // field holding 3 gives 3, and an empty field leaves 24, which is above 2 and enables it.
        int value = right;
        if (right == kNoRight) {
            value = Full;
        } else if (!rights->has(right)) {
            // The table has no field for this right: nobody granted it.
            value = kNoAccess;
        } else if (const std::optional<int> field = rights->values.value(right)) {
            value = *field;
        }
        m_states[i].value = value;
    }
    setEnabledByValue();
    // With both information settings off this button goes as well.
    ButtonState *planning = find(kPlanningButton);
    // Has to follow setEnabledByValue(), which would otherwise switch the button on again. Only
    // the flag changes; the value stays, so pageLevel() still answers from the granted right.
    if (planning->enabled.value_or(false) && !infoMasterData && !infoCareData)
        planning->enabled = false;
}

void ProgramButtons::disableAll()
{
    for (ButtonState &s : m_states)
        s.value = kNoAccess;
    setEnabledByValue();
}

// Resets only the values, by position; the enabled flags stay as the last apply() or disableAll()
// left them.
void ProgramButtons::restoreDesignValues()
{
    const QList<ButtonDesign> &designs = buttonDesigns();
    for (qsizetype i = 0; i < designs.size(); ++i)
        m_states[i].value = designs.at(i).right;
}

// An unknown name gives 1, the same as a refused right.
int ProgramButtons::value(const QString &button) const
{
    const ButtonState *s = find(button);
    return s ? s->value : kNoAccess;
}

std::optional<bool> ProgramButtons::enabled(const QString &button) const
{
    const ButtonState *s = find(button);
    return s ? s->enabled : std::nullopt;
}

int ProgramButtons::pageLevel(const QString &button) const
{
    const ButtonState *s = find(button);
    return s ? shell::pageRightLevel(s->value) : Full;
}

// ---------------------------------------------------------------------------
// Rights

Rights::Rights(DatabaseSession &session, shell::Messages &messages, bool userIdentifierMode)
    : m_session(session), m_messages(messages), m_userIdentifierMode(userIdentifierMode)
{
}

QString Rights::loginField() const
{
    return loginFieldName(m_userIdentifierMode);
}

// The result is filled inside the lookup callback and stays nullopt unless the row is found. An
// empty client number or a negative user number is turned away before the table is opened.
std::optional<UserRights> Rights::userRights(const QString &clientNumber, int userNumber) const
{
    std::optional<UserRights> out;
    if (clientNumber.isEmpty() || userNumber < 0)
        return out;
    m_session.lookup(Folder::Program, QStringLiteral("GP_USERID.DB"), [&](PxTable &rights) {
        if (!rights.locate({QStringLiteral("Mandant"), QStringLiteral("USERID")}, {clientNumber, userNumber}))
            return;
        UserRights found;
        for (int i = 0; i < rights.fields().size(); ++i) {
            bool isRight = false;
            // A right is stored in a column whose name is its number, so the column "32" holds
            // right 32. Columns with other names, such as Mandant and USERID, fail the conversion
            // and are skipped.
            const int right = rights.fields().at(i).name.toInt(&isRight);
            if (!isRight)
                continue;
            const Value v = rights.value(i);
            if (!v.isValid() || v.toString().isEmpty()) {
                // The empty field is kept as an entry without a value, so has() can tell it from a
                // column the table lacks. apply() treats the two differently.
                found.values.insert(right, std::nullopt);
                continue;
            }
            bool isNumber = false;
            const int number = v.toInt(&isNumber);
            // Content that is present but not a number counts as no access, not as an empty field,
            // which would enable a gated button in apply().
            found.values.insert(right, isNumber ? number : kNoAccess);
        }
        out = found;
    });
    return out;
}

void Rights::applyProgramRights(ProgramButtons &buttons, const QString &clientNumber, int userNumber,
                                bool infoMasterData, bool infoCareData) const
{
    buttons.apply(userRights(clientNumber, userNumber), infoMasterData, infoCareData);
}

// Goes from login name to user number to rights row, and answers 1 as soon as a step fails. An
// empty field also gives 1 here, while apply() leaves the button at the right number, so the two
// can differ for the same row.
int Rights::singleRight(const QString &loginName, const QString &clientNumber, int right) const
{
    if (right < -1 || right > 100)
        return kNoAccess;
    // Stays at -1 when the user or the INTNR value is missing, which the check after the lookup
    // takes as not found.
    int userNumber = -1;
    m_session.lookup(Folder::Program, QStringLiteral("GP_USER.DB"), [&](PxTable &users) {
        if (locateCaseless(users, loginField(), loginName) && users.value(u"INTNR").isValid())
            userNumber = users.value(u"INTNR").toInt();
    });
    if (userNumber < 0)
        return kNoAccess;
    const std::optional<UserRights> rights = userRights(clientNumber, userNumber);
    if (!rights || !rights->has(right))
        return kNoAccess;
    return rights->values.value(right).value_or(kNoAccess);
}

QString Rights::refusalText(int right)
{
    const QString tail = QStringLiteral(" besitzen.");
    switch (right) {
    case 41:
        return QStringLiteral("Sie können diesen Programmteil nicht aufrufen, da Sie keine oder unzureichende "
                              "Zugangsberechtigungen für den Programmteil \"Mandantenstamm\"")
               + tail;
    case 67:
        return QStringLiteral("Sie können keine Informationen an die Schichtübergabe senden, da Sie keine oder "
                              "unzureichende Zugangsberechtigungen für den Programmteil \"Schichtübergabe\"")
               + tail;
    case 22:
        return QStringLiteral("Sie können keine Informationen an die Berichte senden, da Sie keine oder "
                              "unzureichende Zugangsberechtigungen für den Programmteil \"Berichte\"")
               + tail;
    default:
        return {};
    }
}

// Asks for level 3, one more than a button needs to be enabled: with a value of 2 the button can
// be used but this check refuses. For a right without a refusal text the answer is false with no
// message.
bool Rights::requireRight(const QString &loginName, const QString &clientNumber, int right) const
{
    if (singleRight(loginName, clientNumber, right) >= ProgramButtons::Record)
        return true;
    const QString refusal = refusalText(right);
    if (!refusal.isEmpty())
        m_messages.info(refusal, 5000);
    return false;
}

// A name that is not listed and a rank that is not a number both give 0, so the caller cannot tell
// these cases from a stored rank of 0.
int Rights::qualificationRank(const QString &name) const
{
    int rank = 0;
    m_session.lookup(Folder::Catalogue, QStringLiteral("PD_Qualifikationen.DB"), [&](PxTable &qualifications) {
        if (!locateCaseless(qualifications, QStringLiteral("Name"), name))
            return;
        bool isNumber = false;
        const int value = qualifications.value(u"Wertigkeit").toInt(&isNumber);
        rank = isNumber ? value : 0;
    });
    return rank;
}

QString Rights::userQualification(const QString &loginName) const
{
    QString qualification;
    m_session.lookup(Folder::Program, QStringLiteral("GP_USER.DB"), [&](PxTable &users) {
        if (locateCaseless(users, loginField(), loginName))
            qualification = text(users, QStringLiteral("Qualifikation"));
    });
    return qualification;
}

// Needs two tables: the catalogue names the qualification, and the options row decides whether it
// is demanded. The name is read first and handed out only when the flag is set, so an empty result
// means that nothing is demanded of the signer.
QString Rights::requiredQualification(int serviceNumber) const
{
    QString qualification;
    bool exists = false;
    m_session.lookup(Folder::Catalogue, QStringLiteral("PD_Leistkatalog.DB"), [&](PxTable &catalogue) {
        exists = catalogue.locate(QStringLiteral("INTNR"), serviceNumber);
        if (exists)
            qualification = text(catalogue, QStringLiteral("Qualifikation"));
    });
    if (!exists)
        return {};
    bool required = false;
    m_session.lookup(Folder::Catalogue, QStringLiteral("PD_LstOptions.DB"), [&](PxTable &options) {
        // The row is located before its flag is read, and a table without the KZ6 column counts as
        // not set.
        required = options.locate(QStringLiteral("LstNr"), serviceNumber) && options.hasField(QStringLiteral("KZ6"))
                   && flagSet(options.value(u"KZ6"));
    });
    return required ? qualification : QString();
}

// Ranks are compared, not names, so a higher qualification covers a lower one: rank 3 passes where
// 2 is required, rank 1 does not.
bool Rights::qualificationSufficient(const QString &required, const QString &loginName) const
{
    if (required.isEmpty() || loginName.isEmpty())
        return false;
    return qualificationRank(userQualification(loginName)) >= qualificationRank(required);
}

QString Rights::signingRefusedText(const QString &serviceName, const QString &required)
{
    return QStringLiteral("Das Abzeichnen der Leistung >") + serviceName + QStringLiteral("< ist nicht möglich.")
           + QStringLiteral(" Diese Leistung erfordert eine andere Qualifikation (gefordert:") + required
           + QStringLiteral(" oder höher).");
}

bool Rights::checkSigning(int serviceNumber, const QString &serviceName, const QString &signer) const
{
    const QString required = requiredQualification(serviceNumber);
    // The test for an empty requirement has to come first, because qualificationSufficient()
    // answers false for an empty name and would refuse services that demand nothing.
    if (required.isEmpty() || qualificationSufficient(required, signer))
        return true;
    m_messages.warning(signingRefusedText(serviceName, required), 5000);
    return false;
}

} // namespace trovix::users
