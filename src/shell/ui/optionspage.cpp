/*
 * Builds the touch form for the terminal's options and keeps it in step with one shared
 * TerminalSettings object. Option controls are registered in m_controls under their setting key. A
 * user's action writes straight into the settings, mostly through the member pointer that findKey
 * supplies, and fillControls and applyEnables carry values and enabled states back to the widgets.
 * Since edits land in the settings before anything is saved, finish writes the file and reads it
 * back, while cancel undoes the edits by reading the file again. The pages must be built before
 * fillControls or applyEnables runs, because both dereference controls made there.
 */
#include "shell/ui/optionspage.h"

#include "shell/ui/keyboard.h"

#include "shell/settings/clientsettings.h"
#include "shell/settings/clientterms.h"
#include "shell/ui/touchcontrols.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace trovix::shell {

namespace {

using S = TerminalSettings;

// These controls share the one portFields flag in applyEnables. ComProt stays out of the list
// because it has its own flags for being enabled and being visible.
const QStringList kPortKeys{QStringLiteral("ComPort"), QStringLiteral("ComBaud"), QStringLiteral("ComDaBit"),
                            QStringLiteral("ComPari"), QStringLiteral("ComStBit"), QStringLiteral("ComPoll")};

// "ComPort" becomes "Opt_ComPort". indexChoice appends the entry's number as well, so the first
// radio button of T_23 is "Opt_T_23_0".
QString objectNameFor(const QString &key)
{
    return QStringLiteral("Opt_") + key;
}

// An unknown key gives an empty caption instead of a null dereference, so a mistyped key shows up
// as a control without text.
QString captionOf(const QString &key)
{
    const TerminalSettingKey *k = TerminalSettings::findKey(key);
    return k ? k->caption : QString();
}

// Stacks parentless widgets from top to bottom. Adding them to the layout makes them children of
// the returned box, which deletes them with itself.
QWidget *column(const QList<QWidget *> &widgets)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    // The stretch takes up spare height, so a short column stays at the top instead of spreading
    // its widgets apart.
    layout->addStretch(1);
    return box;
}

// A sub-page scrolls when its options need more height than an 800 x 600 screen
// leaves: the options keep their finger size and their whole captions.
QWidget *scrollable(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setObjectName(page->objectName().isEmpty() ? QString() : page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // Nothing wider than the viewport could be reached without a horizontal bar, which is why
    // twoColumns and textChoice hold their widths down.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setFixedWidth(40);
    // The page follows the viewport's width and grows to its full height if that is larger.
    // Without this it would keep its own size and leave the area partly unused.
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

// Both halves become children of the returned page, so the caller hands over their ownership.
QWidget *twoColumns(QWidget *left, QWidget *right)
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    // Half the width each, whatever the captions would like: they wrap instead.
    for (QWidget *half : {left, right}) {
        QSizePolicy policy = half->sizePolicy();
        // With the Ignored policy neither the preferred nor the minimum width hint of a half
        // counts, so the equal stretch factors alone divide the space. One long caption cannot
        // push the other column aside.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        half->setSizePolicy(policy);
        layout->addWidget(half, 1);
    }
    return page;
}

// Sets a combo to a text; a value the list does not offer (edited by hand) is added, so
// that saving does not lose it; a blank shows as nothing chosen.
void showText(QComboBox *combo, const QString &text)
{
    if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int index = combo->findText(text);
    // If 75 is stored and the list offers no "75", the entry is appended and selected. It stays in
    // the list, so the next call finds it and does not add it twice.
    if (index < 0) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

// Checks the button whose id equals the stored number. A number without a button, such as -1,
// leaves the whole group unchecked instead of showing a wrong choice.
void showIndex(QButtonGroup *group, int index)
{
    if (QAbstractButton *button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // Nothing chosen: an exclusive group cannot uncheck its last button by itself.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    // Exclusivity must come back, or later touches could leave several buttons checked at once.
    group->setExclusive(true);
}

} // namespace

// The page keeps the settings pointer and uses it for as long as it lives, so the object must
// outlive the page. The environment and the hooks are moved into the page.
OptionsPage::OptionsPage(TerminalSettings *settings, OptionsPageEnvironment environment, OptionsPageHooks hooks,
                         QWidget *parent)
    : QWidget(parent), m_settings(settings), m_environment(std::move(environment)), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("OptionsPage"));
    build();
    // This needs the finished m_controls, and applyEnables also asks for the current page, so
    // neither call may move ahead of build.
    fillControls();
    applyEnables();
    showPage(0);
}

// ---------------------------------------------------------------------------------
// Building

