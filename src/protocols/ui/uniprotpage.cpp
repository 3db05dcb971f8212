/*
 * Runs one page for three protocol kinds by rebinding and rearranging a single set of controls.
 * SetUniProtLayout() takes the kind's description from uniProtLayout(), points the binding at the
 * kind's frame and fields, and sets visibility, panel height and grid columns. placeTopPanel()
 * then computes the geometry by hand, since the panel has no layout of its own, and does so again
 * after a resize. Opening, finishing, cancelling and a change of resident are passed to m_uni
 * through the binding.
 */
#include "protocols/ui/uniprotpage.h"

#include "protocols/ui/pagecontrols.h"
#include "protocols/ui/protocolgridview.h"
#include "shell/ui/touchcontrols.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace trovix::protocols::ui {

namespace {

constexpr int kRow = shell::ui::kMinTouchTarget;
constexpr int kGap = 4;
constexpr int kMargin = 8;
constexpr int kTimeWidth = 96;
constexpr int kDayWidth = 110;
constexpr int kRecordBar = 54;
constexpr int kGridHeader = 32;
constexpr int kSpacing = 14;

// Row 0 starts at 4, and each further row lies kRow + 4 lower. rowTop(n) is therefore also the
// height of a panel with n rows, gaps above and below included.
int rowTop(int row)
{
    return kGap + row * (kRow + kGap);
}

// The margin is part of the width, so a field can start directly where its label ends.
int textWidth(const QLabel *label)
{
    return QFontMetrics(label->font()).horizontalAdvance(label->text()) + kMargin;
}

} // namespace

// The base class needs a frame from the start; kind A's matches the initial m_kind and the layout
// applied at the end of the constructor.
UniProtPage::UniProtPage(UniversalProtocol &uni, ProtocolBinding::Environment environment, QWidget *parent)
    : ProtocolPage(*uni.frameOf(UniKind::A), std::move(environment), parent), m_uni(uni)
{
    setObjectName(QStringLiteral("UniProtSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    layout->addWidget(buildTopPanel());
    m_gridAB = new ProtocolGridView(binding(), QStringLiteral("ProtGridAB"), this);
    m_gridC = new ProtocolGridView(binding(), QStringLiteral("ProtGridC"), this);
    layout->addWidget(m_gridAB, 1);
    layout->addWidget(m_gridC, 1);
    layout->addWidget(binding().createRecordBar(this, {QStringLiteral("DBStatusLabel3"), QStringLiteral("UniTAB_FirstBTN"),
                                                        QStringLiteral("UniTAB_PriorBTN"), QStringLiteral("UniTAB_NextBTN"),
                                                        QStringLiteral("UniTAB_LastBTN")}));
    connect(&binding(), &ProtocolBinding::refreshed, this, &UniProtPage::showStatus);
    // Has to come last: it binds, shows and places controls of the panel as well as both grids.
    SetUniProtLayout(UniKind::A);
}

QWidget *UniProtPage::buildTopPanel()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("UniProtTopPanel"));
    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, m_panel);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    m_label1 = label(QStringLiteral("ProtLabel1"), QStringLiteral("Uhrzeit von"));
    m_edit1 = entryField(QStringLiteral("ProtEdit1"), m_panel, 80);
    m_label2 = label(QStringLiteral("ProtLabel2"), QStringLiteral("Uhrzeit bis"));
    m_edit2 = entryField(QStringLiteral("ProtEdit2"), m_panel, 80);
    m_label3 = label(QStringLiteral("ProtLabel3"), QString());
    m_combo = new QComboBox(m_panel);
    m_combo->setObjectName(QStringLiteral("ProtEdit3"));
    auto *down = new shell::ui::ArrowButton(Qt::DownArrow, m_panel);
    down->setObjectName(QStringLiteral("ProtDownBTN"));
    down->setFocusPolicy(Qt::NoFocus);
    m_down = down;
    m_memoLabel = label(QStringLiteral("ProtMemoLabel"), QStringLiteral("Bemerkungen"));
    m_memo = remarkEditor(QStringLiteral("ProtMemo"), m_panel, QWIDGETSIZE_MAX);
    m_edit4 = entryField(QStringLiteral("ProtEdit4"), m_panel);
    m_dayLabel = label(QStringLiteral("ProtDatumLabel"), QStringLiteral("Datum"));
    m_day = shownValue(QStringLiteral("ProtDatum"), m_panel);
    m_userLabel = label(QStringLiteral("ProtKuerzelLabel"), QStringLiteral("erfasst von"));
    m_user = shownValue(QStringLiteral("ProtKuerzel"), m_panel);
    m_label1->setBuddy(m_edit1);
    m_label2->setBuddy(m_edit2);
    m_label3->setBuddy(m_combo);
    // The panel can change its size without the page doing so, for example when its fixed height
    // changes; the filter lets placeTopPanel() follow.
    m_panel->installEventFilter(this);
    binding().addGuardedArea(m_panel);
    return m_panel;
}

