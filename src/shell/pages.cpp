/*
 * Describes the terminal's pages and buttons as fixed tables, computes where the buttons sit, and
 * keeps the state of the page that is open. A button from a table gives, together with the right
 * level, a page through pageToOpen; PageProtocol::begin takes such a page, and finish, cancel or
 * reset end it through the handlers registered for it, releasing the work locks once it closes.
 * The remaining functions stand alone: finding help files, settling unsaved table edits, moving
 * between records and putting together the restart command.
 */
#include "shell/pages.h"

#include "data/dataset.h"
#include "data/paradox/pxfile.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "shell/messages.h"
#include "shell/terminalcontext.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace trovix::shell {

namespace {

constexpr int kHelpMessageMs = 10000;
// Unanswered for this long, the question in resolvePendingChanges ends with its default,
// ResultYes, so an abandoned edit is saved rather than dropped.
constexpr int kSaveQuestionMs = 5000;

// Margin above the first and below the last row, and the gap between rows.
constexpr int kRowMargin = 16;
constexpr int kRowGap = 8;

ProgramButton pageButton(const QString &name, const QString &caption, Page page, const QString &help, int right,
                         bool residentFirst = false)
{
    ProgramButton b;
    b.name = name;
    b.caption = caption;
    b.action = ButtonAction::OpenPage;
    b.page = page;
    b.helpTopic = help;
    b.right = right;
    b.residentFirst = residentFirst;
    return b;
}

ProgramButton actionButton(const QString &name, const QString &caption, ButtonAction action,
                           const QString &help = {}, int right = -1)
{
    ProgramButton b;
    b.name = name;
    b.caption = caption;
    b.action = action;
    b.helpTopic = help;
    b.right = right;
    return b;
}

ProgramButton emptyPlace(const QString &name, int right = -1)
{
    // The caption is no mark of an empty place: PgmBTN21 and the station buttons start with "..."
    // too, but carry the actions Logout and StationChange. Test the action instead.
    return actionButton(name, QStringLiteral("..."), ButtonAction::None, {}, right);
}

// This helper and the two below take the button by value and return the changed copy, so they can
// be wrapped around pageButton inside an initialiser list without a named variable.
ProgramButton withViewOnlyPage(ProgramButton b, Page page)
{
    b.viewOnlyPage = page;
    return b;
}

ProgramButton withProtocolKind(ProgramButton b, const QString &kind)
{
    b.protocolKind = kind;
    return b;
}

ProgramButton inHandoverMode(ProgramButton b)
{
    b.handover = true;
    return b;
}

QString pgm(int n) { return QStringLiteral("PgmBTN%1").arg(n); }
QString more(int n) { return QStringLiteral("MoreBTN%1").arg(n); }
QString dp(int n) { return QStringLiteral("DPBtn%1").arg(n); }

QList<ProgramButton> buildProgramButtons()
{
    const int none = -1;
    // Some buttons share a page and are told apart by what they carry along: PgmBTN2 and PgmBTN17
    // both open BerichtTabSheet, the latter with handover set, and PgmBTN11, MoreBTN1 and MoreBTN3
    // open UniProtSheet with the kinds "A", "B" and "C". A page therefore does not identify its
    // button; the name does.
    return {
        withViewOnlyPage(pageButton(pgm(1), QStringLiteral("Leistungsnachweis (lt. Planung)"), Page::LstNachPlanSheet,
                                    QStringLiteral("0001"), 32),
                         Page::LstNachHistorie),
        pageButton(pgm(2), QStringLiteral("Berichte"), Page::BerichtTabSheet, QStringLiteral("0032"), 22, true),
        pageButton(pgm(3), QStringLiteral("Informationen zum Betreuten"), Page::BTRInfoPage, QStringLiteral("0018"),
                   none, true),
        withViewOnlyPage(pageButton(pgm(4), QStringLiteral("Leistungsnachweis (aus Katalog)"),
                                    Page::LstNachKatalogSheet, QStringLiteral("0003"), 32),
                         Page::LstNachHistorie),
        pageButton(pgm(5), QStringLiteral("Ernährungsprotokoll"), Page::ErnProtSheet, QStringLiteral("0010"), 24, true),
        pageButton(pgm(6), QStringLiteral("An-/Abwesenheiten festlegen"), Page::AnwTabSheet, QStringLiteral("0020"), 35,
                   true),
        withViewOnlyPage(pageButton(pgm(7), QStringLiteral("Leistungsnachweis (aus Katalog des Betreuten)"),
                                    Page::LstNachBTRKatalogSheet, QStringLiteral("0030"), 32),
                         Page::LstNachHistorie),
        pageButton(pgm(8), QStringLiteral("Trinkprotokoll"), Page::TrinkTabSheet, QStringLiteral("0011"), 27, true),
        actionButton(pgm(9), QStringLiteral("Termine"), ButtonAction::AppointmentDialog, QStringLiteral("0024")),
        pageButton(pgm(10), QStringLiteral("Medikamente stellen"), Page::MedStellTABSheet, QStringLiteral("0005"), 33),
        withProtocolKind(pageButton(pgm(11), QStringLiteral("Bewegungsförderungsprotokoll"), Page::UniProtSheet,
                                    QStringLiteral("0009"), 52, true),
                         QStringLiteral("A")),
        actionButton(pgm(12), QStringLiteral("Nachrichten"), ButtonAction::MessageDialog),
        pageButton(pgm(13), QStringLiteral("Medikamentennachweis"), Page::MNachSheet, QStringLiteral("0007"), 33),
        pageButton(pgm(14), QStringLiteral("Vitalwerte"), Page::VitalMainTAB, QStringLiteral("0015"), 30, true),
        pageButton(pgm(15), QStringLiteral("Dienstprogramme"), Page::DPPage, QStringLiteral("0039"), none),
        emptyPlace(pgm(16)),
        inHandoverMode(pageButton(pgm(17), QStringLiteral("Info an Schichtübergabe"), Page::BerichtTabSheet,
                                  QStringLiteral("0034"), 67, true)),
        actionButton(pgm(18), QStringLiteral("Hilfe"), ButtonAction::Help, QStringLiteral("0000")),
        emptyPlace(pgm(19)),
        pageButton(pgm(20), QStringLiteral("weitere Erfassungsprogramme"), Page::MorePGMPage, QStringLiteral("0036"),
                   none),
        actionButton(pgm(21), QStringLiteral("..."), ButtonAction::Logout),
    };
}

QList<ProgramButton> buildMoreButtons()
{
    QList<ProgramButton> out{
        withProtocolKind(pageButton(more(1), QStringLiteral("Hygieneprotokoll"), Page::UniProtSheet,
                                    QStringLiteral("0013"), 26, true),
                         QStringLiteral("B")),
        pageButton(more(2), QStringLiteral("Miktionsprotokoll"), Page::Mikt_ErfassTAB, QStringLiteral("0037"), 29, true),
        withProtocolKind(pageButton(more(3), QStringLiteral("Stuhlgangprotokoll"), Page::UniProtSheet,
                                    QStringLiteral("0014"), 81, true),
                         QStringLiteral("C")),
        pageButton(more(4), QStringLiteral("Ein- und Ausfuhr"), Page::Bilanz_ErfassTAB, QStringLiteral("0043"), 80, true),
        pageButton(more(5), QStringLiteral("Verlauf selbstschützende Maßnahme"), Page::FixVerlaufSheet,
                   QStringLiteral("0045"), 104, true),
    };
    // Fills the list up to the 24 places that moreButtonRect can lay out. MoreBTN6 to MoreBTN15
    // get right 7, MoreBTN16 gets 41 and the rest get 81, although their action is None.
    for (int n = 6; n <= 24; ++n)
        out.append(emptyPlace(more(n), n <= 15 ? 7 : n == 16 ? 41 : 81));
    return out;
}

QList<ProgramButton> buildUtilityButtons()
{
    ProgramButton options = actionButton(dp(1), QStringLiteral("Optionen"), ButtonAction::Options, {}, 41);
    // actionButton has no parameter for a page, so it is set here; pageToOpen then yields
    // OptionsPage for this button although its action is Options and not OpenPage.
    options.page = Page::OptionsPage;
    QList<ProgramButton> out{options, actionButton(dp(2), QStringLiteral("Trovix neu starten"), ButtonAction::Restart)};
    for (int n = 3; n <= 8; ++n)
        out.append(emptyPlace(dp(n), 81));
    return out;
}

QList<ProgramButton> buildStationButtons()
{
    QList<ProgramButton> out;
    for (int n = 1; n <= 16; ++n)
        out.append(actionButton(QStringLiteral("STNChangeBTN%1").arg(n), QStringLiteral("..."),
                                ButtonAction::StationChange));
    return out;
}

QRect rowRect(int left, int width, int row, int rows, int pageHeight)
{
    // Margins and gaps come off first, then an integer division shares the rest. With pageHeight
    // 600 and 8 rows, 600 - 32 - 56 = 512 gives rows of 64, and row 1 starts at 16 + 72 = 88. The
    // remainder of the division stays free at the bottom, and a page too low for its gaps gives
    // height 0 instead of a negative one.
    const int height = std::max(0, (pageHeight - 2 * kRowMargin - (rows - 1) * kRowGap) / rows);
    return QRect(left, kRowMargin + row * (height + kRowGap), width, height);
}

} // namespace