void OptionsPage::build()
{
    auto *layout = new QVBoxLayout(this);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("OptionsCaption"));
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    captionFont.setPointSize(captionFont.pointSize() + 4);
    m_caption->setFont(captionFont);
    layout->addWidget(m_caption);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("OptionsPages"));
    // The order of these calls gives the pages their indexes, and showPage looks up the caption by
    // the same index. The nurse-call page must stay last, because its button jumps to PageCount -
    // 1.
    m_pages->addWidget(scrollable(buildSystemPage()));
    m_pages->addWidget(scrollable(buildLayoutPage()));
    m_pages->addWidget(scrollable(buildInformationPage()));
    m_pages->addWidget(scrollable(buildAppointmentsPage()));
    m_pages->addWidget(scrollable(buildRemindersPage()));
    m_pages->addWidget(scrollable(buildSlideShowPage()));
    m_pages->addWidget(scrollable(buildNurseCallPage()));
    layout->addWidget(m_pages, 1);

    auto *bar = new QHBoxLayout;
    m_back = new ui::ArrowButton(Qt::LeftArrow, this);
    m_back->setObjectName(QStringLiteral("OptBackBTN"));
    m_back->setMinimumSize(60, 60);
    m_next = new ui::ArrowButton(Qt::RightArrow, this);
    m_next->setObjectName(QStringLiteral("OptNextBTN"));
    m_next->setMinimumSize(60, 60);
    // The arrows stop before the nurse-call page; this is its way in.
    m_nurseCallButton = new QPushButton(QStringLiteral("Schwesternrufanlage ..."), this);
    m_nurseCallButton->setObjectName(QStringLiteral("OptLRSysBTN"));
    m_nurseCallButton->setMinimumHeight(60);
    auto *done = new QPushButton(QStringLiteral("Fertig"), this);
    done->setObjectName(QStringLiteral("OptFertigBTN"));
    done->setMinimumSize(120, 60);
    auto *cancelButton = new QPushButton(QStringLiteral("Abbruch"), this);
    cancelButton->setObjectName(QStringLiteral("OptAbbruchBTN"));
    cancelButton->setMinimumSize(120, 60);
    bar->addWidget(m_back);
    bar->addWidget(m_next);
    bar->addWidget(m_nurseCallButton);
    bar->addStretch(1);
    bar->addWidget(done);
    bar->addWidget(cancelButton);
    layout->addLayout(bar);

    // The target is worked out from the page shown at the moment of the click. showPage ignores a
    // target outside the range.
    connect(m_back, &QToolButton::clicked, this, [this] { showPage(OptionsRules::back(currentPage())); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(OptionsRules::next(currentPage())); });
    connect(m_nurseCallButton, &QPushButton::clicked, this, [this] { showPage(OptionsRules::PageCount - 1); });
    connect(done, &QPushButton::clicked, this, [this] { finish(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

// Makes a check box and registers it under its key, which is how fillControls and applyEnables
// find it later. The caption comes from the key table.
QCheckBox *OptionsPage::checkBox(const QString &key)
{
    auto *box = new ui::TouchCheckBox(captionOf(key));
    box->setObjectName(objectNameFor(key));
    m_controls.insert(key, box);
    // clicked comes from the user and not from setChecked, so fillControls can set the box without
    // ending up in checkBoxClicked again. The key is captured by value because the lambda outlives
    // this call.
    connect(box, &QCheckBox::clicked, this, [this, key](bool on) { checkBoxClicked(key, on); });
    return box;
}

// Makes a drop-down whose entries are texts. What a choice stores depends on the type of the
// setting's member: a number parsed from the text, or the text itself, with ColorSchema as the
// exception.
QComboBox *OptionsPage::textChoice(const QString &key, const QStringList &items)
{
    auto *combo = new QComboBox;
    combo->setObjectName(objectNameFor(key));
    combo->addItems(items);
    ui::makeTouchComboBox(combo);
    // Long scheme names must not widen the page beyond an 800-pixel screen.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    m_controls.insert(key, combo);
    // activated reports a choice by the user. Setting the index from code, as showText does, does
    // not emit it, so filling the control writes nothing back.
    connect(combo, &QComboBox::activated, this, [this, key, combo](int) {
        const TerminalSettingKey *k = TerminalSettings::findKey(key);
        if (!k)
            return;
        // The named keys come before the type test. ColorSchema stores the position of the entry,
        // since its texts are names and toInt would turn them into 0.
        if (key == QStringLiteral("ComPoll"))
            m_settings->comPoll = combo->currentText().toInt();
        else if (key == QStringLiteral("ColorSchema"))
            m_settings->colorSchema = combo->currentIndex();
        else if (std::holds_alternative<int S::*>(k->member))
            m_settings->*std::get<int S::*>(k->member) = combo->currentText().toInt();
        else if (std::holds_alternative<QString S::*>(k->member))
            m_settings->*std::get<QString S::*>(k->member) = combo->currentText();
        // A new choice can change which other controls are usable, so the enabled states are
        // worked out again.
        applyEnables();
    });
    return combo;
}

// Makes a titled group of radio buttons for a setting that stores the number of the chosen entry,
// counted from 0. The order of items is therefore part of the file's meaning: reordering them
// would change what stored numbers select.
QGroupBox *OptionsPage::indexChoice(const QString &key, const QStringList &items, int columns)
{
    auto *box = new QGroupBox(captionOf(key));
    box->setObjectName(objectNameFor(key));
    auto *grid = new QGridLayout(box);
    auto *group = new QButtonGroup(box);
    // Rounds up, so the last column may be short. Five items in two columns give (5 + 2 - 1) / 2 =
    // 3 rows, and columns must not be 0.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new ui::TouchRadioButton(items.at(i), box);
        radio->setObjectName(objectNameFor(key) + QStringLiteral("_%1").arg(i));
        // The id is the value to be stored, and showIndex uses it to find the button again.
        group->addButton(radio, i);
        // Fills column by column. With 3 rows, item 2 goes to row 2, column 0 and item 3 to row 0,
        // column 1.
        grid->addWidget(radio, i % rows, i / rows);
    }
    // The box is registered for enabling and the group for the value. fillControls looks in
    // m_choices first, because a group box matches none of its casts.
    m_controls.insert(key, box);
    m_choices.insert(key, group);
    connect(group, &QButtonGroup::idClicked, this, [this, key](int id) {
        const TerminalSettingKey *k = TerminalSettings::findKey(key);
        if (k && std::holds_alternative<int S::*>(k->member))
            m_settings->*std::get<int S::*>(k->member) = id;
        applyEnables();
    });
    return box;
}

QLineEdit *OptionsPage::textField(const QString &key)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectNameFor(key));
    field->setMinimumHeight(ui::kMinTouchTarget);
    // The filter sees the touch on the field and opens the on-screen keyboard from there.
    field->installEventFilter(this);
    m_controls.insert(key, field);
    // textEdited is not emitted by setText, so fillControls does not store its own text again. An
    // edit made from code has to call storeText itself, as openKeyboard does.
    connect(field, &QLineEdit::textEdited, this, [this, key](const QString &text) { storeText(key, text); });
    return field;
}

