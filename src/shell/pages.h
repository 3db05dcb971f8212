#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trovix::data {
class Dataset;
class WorkLocks;
}

namespace trovix::shell {

class Messages;
struct TerminalContext;

// The pages of the main window, in the order of its page area.
enum class Page : int {
    PGMSelectSheet = 0,
    LstNachPlanSheet,
    ErnProtSheet,
    LstNachKatalogSheet,
    LstNachBTRKatalogSheet,
    BTRInfoPage,
    OptionsPage,
    AnwTabSheet,
    MedStellTABSheet,
    GestMedSheet,
    MNachSheet,
    MNachHistorie,
    UniProtSheet,
    VitalMainTAB,
    TrinkTabSheet,
    TrinkTabHistorie,
    PDFTabSheet,
    DPPage,
    BerichtTabSheet,
    BerichtTabHistorie,
    Mikt_ErfassTAB,
    Mikt_HistTAB,
    MorePGMPage,
    LstNachHistorie,
    Bilanz_ErfassTAB,
    Bilanz_HistTAB,
    FixVerlaufSheet,
    FixVerlaufSheetHistorie,
    ErnProtHistorie,
};

constexpr int kPageCount = 29;

struct PageInfo {
    Page page;
    QString objectName;
    QString caption;          // the title label while the page is active; empty for the PDF view,
                              // which takes the caption of the document it shows
};

const QList<PageInfo> &pageTable();
const PageInfo &pageInfo(Page page);
inline int pageIndex(Page page) { return static_cast<int>(page); }

// What a program button does when it is touched.
enum class ButtonAction {
    None,               // an empty place: never enabled
    OpenPage,
    AppointmentDialog,
    MessageDialog,
    Help,               // the help topic "Grundlagen"
    Logout,             // "Abmelden" in tablet mode
    Options,
    Restart,
    StationChange,
};

struct ProgramButton {
    QString name;
    QString caption;
    ButtonAction action = ButtonAction::None;
    std::optional<Page> page;              // the page it opens
    std::optional<Page> viewOnlyPage;      // opened instead below right level 3
    QString helpTopic;                     // four digits, empty when the button sets none
    int right = -1;                        // number of the program right; -1 needs none
    bool residentFirst = false;            // the resident is chosen before the page opens
    QString protocolKind;                  // "A", "B" or "C" for the universal protocol page
    bool handover = false;                 // the report page in shift-handover mode
};

// PgmBTN1..21, MoreBTN1..24, DPBtn1..8 and STNChangeBTN1..16, in number order.
const QList<ProgramButton> &programButtons();
const QList<ProgramButton> &moreButtons();
const QList<ProgramButton> &utilityButtons();
const QList<ProgramButton> &stationButtons();
// Any of the four tables; nullptr for an unknown name.
const ProgramButton *findButton(const QString &name);

// The page a button opens at a right level: the view-only page below level 3.
std::optional<Page> pageToOpen(const ProgramButton &button, int rightLevel);
// The right level a page receives from a button's value, 0 to 4: a button without a
// right ("-1") and a right number kept for an empty field give full access.
int pageRightLevel(int buttonValue);

// --- Layout of the button pages -------------------------------------------------

// Width W and the three lefts of the program selection's columns.
struct ButtonColumns {
    int width = 0;
    int left[3] = {0, 0, 0};
};
ButtonColumns programColumns(int pageWidth);

// Rectangles of the buttons in a page of `page` size; `number` starts at 1. Heights
// share the page height between the rows with a margin above and below.
QRect programButtonRect(int number, const QSize &page);   // PgmBTN1..21, 7 rows of 3
QRect moreButtonRect(int number, const QSize &page);      // MoreBTN1..24, 3 columns of 8
QRect utilityButtonRect(int number, const QSize &page);   // DPBtn1..8, right column
QRect stationButtonRect(int number, const QSize &page);   // STNChangeBTN1..16, 2 columns of 8

// --- Help ------------------------------------------------------------------------

struct HelpTopic {
    QString title;
    QString topic;            // four digits
    bool isSet() const { return !topic.isEmpty(); }
};

// What a touch on the button of a page or dialog not built yet tells the nurse; the
// page's arrival (installPage, setButtonAction) ends it by itself.
QString pageNotAvailableText(const QString &pageName);

HelpTopic basicsHelp();                        // "Grundlagen", "0000"
QString helpNotDefinedText();
QString helpNotFoundText(const HelpTopic &help);
QString helpFolder(const QString &programFolder);   // "Hilfe/Trovix" of the installation
// The page of a topic, every part of the path found without regard to case; empty
// when there is none or the topic is not four digits.
QString helpFilePath(const QString &programFolder, const QString &topic);

// The file to show for `help`, or the reason why there is none, already told to the
// user (information, 10000 ms).
QString findHelpOrTell(const QString &programFolder, const HelpTopic &help, Messages &messages);

// --- Recording and history tabs ----------------------------------------------------

// A documentation page and the page that shows its history; the only page tabs a user
// ever sees. Each pair is given by the installer of its recording page.
struct TabPair {
    Page recording;
    Page history;
};

// --- Page protocol ----------------------------------------------------------------

// The opening and closing lines every page writes, what the owner of the page does at
// "Fertig" and "Abbruch", what "Info" explains on it and how it follows the current
// resident, and the recording and history tabs.
class PageProtocol {
public:
    using EventWriter = std::function<void(const QString &)>;