// Applies a kind to the widgets. m_kind is set first because panelHeight() and placeTopPanel()
// read it, and the frame is set before the fields are bound.
void UniProtPage::SetUniProtLayout(UniKind kind)
{
    m_kind = kind;
    const UniProtLayout l = uniProtLayout(kind);
    binding().setFrame(*m_uni.frameOf(kind));
    // The same controls serve all kinds, so the bindings of the previous kind have to go before
    // new ones are made; otherwise a field left unbound by this kind, such as the time-to field,
    // would keep its old one.
    binding().unbindAll();
    binding().bindEdit(m_edit1, l.timeFromField, Entry::Time);
    // An empty field name means that the kind has no time-to field.
    if (!l.timeToField.isEmpty())
        binding().bindEdit(m_edit2, l.timeToField, Entry::Time);
    binding().bindCombo(m_combo, l.comboField, static_cast<QAbstractButton *>(m_down));
    // The layout names the control that carries the remark, either the rich-text editor or the
    // one-line field; just that one is bound.
    if (l.remarkControl == m_memo->objectName())
        binding().bindRichText(m_memo, l.remarkField);
    else
        binding().bindEdit(m_edit4, l.remarkField, Entry::Text);
    // Kind C's field name is spelled differently from that of A and B.
    binding().bindLabel(m_day, kind == UniKind::C ? QStringLiteral("Datum") : QStringLiteral("DATUM"));
    binding().bindLabel(m_user, QStringLiteral("KUERZEL"));

    m_label3->setText(l.label3);
    auto visible = [&l](const QWidget *w) { return !l.hiddenControls.contains(w->objectName(), Qt::CaseInsensitive); };
    for (QWidget *w : std::initializer_list<QWidget *>{m_label2, m_edit2, m_memo, m_edit4, m_gridAB, m_gridC})
        w->setVisible(visible(w));
    m_panel->setFixedHeight(panelHeight());
    ProtocolGridView *grid = kind == UniKind::C ? m_gridC : m_gridAB;
    grid->followFrame();
    grid->setColumns(l.columns);
    // Called explicitly because a change between kinds with equal panel heights causes no resize
    // event, yet the labels and the visible controls differ.
    placeTopPanel();
}

bool UniProtPage::compact() const
{
    // The kind's panel, the record bar and a grid of a header and two rows must fit; on
    // the 800 x 600 screen they do only with the panel in two rows.
    const int full = uniProtLayout(m_kind).panelHeight + kRecordBar + kGridHeader + 2 * kRow + kSpacing;
    // A page without a height yet counts as not compact. The fixed parts in the sum above come to
    // 54 + 32 + 14 = 100 pixels, to which the kind's panel and two grid rows are added.
    return height() > 0 && height() < full;
}

int UniProtPage::panelHeight() const
{
    return compact() ? rowTop(2) : uniProtLayout(m_kind).panelHeight;
}