// Stores the text at once, without waiting for the field to lose the focus. A key that is unknown
// or whose member is not a QString is ignored.
void OptionsPage::storeText(const QString &key, const QString &text)
{
    const TerminalSettingKey *k = TerminalSettings::findKey(key);
    if (k && std::holds_alternative<QString S::*>(k->member))
        m_settings->*std::get<QString S::*>(k->member) = text;
}

QLabel *OptionsPage::fieldLabel(const QString &text, QWidget *field)
{
    auto *label = new QLabel(text);
    label->setBuddy(field);
    // Remembered so that applyEnables can grey the label together with its field.
    m_labels.insert(field, label);
    return label;
}

// The interface choice fills the left column, with display and logout options on the right. The
// two radio buttons are wired by hand, because choosing one goes through OptionsRules instead of
// setting a single member.
QWidget *OptionsPage::buildSystemPage()
{
    m_interfaceGroup = new QGroupBox;
    m_interfaceGroup->setObjectName(QStringLiteral("OptInterfaceGroup"));
    auto *grid = new QGridLayout(m_interfaceGroup);

    auto *usb = new ui::TouchRadioButton(captionOf(QStringLiteral("UseUSB")));
    usb->setObjectName(objectNameFor(QStringLiteral("UseUSB")));
    auto *com = new ui::TouchRadioButton(captionOf(QStringLiteral("UseCom")));
    com->setObjectName(objectNameFor(QStringLiteral("UseCom")));
    auto *ports = new QButtonGroup(m_interfaceGroup);
    ports->addButton(usb);
    ports->addButton(com);
    m_controls.insert(QStringLiteral("UseUSB"), usb);
    m_controls.insert(QStringLiteral("UseCom"), com);
    connect(usb, &QRadioButton::clicked, this, [this] {
        // The rule receives the whole settings object and may change more than one value, so the
        // controls are refilled before the enabled states are set.
        OptionsRules::chooseUsb(*m_settings);
        fillControls();
        applyEnables();
    });
    connect(com, &QRadioButton::clicked, this, [this] {
        OptionsRules::chooseCom(*m_settings);
        fillControls();
        applyEnables();
    });
    grid->addWidget(usb, 0, 0, 1, 2);
    grid->addWidget(com, 1, 0, 1, 2);

    const QList<QPair<QString, QStringList>> fields{
        {QStringLiteral("ComPort"), OptionsRules::portItems()},
        {QStringLiteral("ComBaud"), OptionsRules::baudItems()},
        {QStringLiteral("ComDaBit"), OptionsRules::dataBitItems()},
        {QStringLiteral("ComPari"), OptionsRules::parityItems()},
        {QStringLiteral("ComStBit"), OptionsRules::stopBitItems()},
        {QStringLiteral("ComPoll"), OptionsRules::pollItems()}};
    // Runs parallel to fields: label i belongs to field i, so an entry added to one list needs its
    // partner at the same place in the other.
    const QStringList labels{QStringLiteral("COM-Port"), QStringLiteral("Baudrate"), QStringLiteral("Datenbits"),
                             QStringLiteral("Parität"), QStringLiteral("Stoppbits"),
                             QStringLiteral("Abfrageintervall (ms)")};
    for (int i = 0; i < fields.size(); ++i) {
        QComboBox *combo = textChoice(fields.at(i).first, fields.at(i).second);
        grid->addWidget(fieldLabel(labels.at(i), combo), 2 + i, 0);
        grid->addWidget(combo, 2 + i, 1);
    }
    // The radio buttons take rows 0 and 1 and the six fields rows 2 to 7, so this box follows in
    // row 8. One more field would need this number raised.
    grid->addWidget(checkBox(QStringLiteral("ComProt")), 8, 0, 1, 2);

    QComboBox *autoLogout = textChoice(QStringLiteral("AutoLogoutMin"), OptionsRules::autoLogoutItems());
    QLabel *autoLogoutLabel = fieldLabel(captionOf(QStringLiteral("AutoLogoutMin")), autoLogout);
    // Lets the caption break within its half of the page, which twoColumns keeps narrow.
    autoLogoutLabel->setWordWrap(true);

    return twoColumns(column({m_interfaceGroup}),
                      column({checkBox(QStringLiteral("Show_Nach")), checkBox(QStringLiteral("Show_NachPerm")),
                              checkBox(QStringLiteral("Show_Term")), checkBox(QStringLiteral("UseStationChange")),
                              checkBox(QStringLiteral("UseRestartBTN")), autoLogoutLabel, autoLogout}));
}