// --- pages and buttons ---------------------------------------------------------------

const QList<PageInfo> &pageTable()
{
    // pageInfo reads this table by position, so each row has to stand at the pageIndex of its
    // page. A row inserted or moved without the matching change there would give other pages the
    // wrong name and caption. PDFTabSheet has an empty caption, so begin needs one passed in if
    // its log line is to show a title.
    static const QList<PageInfo> table{
        {Page::PGMSelectSheet, QStringLiteral("PGMSelectSheet"), QStringLiteral("Programmauswahl")},
        {Page::LstNachPlanSheet, QStringLiteral("LstNachPlanSheet"), QStringLiteral("Leistungsnachweis (lt. Planung)")},
        {Page::ErnProtSheet, QStringLiteral("ErnProtSheet"), QStringLiteral("Ernährungsprotokoll")},
        {Page::LstNachKatalogSheet, QStringLiteral("LstNachKatalogSheet"),
         QStringLiteral("Leistungsnachweis (aus Katalog)")},
        {Page::LstNachBTRKatalogSheet, QStringLiteral("LstNachBTRKatalogSheet"),
         QStringLiteral("Leistungsnachweis (aus Katalog des Betreuten)")},
        {Page::BTRInfoPage, QStringLiteral("BTRInfoPage"), QStringLiteral("Informationen zum Betreuten")},
        {Page::OptionsPage, QStringLiteral("OptionsPage"), QStringLiteral("Optionen")},
        {Page::AnwTabSheet, QStringLiteral("AnwTabSheet"), QStringLiteral("An- und Abwesenheiten")},
        {Page::MedStellTABSheet, QStringLiteral("MedStellTABSheet"), QStringLiteral("Medikamente stellen")},
        {Page::GestMedSheet, QStringLiteral("GestMedSheet"), QStringLiteral("gestellte Medikamente (Historie)")},
        {Page::MNachSheet, QStringLiteral("MNachSheet"), QStringLiteral("Medikamentennachweis")},
        {Page::MNachHistorie, QStringLiteral("MNachHistorie"), QStringLiteral("Medikamentennachweis (Historie)")},
        {Page::UniProtSheet, QStringLiteral("UniProtSheet"), QStringLiteral("Bewegungsf./Hygiene/Stuhlg.")},
        {Page::VitalMainTAB, QStringLiteral("VitalMainTAB"), QStringLiteral("Vitalwerte")},
        {Page::TrinkTabSheet, QStringLiteral("TrinkTabSheet"), QStringLiteral("Trinkprotokoll")},
        {Page::TrinkTabHistorie, QStringLiteral("TrinkTabHistorie"), QStringLiteral("Trinkprotokoll (Historie)")},
        {Page::PDFTabSheet, QStringLiteral("PDFTabSheet"), QString()},
        {Page::DPPage, QStringLiteral("DPPage"), QStringLiteral("Dienstprogramme")},
        {Page::BerichtTabSheet, QStringLiteral("BerichtTabSheet"), QStringLiteral("Berichte")},
        {Page::BerichtTabHistorie, QStringLiteral("BerichtTabHistorie"), QStringLiteral("Berichte (Historie)")},
        {Page::Mikt_ErfassTAB, QStringLiteral("Mikt_ErfassTAB"), QStringLiteral("Miktionsprotokoll")},
        {Page::Mikt_HistTAB, QStringLiteral("Mikt_HistTAB"), QStringLiteral("Miktionsprotokoll (Historie)")},
        {Page::MorePGMPage, QStringLiteral("MorePGMPage"), QStringLiteral("weitere Programme")},
        {Page::LstNachHistorie, QStringLiteral("LstNachHistorie"), QStringLiteral("Leistungsnachweis (Historie)")},
        {Page::Bilanz_ErfassTAB, QStringLiteral("Bilanz_ErfassTAB"), QStringLiteral("Ein- und Ausfuhr")},
        {Page::Bilanz_HistTAB, QStringLiteral("Bilanz_HistTAB"), QStringLiteral("Ein- und Ausfuhr (Historie)")},
        {Page::FixVerlaufSheet, QStringLiteral("FixVerlaufSheet"), QStringLiteral("Verlauf selbstschützende Maßnahme")},
        {Page::FixVerlaufSheetHistorie, QStringLiteral("FixVerlaufSheetHistorie"),
         QStringLiteral("Verlauf selbstschützende Maßnahme (Historie)")},
        {Page::ErnProtHistorie, QStringLiteral("ErnProtHistorie"), QStringLiteral("Ernährungsprotokoll (Historie)")},
    };
    return table;
}