// Places the panel's controls in two blocks, the times, day and author left of the combo's edge,
// the combo and remark right of it. Widths are held at zero or more, so a narrow panel squeezes
// fields instead of giving them negative sizes.
void UniProtPage::placeTopPanel()
{
    const UniProtLayout l = uniProtLayout(m_kind);
    const bool c = m_kind == UniKind::C;
    const bool small = compact();
    // Setting the height can resize the panel, and the event filter then calls this method again;
    // the comparison stops that from repeating.
    if (m_panel->height() != panelHeight())
        m_panel->setFixedHeight(panelHeight());
    // In two rows each kind uses kind A's edge, so the left block has the same room whichever kind
    // is shown.
    const int comboLeft = small ? uniProtLayout(UniKind::A).comboLeft : l.comboLeft;
    const int fieldRight = comboLeft - kMargin;
    // Puts a label and its field side by side and returns the left edge for the next pair in that
    // row.
    auto place = [](QLabel *label, QWidget *field, int left, int row, int fieldWidth) {
        const int w = textWidth(label);
        label->setGeometry(left, rowTop(row), w, kRow);
        field->setGeometry(left + w, rowTop(row), fieldWidth, kRow);
        return left + w + fieldWidth + kMargin;
    };
    if (small) {
        // Both times in the first row, the day and the author in the second.
        int x = place(m_label1, m_edit1, kMargin, 0, kTimeWidth);
        if (!c)
            place(m_label2, m_edit2, x, 0, kTimeWidth);
        x = place(m_dayLabel, m_day, kMargin, 1, kDayWidth);
        place(m_userLabel, m_user, x, 1, std::max(0, fieldRight - x - textWidth(m_userLabel)));
    } else {
        // The times, the day and the author one under the other, up to the combo's edge.
        const QList<QLabel *> labels = c ? QList<QLabel *>{m_label1, m_dayLabel, m_userLabel}
                                         : QList<QLabel *>{m_label1, m_label2, m_dayLabel, m_userLabel};
        const QList<QWidget *> fields = c ? QList<QWidget *>{m_edit1, m_day, m_user}
                                          : QList<QWidget *>{m_edit1, m_edit2, m_day, m_user};
        int captionWidth = 0;
        // The widest caption sets one common left edge for the fields below each other.
        for (QLabel *label : labels)
            captionWidth = std::max(captionWidth, textWidth(label));
        const int fieldLeft = kMargin + captionWidth;
        const int fieldWidth = std::max(0, fieldRight - fieldLeft);
        for (int row = 0; row < labels.size(); ++row) {
            labels.at(row)->setGeometry(kMargin, rowTop(row), captionWidth, kRow);
            // Times need little room and stop at kTimeWidth; the day and the author run up to the
            // combo. With a combo edge of 300 and captions 90 wide, fields start at 98 and have
            // 194 pixels, of which a time takes 96.
            const bool time = fields.at(row) == m_edit1 || fields.at(row) == m_edit2;
            fields.at(row)->setGeometry(fieldLeft, rowTop(row), time ? std::min(kTimeWidth, fieldWidth) : fieldWidth, kRow);
        }
    }
    // From the combo's left edge: the combo with its button, then the remark.
    const int right = m_panel->width() - kMargin;
    // The wider of the two captions decides, so that the combo and the remark start at the same
    // edge.
    const int labelWidth = std::max(textWidth(m_label3), textWidth(m_memoLabel));
    const int inputLeft = comboLeft + labelWidth;
    m_label3->setGeometry(comboLeft, rowTop(0), labelWidth, kRow);
    // Leaves room for the square button at the right edge and 2 pixels between the two.
    m_combo->setGeometry(inputLeft, rowTop(0), std::max(0, right - inputLeft - kRow - 2), kRow);
    m_down->setGeometry(right - kRow, rowTop(0), kRow, kRow);
    m_memoLabel->setGeometry(comboLeft, rowTop(1), labelWidth, kRow);
    // Kind C's one-line remark takes a single row; the rich-text editor fills the panel down to
    // its bottom gap.
    if (c)
        m_edit4->setGeometry(inputLeft, rowTop(1), std::max(0, right - inputLeft), kRow);
    else
        m_memo->setGeometry(inputLeft, rowTop(1), std::max(0, right - inputLeft), panelHeight() - rowTop(1) - kGap);
}

bool UniProtPage::openKind(const QString &range, int rightLevel)
{
    // An unknown range leaves the page as it was, since nothing is changed before this check.
    const std::optional<UniKind> kind = uniKindOf(range);
    if (!kind)
        return false;
    SetUniProtLayout(*kind);
    // The widgets are bound to the kind's frame by now, so what the logic opens meets the right
    // bindings.
    return binding().open([this, range, rightLevel] { return m_uni.SetUniProtLayout(range, rightLevel); });
}

bool UniProtPage::open(int rightLevel)
{
    // Translates the remembered kind back into its letter, so that openKind() remains the one way
    // to open the page.
    return openKind(m_kind == UniKind::A ? QStringLiteral("A") : m_kind == UniKind::B ? QStringLiteral("B")
                                                                                       : QStringLiteral("C"),
                    rightLevel);
}

bool UniProtPage::finish()
{
    return binding().finish([this] { return m_uni.OKBtnClick(); });
}

void UniProtPage::cancel()
{
    binding().cancel([this] { m_uni.CancelBTNClick(); });
}

void UniProtPage::residentChanged()
{
    binding().run([this] { return m_uni.residentChanged(); });
}

bool UniProtPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize)
        placeTopPanel();
    // The event is only observed here and still goes on to the base class.
    return ProtocolPage::eventFilter(watched, event);
}

void UniProtPage::resizeEvent(QResizeEvent *event)
{
    ProtocolPage::resizeEvent(event);
    placeTopPanel();
}

// Runs on each refreshed signal of the binding, so the look of the times follows the logic's
// state. Without a frame they look read-only.
void UniProtPage::showStatus()
{
    // DBStatusLabel3GetRecNo: the two times look read-only while ProtDownBTN is disabled.
    const bool readOnly = m_uni.frame() ? m_uni.timeLabelsReadOnly() : true;
    showReadOnlyLook(m_edit1, readOnly);
    showReadOnlyLook(m_edit2, readOnly);
}

} // namespace trovix::protocols::ui