QWidget *OptionsPage::buildLayoutPage()
{
    QComboBox *scheme = textChoice(QStringLiteral("ColorSchema"), TerminalSettings::colorSchemeNames());
    auto *schemeRow = new QWidget;
    auto *schemeLayout = new QHBoxLayout(schemeRow);
    // The left margin of 20 sets the scheme row in beneath the UseFullColor box above it.
    schemeLayout->setContentsMargins(20, 0, 0, 0);
    schemeLayout->addWidget(fieldLabel(QStringLiteral("Farbschema"), scheme));
    schemeLayout->addWidget(scheme, 1);

    return twoColumns(
        column({checkBox(QStringLiteral("UseContinueQuestion")), checkBox(QStringLiteral("UseStrongMedCheck")),
                checkBox(QStringLiteral("UseLstTimeSorting")), checkBox(QStringLiteral("UseAutoTimeEntry")),
                checkBox(QStringLiteral("UseModernBTRSelInterface")), checkBox(QStringLiteral("ShowBTRImg")),
                checkBox(QStringLiteral("AutoCloseBTRSizePanel"))}),
        column({checkBox(QStringLiteral("UseFullColor")), schemeRow,
                checkBox(QStringLiteral("UseExternalKeyboard")), checkBox(QStringLiteral("UseOldKeyboard")),
                checkBox(QStringLiteral("UseAnimatedKeyboard")), checkBox(QStringLiteral("UseTransKeyboard"))}));
}

QWidget *OptionsPage::buildInformationPage()
{
    QList<QWidget *> master{checkBox(QStringLiteral("IS_Main"))};
    // The numbered keys start at 2 in this column but at 1 in the other, so the two loops cannot
    // share their bounds.
    for (int i = 2; i <= 6; ++i)
        master.append(checkBox(QStringLiteral("IS_%1").arg(i)));
    QList<QWidget *> care{checkBox(QStringLiteral("IP_Main"))};
    for (int i = 1; i <= 6; ++i)
        care.append(checkBox(QStringLiteral("IP_%1").arg(i)));
    return twoColumns(column(master), column(care));
}