const PageInfo &pageInfo(Page page) { return pageTable().at(pageIndex(page)); }

const QList<ProgramButton> &programButtons()
{
    // Built at first use and not changed afterwards, like the three tables below, so references to
    // it and pointers to its elements stay valid while the program runs.
    static const QList<ProgramButton> table = buildProgramButtons();
    return table;
}

const QList<ProgramButton> &moreButtons()
{
    static const QList<ProgramButton> table = buildMoreButtons();
    return table;
}

const QList<ProgramButton> &utilityButtons()
{
    static const QList<ProgramButton> table = buildUtilityButtons();
    return table;
}

const QList<ProgramButton> &stationButtons()
{
    static const QList<ProgramButton> table = buildStationButtons();
    return table;
}

const ProgramButton *findButton(const QString &name)
{
    // Searches by exact, case-sensitive name and gives null when no table has it. The result
    // points into the static tables, so the caller neither owns nor frees it.
    for (const QList<ProgramButton> *table : {&programButtons(), &moreButtons(), &utilityButtons(), &stationButtons()})
        for (const ProgramButton &b : *table)
            if (b.name == name)
                return &b;
    return nullptr;
}

std::optional<Page> pageToOpen(const ProgramButton &button, int rightLevel)
{
    // PgmBTN1 with level 2 opens LstNachHistorie, with level 3 LstNachPlanSheet. visibleTabs uses
    // the same threshold of 3, so the two have to change together.
    if (button.viewOnlyPage && rightLevel < 3)
        return button.viewOnlyPage;
    return button.page;
}