    struct Handlers {
        std::function<bool()> save;       // "Fertig"; false keeps the page open
        std::function<void()> discard;    // "Abbruch"
        // "Abbruch" of an owner that asks whether to save: false when the answer was
        // to save and that failed (the user told, the edit kept), which keeps the page
        // open. Used instead of `discard` when set.
        std::function<bool()> discardOrKeep;
        // "Info" of the bottom bar while the page is in view (InfoBTNClick).
        std::function<void()> info;
        // The current resident changed while the page is in view: the page narrows its
        // tables to him (SetCurrentDBFilter; -1: nobody).
        std::function<void(int intnr)> residentFilter;
    };

    explicit PageProtocol(EventWriter write = {}) : m_write(std::move(write)) {}

    void setEventWriter(EventWriter write) { m_write = std::move(write); }
    void setHandlers(Page page, Handlers handlers);
    // A recording page and its history page. A history page given to several recording
    // pages (the service records') is reached as a tab only from those; opened by its
    // own button it shows alone.
    void addTabPair(TabPair pair);
    // The pair `page` belongs to, as recording or as the history of one recording page;
    // nullopt for a page without tabs.
    std::optional<TabPair> tabPairOf(Page page) const;
    // The tabs shown while `page` is open with `rightLevel`, in order: recording and
    // history, or the history alone below level 3 (view only). Empty for other pages.
    QList<Page> visibleTabs(Page page, int rightLevel) const;

    // "Info" on `activePage`: true when its page explained something. Nothing happens
    // while the idle screen is up or when the button was not enabled for a record.
    bool InfoBTNClick(Page activePage, bool idleScreen, bool enabled) const;
    // After every change of the current resident: true when `activePage` had something
    // to narrow.
    bool SetCurrentDBFilter(Page activePage, int intnr) const;
    // The work locks of this terminal: whatever it holds when a page ends belongs to
    // that page (one page is open at a time) and is given back.
    void setWorkLocks(data::WorkLocks *locks) { m_locks = locks; }

    // Makes `page` the open page and writes "PGM_Start: " + caption. An empty caption
    // takes the page's own, and so does a help topic without a title. A documentation
    // page opened below level 3 shows its history tab.
    void begin(Page page, int rightLevel, const HelpTopic &help, const QString &caption = {});
    // A program button is about to open `page` with `rightLevel`: from now on that is
    // the level, so that a resident chosen before the page begins (resident first) is
    // judged against it, and a level lowered for him to view only survives begin().
    void prepare(Page page, int rightLevel);
    // "Fertig": the owner saves; false (nothing written, locks kept) when it could not.
    // Then the page's work locks are released.
    bool finish();
    // "Abbruch": the owner discards; the page's work locks are released. False (nothing
    // written, locks kept) when the owner keeps the page open.
    bool cancel();
    // Logout or station change while a page is open: the owner discards its work, its
    // locks are released and the page is forgotten without a line, since nobody ended it.
    void reset();

    bool isOpen() const { return m_open; }
    Page page() const { return m_page; }
    // The tabs of the open page (visibleTabs) and the one shown.
    QList<Page> tabs() const { return m_tabs; }
    Page activeTab() const { return m_activeTab; }
    // A touch on one of the tabs; false for a page that is not one of them.
    bool setActiveTab(Page page);
    // From the history tab back to the recording tab, as the new-record and message
    // buttons of the documentation pages do; false when that tab is not there or
    // already shown.
    bool backToRecordingTab();
    int rightLevel() const { return m_rightLevel; }
    // An absent resident opened read-only lowers the open page to view only for a while.
    void setRightLevel(int level) { m_rightLevel = level; }
    QString caption() const { return m_caption; }

    HelpTopic help() const { return m_help; }
    void setHelp(const HelpTopic &help) { m_help = help; }

private:
    const Handlers *handlersOf(Page page) const;
    const Handlers *handlersOfOpenPage() const;
    bool sharedHistory(Page page) const;
    void write(const QString &text) const;
    void releaseLocks() const;

    EventWriter m_write;
    QList<QPair<Page, Handlers>> m_handlers;
    QList<TabPair> m_tabPairs;
    data::WorkLocks *m_locks = nullptr;
    bool m_open = false;
    Page m_page = Page::PGMSelectSheet;
    QList<Page> m_tabs;
    Page m_activeTab = Page::PGMSelectSheet;
    int m_rightLevel = 0;
    bool m_prepared = false;
    Page m_preparedPage = Page::PGMSelectSheet;
    QString m_caption;
    HelpTopic m_help;
};

// --- Pending changes and record navigation ----------------------------------------

enum class PendingChanges { None, Saved, Discarded, SaveFailed };

QString saveChangesQuestion();   // "Änderungen speichern?" and ten blanks

// Asks once whether the edits of the tables being edited are kept (unanswered: yes),
// then posts or cancels each of them. A table that cannot be posted stays in edit and
// the result is SaveFailed with the table's error in `error`: nothing typed is lost.
// `close`, when given, is called for every table afterwards. `post`, when given, saves a
// table instead of its own post(): an owner that checks a record before it is written
// (and tells the user itself why it is not) passes its own.
PendingChanges resolvePendingChanges(Messages &messages, const QList<data::Dataset *> &tables,
                                     QString *error = nullptr,
                                     const std::function<void(data::Dataset &)> &close = {},
                                     const std::function<bool(data::Dataset &)> &post = {});

// "FIRST", "PRIOR", "NEXT" or "LAST" in any case; false when the command is none of
// them or the table cannot move.
bool navigateRecord(data::Dataset &table, const QString &command);

// --- Restart -----------------------------------------------------------------------

struct RestartCommand {
    QString program;
    QStringList arguments;
};

QString restartProgramName();    // "TXRestart.EXE"
// The start parameters the terminal is to be started with again.
QStringList restartArguments(const TerminalContext &context);
// Empty when the restart program is not installed.
std::optional<RestartCommand> restartCommand(const TerminalContext &context);

} // namespace trovix::shell