QWidget *OptionsPage::buildAppointmentsPage()
{
    // Kept as a member because applyClientTerms replaces this title with the client's own wording.
    m_extraDatesGroup = new QGroupBox(QStringLiteral("Zusatzinformationen Betreute ..."));
    m_extraDatesGroup->setObjectName(QStringLiteral("OptExtraDatesGroup"));
    auto *dates = new QVBoxLayout(m_extraDatesGroup);
    for (int i = 4; i <= 8; ++i)
        dates->addWidget(checkBox(QStringLiteral("T_%1").arg(i)));

    // T_4 to T_8 are missing from this list because they sit inside the group at its end.
    QList<QWidget *> left{checkBox(QStringLiteral("T_1")), checkBox(QStringLiteral("T_1_1")),
                          checkBox(QStringLiteral("T_2")), checkBox(QStringLiteral("T_3")),
                          checkBox(QStringLiteral("T_3_1")), checkBox(QStringLiteral("T_9")),
                          checkBox(QStringLiteral("T_9_1")), m_extraDatesGroup};
    QList<QWidget *> right;
    for (int i = 17; i <= 22; ++i)
        right.append(checkBox(QStringLiteral("T_%1").arg(i)));
    // Saves the position of the chosen entry, not the period its caption names.
    right.append(indexChoice(QStringLiteral("T_23"), OptionsRules::lookAheadItems(), 3));
    right.append(checkBox(QStringLiteral("T_24")));
    right.append(indexChoice(QStringLiteral("T_24_1"), OptionsRules::lookBackItems(), 4));
    return twoColumns(column(left), column(right));
}

// The screen order is the order of appending, not of the key numbers: T_25 follows T_16, and T_30
// comes after T_42 with its choice beneath it.
QWidget *OptionsPage::buildRemindersPage()
{
    QList<QWidget *> left;
    for (int i = 10; i <= 16; ++i)
        left.append(checkBox(QStringLiteral("T_%1").arg(i)));
    left.append(checkBox(QStringLiteral("T_25")));
    for (int i = 31; i <= 33; ++i)
        left.append(checkBox(QStringLiteral("T_%1").arg(i)));
    left.append(checkBox(QStringLiteral("T_34")));
    left.append(indexChoice(QStringLiteral("T_34_1"), OptionsRules::stoolItems(), 3));
    QList<QWidget *> right;
    for (int i = 35; i <= 42; ++i)
        right.append(checkBox(QStringLiteral("T_%1").arg(i)));
    right.append(checkBox(QStringLiteral("T_30")));
    right.append(indexChoice(QStringLiteral("T_30_1"), OptionsRules::absenceItems(), 4));
    return twoColumns(column(left), column(right));
}

QWidget *OptionsPage::buildSlideShowPage()
{
    // Made ahead of the column because the label needs it as its buddy and stands above it.
    QLineEdit *folder = textField(QStringLiteral("DiaShowDir"));
    return column({checkBox(QStringLiteral("UseScreenSaverLogo")), checkBox(QStringLiteral("UseAniScreenSaver")),
                   checkBox(QStringLiteral("UseDiaShow")), checkBox(QStringLiteral("UseRandomDiaShow")),
                   fieldLabel(QStringLiteral("Verzeichnis der Bilder (*.jpg)"), folder), folder});
}