int pageRightLevel(int buttonValue)
{
    // -1: the button needs no right. A right number kept for an empty field (always
    // above 4) means full access; the pages know the levels 0 to 4 only.
    if (buttonValue == -1)
        return 4;
    // A stored 67 becomes 4 and a 2 stays 2; a negative value other than -1 ends at 0.
    return std::clamp(buttonValue, 0, 4);
}

// --- layout ----------------------------------------------------------------------------

ButtonColumns programColumns(int pageWidth)
{
    ButtonColumns c;
    // The 136 pixels are a left margin of 32, two gaps of 32 and 40 at the right. A page 1000 wide
    // gives columns of 288 starting at 32, 352 and 672, the last one ending at 960.
    c.width = std::max(0, (pageWidth - 136) / 3);
    c.left[0] = 32;
    c.left[1] = c.width + 64;
    c.left[2] = 2 * c.width + 96;
    return c;
}

QRect programButtonRect(int number, const QSize &page)
{
    if (number < 1 || number > 21)
        return {};
    const ButtonColumns c = programColumns(page.width());
    // Numbers run across the page, three to a row: button 5 has index 4, so column 4 % 3 = 1 and
    // row 4 / 3 = 1, the middle of the second row.
    return rowRect(c.left[(number - 1) % 3], c.width, (number - 1) / 3, 7, page.height());
}