// Reached through its own button. The group for the file's location is a member, so that
// applyEnables can switch it as a whole and then its name fields one by one.
QWidget *OptionsPage::buildNurseCallPage()
{
    auto *settingsGroup = new QGroupBox(QStringLiteral("Einstellungen ..."));
    auto *settingsLayout = new QVBoxLayout(settingsGroup);
    settingsLayout->addWidget(checkBox(QStringLiteral("LRUse")));

    m_lrFolderGroup =
        new QGroupBox(QStringLiteral("Speicherort (Verzeichnis) der Lichtrufprotokolldatei (z.B. \\\\LR_Server\\LR_Dir)  ..."));
    m_lrFolderGroup->setObjectName(QStringLiteral("OptLRFolderGroup"));
    auto *grid = new QGridLayout(m_lrFolderGroup);
    QLineEdit *path = textField(QStringLiteral("LRPath"));
    grid->addWidget(fieldLabel(captionOf(QStringLiteral("LRPath")), path), 0, 0);
    grid->addWidget(path, 0, 1);
    // The entry's position is what gets stored: 0 for "fest" and 1 for "variabel".
    grid->addWidget(indexChoice(QStringLiteral("LRFileUse"), {QStringLiteral("fest"), QStringLiteral("variabel")}, 2),
                    1, 0, 1, 2);
    // Row 0 holds the path and row 1 the choice, so the three name fields land in rows 2 to 4.
    int row = 2;
    for (const QString &key : {QStringLiteral("LRFest"), QStringLiteral("LRVari1"), QStringLiteral("LRVari2")}) {
        QLineEdit *field = textField(key);
        grid->addWidget(fieldLabel(captionOf(key), field), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    return column({settingsGroup, m_lrFolderGroup});
}

// ---------------------------------------------------------------------------------
// Behaviour

void OptionsPage::checkBoxClicked(const QString &key, bool on)
{
    // These two go through OptionsRules, which gets the whole settings object, instead of the
    // plain store below. They must be tested first, or the generic branch could take them and skip
    // the rule.
    if (key == QStringLiteral("UseAniScreenSaver")) {
        OptionsRules::setAniScreenSaver(*m_settings, on);
    } else if (key == QStringLiteral("UseDiaShow")) {
        OptionsRules::setDiaShow(*m_settings, on);
    } else if (const TerminalSettingKey *k = TerminalSettings::findKey(key);
               k && std::holds_alternative<bool S::*>(k->member)) {
        m_settings->*std::get<bool S::*>(k->member) = on;
    }
    fillControls();
    applyEnables();
    // Announced at the touch, before anything is saved. If the user cancels, readSettings
    // announces the stored value again.
    if (key == QStringLiteral("UseRestartBTN"))
        Q_EMIT restartAllowedChanged(on);
}

// Copies the settings into the controls and never the other way. It runs after nearly every
// change, so it must not set off the handlers that store values.
void OptionsPage::fillControls()
{
    const TerminalSettings &s = *m_settings;
    for (const TerminalSettingKey &k : TerminalSettings::keys()) {
        QWidget *widget = m_controls.value(k.key);
        if (!widget)
            continue;
        // std::get throws if the member has another type, so an indexChoice needs an int setting
        // and a checkBox a bool one. A key in the table must match the kind of control made for
        // it.
        if (auto *group = m_choices.value(k.key)) {
            showIndex(group, s.*std::get<int S::*>(k.member));
        } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            box->setChecked(s.*std::get<bool S::*>(k.member));
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // A number outside the list shows as nothing chosen, while the stored value stays as
            // it is until the user picks a scheme.
            if (k.key == QStringLiteral("ColorSchema"))
                combo->setCurrentIndex(s.colorSchema >= 0 && s.colorSchema < combo->count() ? s.colorSchema : -1);
            else if (k.key == QStringLiteral("ComPoll"))
                showText(combo, s.comPoll > 0 ? QString::number(s.comPoll) : QString());
            else if (std::holds_alternative<int S::*>(k.member))
                showText(combo, QString::number(s.*std::get<int S::*>(k.member)));
            else
                showText(combo, s.*std::get<QString S::*>(k.member));
        } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
            // setText moves the cursor to the end and drops the selection and undo history, so an
            // unchanged field is left alone.
            if (field->text() != s.*std::get<QString S::*>(k.member))
                field->setText(s.*std::get<QString S::*>(k.member));
        }
    }
    // The two port buttons are plain radio buttons, which match no cast in the loop above, so they
    // are handled here. The pointers are used unchecked and rely on buildSystemPage having
    // registered both.
    auto *usb = static_cast<QRadioButton *>(m_controls.value(QStringLiteral("UseUSB")));
    auto *com = static_cast<QRadioButton *>(m_controls.value(QStringLiteral("UseCom")));
    QButtonGroup *ports = usb->group();
    // An exclusive group refuses to uncheck its checked button, so neither could be shown as
    // chosen. With both settings off, both buttons end up unchecked.
    ports->setExclusive(false);
    // COM is set after USB when the file is read, so it wins when both are on.
    usb->setChecked(s.useUSB && !s.useCom);
    com->setChecked(s.useCom);
    ports->setExclusive(true);
}

// Applies one set of flags, computed from the current settings and the tablet mode, to the
// controls and their labels. It changes no setting, so it can be called as often as needed.
void OptionsPage::applyEnables()
{
    const OptionsEnabled e = OptionsRules::enabled(*m_settings, m_environment.tabletMode);
    auto enable = [this](const QString &key, bool on) {
        if (QWidget *w = m_controls.value(key)) {
            w->setEnabled(on);
            if (QLabel *label = m_labels.value(w))
                label->setEnabled(on);
        }
    };

    // A disabled group disables its contents too. A field enabled below stays unusable until its
    // group is enabled, and then takes up its own state.
    m_interfaceGroup->setEnabled(e.interfaceGroup);
    m_interfaceGroup->setTitle(OptionsRules::interfaceGroupTitle(m_environment.tabletMode));
    for (const QString &key : kPortKeys)
        enable(key, e.portFields);
    enable(QStringLiteral("ComProt"), e.comProt);
    // Unlike enable, this does not check for a missing control: ComProt must have been built.
    m_controls.value(QStringLiteral("ComProt"))->setVisible(e.comProtVisible);

    enable(QStringLiteral("UseAniScreenSaver"), e.aniScreenSaver);
    enable(QStringLiteral("UseDiaShow"), e.diaShow);
    enable(QStringLiteral("DiaShowDir"), e.diaShowDir);
    enable(QStringLiteral("UseRandomDiaShow"), e.randomDiaShow);
    enable(QStringLiteral("ColorSchema"), e.colorSchema);
    enable(QStringLiteral("UseOldKeyboard"), e.oldKeyboard);
    enable(QStringLiteral("UseAnimatedKeyboard"), e.animatedKeyboard);
    enable(QStringLiteral("UseTransKeyboard"), e.transKeyboard);

    m_lrFolderGroup->setEnabled(e.lrGroup);
    enable(QStringLiteral("LRPath"), e.lrGroup);
    enable(QStringLiteral("LRFileUse"), e.lrGroup);
    // The name fields have flags of their own, so the fixed name and the two variable parts can be
    // switched separately within the group.
    enable(QStringLiteral("LRFest"), e.lrFixedName);
    enable(QStringLiteral("LRVari1"), e.lrVariableName);
    enable(QStringLiteral("LRVari2"), e.lrVariableName);
    enable(QStringLiteral("AutoLogoutMin"), e.autoLogout);

    m_back->setEnabled(OptionsRules::canGoBack(currentPage()));
    m_next->setEnabled(OptionsRules::canGoNext(currentPage()));
}

// Starts a new visit to the page with the settings as they stand in memory; the file is not read
// here. The title is kept so that finish and cancel log the same one as the start.
void OptionsPage::open()
{
    m_title = OptionsRules::pageTitle(m_environment.buildText, m_settings->terminalId);
    OptionsRules::afterRead(*m_settings);
    fillControls();
    applyEnables();
    showPage(0);
    // The hooks are optional, and calling an empty std::function would throw.
    if (m_hooks.showTitle)
        m_hooks.showTitle(m_title);
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("PGM_Start: ") + m_title);
}

// Saves and closes. If saving fails, the result is false, saveFailed carries the message and
// closed is not emitted, so the page stays with the edits still in memory for another try.
bool OptionsPage::finish()
{
    if (m_keys)
        m_keys->hideKeyboard();
    QString error;
    // Without a loginName source the file is saved under an empty login.
    const QString login = m_environment.loginName ? m_environment.loginName() : QString();
    if (!m_settings->save(m_environment.settingsPath, login, &error)) {
        Q_EMIT saveFailed(error);
        return false;
    }
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("PGM_End(OK): ") + m_title);
    // Comes before closed, so that a listener finds the settings as read back from the file, with
    // afterRead already applied.
    readSettings();
    Q_EMIT closed(true);
    return true;
}

// The edits are already in the shared settings, so leaving without saving is not enough: reading
// the file again is what puts the stored values back.
void OptionsPage::cancel()
{
    if (m_keys)
        m_keys->hideKeyboard();
    readSettings();
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("PGM_End(Cancel): ") + m_title);
    Q_EMIT closed(false);
}

// The order matters: afterRead adjusts the values just read, and the controls and enabled states
// must follow the adjusted values.
void OptionsPage::readSettings()
{
    m_settings->read(m_environment.settingsPath);
    OptionsRules::afterRead(*m_settings);
    fillControls();
    applyEnables();
    // Sent even if the value is unchanged, because checkBoxClicked may have announced a choice
    // that was never saved.
    Q_EMIT restartAllowedChanged(m_settings->useRestartBTN);
}

// Replaces captions with the client's terms. They last, because fillControls sets values and never
// touches captions. A key without a check box is passed over.
void OptionsPage::applyClientTerms(const ClientSettings &client)
{
    const ClientTermCaptions terms = clientTermCaptions(client);
    auto relabel = [this](const QString &key, const QString &text) {
        if (auto *box = qobject_cast<QCheckBox *>(m_controls.value(key)))
            box->setText(text);
    };
    relabel(QStringLiteral("UseStationChange"), terms.stationChange);
    relabel(QStringLiteral("T_2"), terms.residentAppointments);
    relabel(QStringLiteral("T_3"), terms.residentBirthdays);
    relabel(QStringLiteral("T_3_1"), terms.hideResidentAge);
    relabel(QStringLiteral("T_15"), terms.carePlanReview);
    relabel(QStringLiteral("T_18"), terms.nursingOrders);
    m_extraDatesGroup->setTitle(terms.extraResidentDates);
}