QRect moreButtonRect(int number, const QSize &page)
{
    if (number < 1 || number > 24)
        return {};
    const ButtonColumns c = programColumns(page.width());
    // Here the numbers run down the columns, eight in each, unlike programButtonRect: button 10
    // has index 9, so column 9 / 8 = 1 and row 9 % 8 = 1.
    return rowRect(c.left[(number - 1) / 8], c.width, (number - 1) % 8, 8, page.height());
}

QRect utilityButtonRect(int number, const QSize &page)
{
    if (number < 1 || number > 8)
        return {};
    const ButtonColumns c = programColumns(page.width());
    // All eight buttons share the third column, so the other two stay free on this page.
    return rowRect(c.left[2], c.width, number - 1, 8, page.height());
}

QRect stationButtonRect(int number, const QSize &page)
{
    if (number < 1 || number > 16)
        return {};
    const int width = std::max(0, (page.width() - 150) / 3);
    // Only two columns are filled, although the width is a third of the page: 1 to 8 in the left
    // one, 9 to 16 in the next. Button 9 is back at row 0, since (9 - 1) % 8 = 0.
    const int left = number <= 8 ? 32 : width + 64;
    return rowRect(left, width, (number - 1) % 8, 8, page.height());
}

// --- help --------------------------------------------------------------------------------

QString pageNotAvailableText(const QString &pageName)
{
    return QStringLiteral("Die Seite \u201E") + pageName + QStringLiteral("\u201C ist noch nicht verf\u00FCgbar.");
}

HelpTopic basicsHelp() { return {QStringLiteral("Grundlagen"), QStringLiteral("0000")}; }

QString helpNotDefinedText()
{
    return QStringLiteral("Hilfethema nicht definiert. Hilfe kann nicht angezeigt werden.");
}

QString helpNotFoundText(const HelpTopic &help)
{
    return QStringLiteral("Hilfethema (") + help.title + QStringLiteral(") Index #") + help.topic
        + QStringLiteral(" nicht gefunden! Hilfe kann nicht angezeigt werden.");
}

QString helpFolder(const QString &programFolder)
{
    // The empty result is what helpFilePath takes as "no help folder", so an unset program folder
    // never becomes a path that starts at "Hilfe".
    if (programFolder.isEmpty())
        return {};
    const QString hilfe = data::DatabaseSession::childPath(programFolder, QStringLiteral("Hilfe"));
    return data::DatabaseSession::childPath(hilfe, QStringLiteral("Trovix"));
}