int OptionsPage::currentPage() const
{
    return m_pages->currentIndex();
}

QString OptionsPage::currentCaption() const
{
    return m_caption->text();
}

// Shows a page with its caption and sets the arrows for it. An index outside 0 to PageCount - 1
// changes nothing, and subPageCaptions needs an entry for every index within it.
void OptionsPage::showPage(int page)
{
    if (page < 0 || page >= OptionsRules::PageCount)
        return;
    m_pages->setCurrentIndex(page);
    m_caption->setText(OptionsRules::subPageCaptions().at(page));
    m_back->setEnabled(OptionsRules::canGoBack(page));
    m_next->setEnabled(OptionsRules::canGoNext(page));
}

// Gives null for a key without a control. For an indexChoice key it gives the group box, not one
// of the radio buttons.
QWidget *OptionsPage::control(const QString &key) const
{
    return m_controls.value(key);
}

// Starts from the environment's options and overlays the four choices from the settings. Those are
// the live values, so a box just ticked counts before it is saved.
KeyboardOptions OptionsPage::keyboardOptions() const
{
    KeyboardOptions options = m_environment.keyboard;
    options.useExternalKeyboard = m_settings->useExternalKeyboard;
    options.useOldKeyboard = m_settings->useOldKeyboard;
    options.useAnimatedKeyboard = m_settings->useAnimatedKeyboard;
    options.useTransKeyboard = m_settings->useTransKeyboard;
    options.tabletMode = m_environment.tabletMode;
    return options;
}

void OptionsPage::openKeyboard(QLineEdit *field)
{
    // Folder and file names: as long as a Windows path may be.
    constexpr int kTextLength = 255;
    // Finds the key by searching for the widget, which works because textField registers a field
    // under a single key.
    const QString key = m_controls.key(field);
    KeyboardRequest request;
    request.prompt = QStringLiteral(" ");
    request.maxLength = kTextLength;
    const KeyboardOptions options = keyboardOptions();
    switch (keyboardStyleFor(options)) {
    case KeyboardStyle::None:
        return;
    case KeyboardStyle::Window:
        // The text is stored only if the user accepted it. storeText is called directly, so this
        // does not depend on the window's changes emitting textEdited.
        if (KeyboardWindow::edit(field, request, options, m_hooks.log).accepted)
            storeText(key, field->text());
        return;
    case KeyboardStyle::Embedded:
        // Made afresh for each field, so that a keyboard option just changed on this
        // page already counts.
        if (m_keys && !m_keys->isVisible()) {
            // Only a hidden keyboard is replaced. One still on screen is kept and pointed at the
            // new field, with the options it was made with.
            delete m_keys;
            m_keys = nullptr;
        }
        if (!m_keys) {
            m_keys = new EmbeddedKeyboard(options, this);
            m_keys->setLog(m_hooks.log);
        }
        // Set on every opening, since the keyboard may be one still in use from the field before.
        m_keys->setRules(request.maxLength, false, false);
        m_keys->setTarget(field);
        field->setFocus();
        // Passes the page height left above the keyboard and a margin of 16: a page 600 high and a
        // keyboard 250 high give 334. On a page lower than keyboard and margin together the number
        // is negative.
        m_keys->showInside(this, height() - embeddedKeyboardSize(options.imageSet).height() - 16);
        return;
    }
}

// Watches for a press on an enabled text field, reports it and arranges for the keyboard to open
// afterwards.
bool OptionsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *field = qobject_cast<QLineEdit *>(watched); field && field->isEnabled()) {
            Q_EMIT textFieldTouched(field);
            // The keyboard window runs its own loop: it opens once the touch is handled.
            const QPointer<QLineEdit> guard(field);
            // The call is tied to this page and is dropped if the page is destroyed before the
            // event loop reaches it.
            QMetaObject::invokeMethod(
                this, [this, guard] {
                    // The field may have been deleted, hidden or disabled between the touch and
                    // this call, for instance by a listener of textFieldTouched.
                    if (guard && guard->isVisible() && guard->isEnabled())
                        openKeyboard(guard);
                },
                Qt::QueuedConnection);
        }
    }
    // The press is passed on, so the field still takes the focus and places its cursor as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace trovix::shell