QString helpFilePath(const QString &programFolder, const QString &topic)
{
    // Topics come from the page table, but the file name is built from it: anything
    // but four digits must not reach the file system.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(topic).hasMatch())
        return {};
    const QString folder = helpFolder(programFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    // The folder and file checks end in the same empty string as a malformed topic, so a caller
    // cannot tell them apart; findHelpOrTell answers all of them with helpNotFoundText.
    const QString path = data::paradox::PxFile::findFile(folder, topic + QStringLiteral(".htm"));
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString findHelpOrTell(const QString &programFolder, const HelpTopic &help, Messages &messages)
{
    // An unset topic gets its own text, because helpNotFoundText builds its sentence from the
    // title and the index. Whenever this function returns an empty path the message has already
    // been shown, so the caller only has to stop.
    if (!help.isSet()) {
        messages.info(helpNotDefinedText(), kHelpMessageMs);
        return {};
    }
    const QString path = helpFilePath(programFolder, help.topic);
    if (path.isEmpty())
        messages.info(helpNotFoundText(help), kHelpMessageMs);
    return path;
}

// --- page protocol ---------------------------------------------------------------------

void PageProtocol::setHandlers(Page page, Handlers handlers)
{
    // A second call for the same page replaces its entry as a whole; handlers left empty in the
    // new set are gone, not merged with the old ones.
    for (auto &entry : m_handlers) {
        if (entry.first == page) {
            entry.second = std::move(handlers);
            return;
        }
    }
    m_handlers.append({page, std::move(handlers)});
}

void PageProtocol::addTabPair(TabPair pair)
{
    // A pair entered twice would be counted twice by sharedHistory, which would then take a
    // history with a single recording page for a shared one and stop showing its recording tab.
    for (const TabPair &known : m_tabPairs)
        if (known.recording == pair.recording && known.history == pair.history)
            return;
    m_tabPairs.append(pair);
}

bool PageProtocol::sharedHistory(Page page) const
{
    // A history counts as shared once two different recording pages name it. If LstNachPlanSheet
    // and LstNachKatalogSheet were both paired with LstNachHistorie, the count would be 2 and the
    // history could not be led back to one of them.
    return std::count_if(m_tabPairs.begin(), m_tabPairs.end(), [page](const TabPair &p) { return p.history == page; })
           > 1;
}

std::optional<TabPair> PageProtocol::tabPairOf(Page page) const
{
    for (const TabPair &pair : m_tabPairs)
        if (pair.recording == page || (pair.history == page && !sharedHistory(page)))
            return pair;
    return std::nullopt;
}

QList<Page> PageProtocol::visibleTabs(Page page, int rightLevel) const
{
    // A shared history stands alone, since no single recording page belongs to it. A page without
    // a pair gives an empty list, which means no tabs at all rather than one.
    if (sharedHistory(page))
        return {page};
    const std::optional<TabPair> pair = tabPairOf(page);
    if (!pair)
        return {};
    if (rightLevel < 3)
        return {pair->history};
    // The order matters: backToRecordingTab takes the first entry as the recording page and the
    // last as the history.
    return {pair->recording, pair->history};
}

bool PageProtocol::InfoBTNClick(Page activePage, bool idleScreen, bool enabled) const
{
    if (idleScreen || !enabled)
        return false;
    const Handlers *h = handlersOf(activePage);
    if (!h || !h->info)
        return false;
    // The copy keeps the function alive if the handler registers new handlers for its own page;
    // without it the function object would be replaced while it is still running.
    const auto info = h->info;
    info();
    return true;
}

bool PageProtocol::SetCurrentDBFilter(Page activePage, int intnr) const
{
    const Handlers *h = handlersOf(activePage);
    if (!h || !h->residentFilter)
        return false;
    // Copied for the same reason as in InfoBTNClick. The result only says that a filter handler
    // was called, not whether it found anything for this number.
    const auto filter = h->residentFilter;
    filter(intnr);
    return true;
}

void PageProtocol::begin(Page page, int rightLevel, const HelpTopic &help, const QString &caption)
{
    // Prepared for this page, the level may since have been lowered for the resident
    // chosen first; the tabs still follow the button's level.
    if (!m_prepared || m_preparedPage != page)
        m_rightLevel = rightLevel;
    // One start uses up the preparation, even if it was made for another page, so a later begin
    // takes the level it is given.
    m_prepared = false;
    m_open = true;
    m_page = page;
    m_caption = caption.isEmpty() ? pageInfo(page).caption : caption;
    m_tabs = visibleTabs(page, rightLevel);
    // With level 2 on a recording page that has a pair, the only tab is the history, so that
    // becomes active while m_page remains the recording page. The handlers used by finish and
    // cancel are looked up by m_page and thus do not depend on the tab.
    m_activeTab = m_tabs.contains(page) ? page : (m_tabs.isEmpty() ? page : m_tabs.first());
    m_help = help;
    // helpNotFoundText prints the title, so a topic passed without one takes the caption of the
    // page.
    if (m_help.title.isEmpty())
        m_help.title = m_caption;
    write(QStringLiteral("PGM_Start: ") + m_caption);
}

void PageProtocol::prepare(Page page, int rightLevel)
{
    // Keeps the level until begin is called for the same page; nothing is opened or logged yet,
    // and the tabs of a page already open stay as they are.
    m_prepared = true;
    m_preparedPage = page;
    m_rightLevel = rightLevel;
}

bool PageProtocol::finish()
{
    if (!m_open)
        return false;
    // Copies, since an owner may set new handlers while it saves or discards.
    if (const Handlers *h = handlersOfOpenPage(); h && h->save) {
        const auto save = h->save;
        // A refused save leaves everything as it was: the page stays open, the locks stay held and
        // no end is logged. The caller sees the same false as when no page was open.
        if (!save())
            return false;
    }
    // Cleared only after saving, because the handlers are found through m_open and the locks must
    // still protect the records while they are written.
    m_open = false;
    releaseLocks();
    write(QStringLiteral("PGM_End(OK): ") + m_caption);
    return true;
}

bool PageProtocol::cancel()
{
    if (!m_open)
        return false;
    // discardOrKeep goes before discard when both are set, and only it can refuse: its false keeps
    // the page open and locked. A plain discard has no result, so the page closes after it.
    if (const Handlers *h = handlersOfOpenPage(); h && h->discardOrKeep) {
        const auto discard = h->discardOrKeep;
        if (!discard())
            return false;
    } else if (h && h->discard) {
        const auto discard = h->discard;
        discard();
    }
    m_open = false;
    releaseLocks();
    write(QStringLiteral("PGM_End(Cancel): ") + m_caption);
    return true;
}

void PageProtocol::reset()
{
    // Logout: the work is given up whatever the owner would keep.
    if (const Handlers *h = handlersOfOpenPage(); h && h->discardOrKeep) {
        // Same choice of handler as in cancel, but the result is ignored. On a closed page
        // handlersOfOpenPage gives null, so no handler runs and only the fields are cleared.
        const auto discard = h->discardOrKeep;
        discard();
    } else if (h && h->discard) {
        const auto discard = h->discard;
        discard();
    }
    // Tested before m_open is cleared, so that the locks are released only if a page was still
    // open after the handler ran. Registered handlers and tab pairs outlast the reset, and no
    // PGM_End line is written.
    if (m_open)
        releaseLocks();
    m_open = false;
    m_prepared = false;
    m_page = Page::PGMSelectSheet;
    m_rightLevel = 0;
    m_caption.clear();
    m_tabs.clear();
    m_activeTab = Page::PGMSelectSheet;
    m_help = {};
}

bool PageProtocol::setActiveTab(Page page)
{
    // A page without a tab pair has an empty m_tabs, so this refuses even the open page itself.
    if (!m_open || !m_tabs.contains(page))
        return false;
    m_activeTab = page;
    return true;
}

bool PageProtocol::backToRecordingTab()
{
    // Acts only when both tabs exist and the history is in front. Below level 3 the history is the
    // sole tab, so there is nothing to go back to and the caller gets false.
    if (!m_open || m_tabs.size() < 2 || m_activeTab != m_tabs.last())
        return false;
    m_activeTab = m_tabs.first();
    return true;
}

void PageProtocol::releaseLocks() const
{
    // Releases every lock held through m_locks, not just those of one table; without a lock object
    // the protocol works on and this does nothing.
    if (m_locks)
        m_locks->releaseAll();
}

const PageProtocol::Handlers *PageProtocol::handlersOf(Page page) const
{
    // The pointer leads into m_handlers and holds only until the next setHandlers, which may
    // overwrite the entry or move the list. Callers copy the function they need before calling it.
    for (const auto &entry : m_handlers)
        if (entry.first == page)
            return &entry.second;
    return nullptr;
}

const PageProtocol::Handlers *PageProtocol::handlersOfOpenPage() const
{
    return m_open ? handlersOf(m_page) : nullptr;
}

void PageProtocol::write(const QString &text) const
{
    if (m_write)
        m_write(text);
}

// --- pending changes and navigation -------------------------------------------------------

QString saveChangesQuestion() { return QStringLiteral("Änderungen speichern?          "); }

PendingChanges resolvePendingChanges(Messages &messages, const QList<data::Dataset *> &tables, QString *error,
                                     const std::function<void(data::Dataset &)> &close,
                                     const std::function<bool(data::Dataset &)> &post)
{
    auto editing = [](const data::Dataset *t) {
        return t && (t->state() == data::Dataset::State::Edit || t->state() == data::Dataset::State::Insert);
    };
    PendingChanges outcome = PendingChanges::None;
    // One question covers all tables in Edit or Insert state. If there are none, nothing is asked
    // and the outcome stays None. Null entries count as not being edited.
    if (std::any_of(tables.begin(), tables.end(), editing)) {
        const bool save = messages.question(saveChangesQuestion(), ResultYes, kSaveQuestionMs) == ResultYes;
        outcome = save ? PendingChanges::Saved : PendingChanges::Discarded;
        for (data::Dataset *t : tables) {
            if (!editing(t))
                continue;
            if (!save) {
                t->cancel();
            } else if (!(post ? post(*t) : t->post())) {
                // Only the first failure sets the error text, because the outcome is still Saved
                // at that moment. The loop goes on, so later tables get their chance to be saved,
                // but the outcome stays SaveFailed even if they succeed.
                if (error && outcome != PendingChanges::SaveFailed)
                    *error = t->lastError();
                outcome = PendingChanges::SaveFailed;
            }
        }
    }
    // Closing a table that is still being edited would throw away what could not be
    // saved; the caller keeps the page open instead.
    if (close && outcome != PendingChanges::SaveFailed) {
        // Reached after None and Discarded as well as Saved, so it also closes tables that had
        // nothing pending. A single failure keeps all of them open, including those already saved.
        for (data::Dataset *t : tables)
            if (t)
                close(*t);
    }
    return outcome;
}

bool navigateRecord(data::Dataset &table, const QString &command)
{
    if (!table.isOpen())
        return false;
    // The comparison ignores case, so "next" works like "NEXT". Any other text falls through to
    // the end and leaves the table where it is.
    if (command.compare(QLatin1String("FIRST"), Qt::CaseInsensitive) == 0)
        return table.first();
    if (command.compare(QLatin1String("PRIOR"), Qt::CaseInsensitive) == 0)
        return table.prior();
    if (command.compare(QLatin1String("NEXT"), Qt::CaseInsensitive) == 0)
        return table.next();
    if (command.compare(QLatin1String("LAST"), Qt::CaseInsensitive) == 0)
        return table.last();
    return false;
}

// --- restart ------------------------------------------------------------------------------

QString restartProgramName() { return QStringLiteral("TXRestart.EXE"); }

QStringList restartArguments(const TerminalContext &context)
{
    // The first three arguments are always there in this order, and an empty parameter still takes
    // its place in the list. At most one more follows: tablet mode adds its login switch and then
    // leaves the test key out even if one is set.
    QStringList arguments{QStringLiteral("/MasterKey"), context.clientParameter, context.stationParameter};
    if (context.tabletMode)
        arguments.append(context.tabletQuitButton ? QStringLiteral("/TabletLoginA") : QStringLiteral("/TabletLogin"));
    else if (!context.testKey.isEmpty())
        arguments.append(context.testKey);
    return arguments;
}

std::optional<RestartCommand> restartCommand(const TerminalContext &context)
{
    if (context.programFolder.isEmpty())
        return std::nullopt;
    const QString program = data::paradox::PxFile::findFile(context.programFolder, restartProgramName());
    // A folder that happens to bear the program's name is turned down too. Having no value means
    // that there is nothing to start, so the caller can check this before it shuts anything down.
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return std::nullopt;
    return RestartCommand{program, restartArguments(context)};
}

} // namespace trovix::shell
