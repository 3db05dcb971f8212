/*
 * Describes three care protocols as data and runs them on one page. uniProtLayout holds the
 * titles, field names and controls of a kind, and uniProtDescription turns the same layout into
 * what a ProtocolFrame needs, so page and frame agree on the fields. UniversalProtocol builds one
 * frame per kind up front; SetUniProtLayout then posts open records, closes the other frames,
 * stores kind and layout and opens the chosen frame. The remaining methods work either on the
 * frames that are open or on the frame of the stored kind. Until a first layout is set, there is
 * no such frame and the queries about it answer false or empty.
 */
#include "protocols/uniprot.h"

namespace trovix::protocols {

namespace {

// The built-in choices of kind A. They travel through comboItems of the layout into the frame's
// comboLists, where they are filed under ProtEdit3 with tag 30.
QStringList positioningSchemes()
{
    return {QStringLiteral("Bauchlage"),
            QStringLiteral("Rückenlage"),
            QStringLiteral("Rückenlage (Beine oben)"),
            QStringLiteral("Rückenlage (Beine unten)"),
            QStringLiteral("Seitenlage rechts"),
            QStringLiteral("Seitenlage links"),
            QStringLiteral("Microlagerung")};
}

QStringList hygieneMeasures()
{
    return {QStringLiteral("Vollkörperpflege"), QStringLiteral("Duschen"),
            QStringLiteral("Baden"),            QStringLiteral("Haarpflege"),
            QStringLiteral("Nagelpflege"),      QStringLiteral("Fußpflege"),
            QStringLiteral("Friseur"),          QStringLiteral("Bett beziehen"),
            QStringLiteral("Stuhlgang"),        QStringLiteral("Durchfall"),
            QStringLiteral("Erbrechen"),        QStringLiteral("Abführmittel verabreicht"),
            QStringLiteral("Dauerkatheter")};
}

QStringList stoolDescriptions()
{
    return {QStringLiteral("Diarrhoe"),     QStringLiteral("Durchfall"),           QStringLiteral("normal"),
            QStringLiteral("Opstipation"),  QStringLiteral("sehr fest"),           QStringLiteral("sehr viel und weich"),
            QStringLiteral("sehr wässrig"), QStringLiteral("sehr wenig"),          QStringLiteral("viel und fest"),
            QStringLiteral("weich"),        QStringLiteral("wenig")};
}

// The controls the layout engine binds, hides and shows.
const QString kEdit2 = QStringLiteral("ProtEdit2");
const QString kLabel2 = QStringLiteral("ProtLabel2");
const QString kMemo = QStringLiteral("ProtMemo");
const QString kEdit4 = QStringLiteral("ProtEdit4");
const QString kGridAB = QStringLiteral("ProtGridAB");
const QString kGridC = QStringLiteral("ProtGridC");
const QString kCombo = QStringLiteral("ProtEdit3");

} // namespace

std::optional<UniKind> uniKindOf(const QString &range)
{
    // Spaces and case are ignored, so " b " gives B, while "AB" or an empty text gives no kind and
    // makes SetUniProtLayout return false.
    const QString r = range.trimmed().toUpper();
    if (r == QLatin1String("A"))
        return UniKind::A;
    if (r == QLatin1String("B"))
        return UniKind::B;
    if (r == QLatin1String("C"))
        return UniKind::C;
    return std::nullopt;
}

UniProtLayout uniProtLayout(UniKind kind)
{
    UniProtLayout l;
    l.kind = kind;
    // Both columns have no caption and close the column list of each kind, so gridRows receives
    // them along with the captioned ones.
    const GridColumn hiddenMark{QStringLiteral("STORNOID"), QString(), false};
    const GridColumn hiddenShift{QStringLiteral("SCHICHT"), QString(), false};
    // Kind C leaves early and so keeps two defaults that uniProtDescription relies on: timeToField
    // stays empty and remarkIsRichText stays false.
    if (kind == UniKind::C) {
        l.title = QStringLiteral("Stuhlgangprotokoll");
        l.opener = QStringLiteral("MoreBTN3Click");
        l.programCode = QStringLiteral("0014");
        l.fileName = QStringLiteral("PD_Stuhlgang.DB");
        l.component = QStringLiteral("StuhlTAB");
        l.indexFields = {QStringLiteral("DATUM")};
        l.label3 = QStringLiteral("Beschreibung");
        l.comboField = QStringLiteral("Beschreibung");
        l.comboTag = 109;
        l.comboItems = stoolDescriptions();
        l.timeFromField = QStringLiteral("Uhrzeit");
        l.remarkControl = kEdit4;
        l.remarkField = QStringLiteral("Bemerkungen");
        l.panelHeight = 160;
        l.comboLeft = 208;
        l.grid = kGridC;
        l.columns = {{QStringLiteral("Datum"), QStringLiteral("Datum")},
                     {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
                     {QStringLiteral("Beschreibung"), QStringLiteral("Beschreibung")},
                     {QStringLiteral("Bemerkungen"), QStringLiteral("Bemerkungen/Auffälligkeiten")},
                     {QStringLiteral("Kuerzel"), QStringLiteral("erfasst von")},
                     hiddenMark,
                     hiddenShift};
        // This list has to fit remarkControl: C takes its remark in ProtEdit4 and hides the memo,
        // while A and B do the reverse.
        l.hiddenControls = {kLabel2, kEdit2, kMemo, kGridAB};
        return l;
    }
    // A and B share controls, columns and the component name, but each has its own file, which is
    // why they still need separate frames.
    const bool a = kind == UniKind::A;
    l.title = a ? QStringLiteral("Bewegungsförderungsprotokoll") : QStringLiteral("Hygieneprotokoll");
    l.opener = a ? QStringLiteral("PgmBTN11Click") : QStringLiteral("MoreBTN1Click");
    l.programCode = a ? QStringLiteral("0009") : QStringLiteral("0013");
    l.fileName = a ? QStringLiteral("PD_Lagerung.DB") : QStringLiteral("PD_Hygiene.DB");
    l.component = QStringLiteral("UniProtTAB");
    l.indexFields = a ? QStringList{QStringLiteral("BNR"), QStringLiteral("DATUM"), QStringLiteral("ZEIT")}
                      : QStringList{QStringLiteral("DATUM")};
    // Has to be set before the columns below, because the "Art" column takes its caption from
    // label3.
    l.label3 = a ? QStringLiteral("Schema") : QStringLiteral("Hygienemaßnahme");
    l.comboField = QStringLiteral("Art");
    l.comboTag = a ? 30 : 26;
    l.comboItems = a ? positioningSchemes() : hygieneMeasures();
    l.timeFromField = QStringLiteral("Zeit");
    l.timeToField = QStringLiteral("BIS");
    l.remarkControl = kMemo;
    l.remarkField = QStringLiteral("Bemerkung");
    l.remarkIsRichText = true;
    l.panelHeight = 248;
    l.comboLeft = 400;
    l.grid = kGridAB;
    l.columns = {{QStringLiteral("Datum"), QStringLiteral("Datum")},
                 {QStringLiteral("Zeit"), QStringLiteral("Uhrzeit von"), true, CellKind::Time},
                 {QStringLiteral("BIS"), QStringLiteral("Uhrzeit bis"), true, CellKind::Time},
                 {QStringLiteral("Art"), l.label3},
                 {QStringLiteral("Kuerzel"), QStringLiteral("erfasst von")},
                 hiddenMark,
                 hiddenShift};
    l.hiddenControls = {kEdit4, kGridC};
    return l;
}

ProtocolDescription uniProtDescription(UniKind kind)
{
    const UniProtLayout l = uniProtLayout(kind);
    ProtocolDescription d;
    d.page = shell::Page::UniProtSheet;
    d.caption = l.title;
    d.programName = l.title;
    d.programCode = l.programCode;
    d.stornoProgram = l.title;
    d.fileName = l.fileName;
    d.contentName = l.title;
    d.indexFields = l.indexFields;
    d.timeFields = {l.timeFromField};
    d.fields = {{l.timeFromField, QStringLiteral("Uhrzeit von")}, {l.comboField, l.label3, l.comboTag},
                {l.remarkField, QStringLiteral("Bemerkungen")}};
    // Kind C has no end time. Without this test an empty field name would be listed among its
    // fields and time fields.
    if (!l.timeToField.isEmpty()) {
        d.timeFields.append(l.timeToField);
        d.fields.append({l.timeToField, QStringLiteral("Uhrzeit bis")});
    }
    if (l.remarkIsRichText)
        d.richTextFields = {l.remarkField};
    d.comboLists = {{kCombo, l.comboTag, l.comboItems}};
    return d;
}

// The body reads m_env and not the parameter, which has already been moved from.
UniversalProtocol::UniversalProtocol(FrameEnvironment environment) : m_env(std::move(environment))
{
    // The enumerator is the array index here and in frameOf, so the values of UniKind must stay 0
    // to 2 as long as m_frames has three places.
    for (UniKind kind : {UniKind::A, UniKind::B, UniKind::C})
        m_frames[int(kind)] = std::make_unique<ProtocolFrame>(m_env, uniProtDescription(kind));
}

UniversalProtocol::~UniversalProtocol() = default;

// The result is a fresh list of pointers that the object still owns. Closing a frame while walking
// it therefore does not disturb the loop, but a later call may return fewer frames.
QList<ProtocolFrame *> UniversalProtocol::frames() const
{
    QList<ProtocolFrame *> out;
    for (const std::unique_ptr<ProtocolFrame> &f : m_frames)
        if (f->isOpen())
            out.append(f.get());
    return out;
}

ProtocolFrame *UniversalProtocol::frame() const
{
    if (!m_kind)
        return nullptr;
    return frameOf(*m_kind);
}

bool UniversalProtocol::SetUniProtLayout(const QString &range, int rightLevel)
{
    // The letter is checked before anything is posted or closed, so an unknown one changes
    // nothing.
    const std::optional<UniKind> kind = uniKindOf(range);
    if (!kind)
        return false;
    // A kind shows one table. What the nurse typed into the other one is written before
    // it closes, so that "Neu" never appends a record to a table nobody sees.
    for (ProtocolFrame *f : frames())
        if (!f->post())
            return false;
    // Closing waits until every open frame has posted. If one post fails, no frame has been closed
    // yet and the old kind is still set.
    for (ProtocolFrame *f : frames())
        if (f != frameOf(*kind))
            f->close();
    m_kind = kind;
    // C leaves m_lastUniKind alone: after B and then C, uniProtTab still returns the frame of B.
    if (*kind != UniKind::C)
        m_lastUniKind = *kind;
    m_layout = uniProtLayout(*kind);
    return frameOf(*kind)->open(rightLevel);
}

QString UniversalProtocol::fieldOf(const QString &control) const
{
    if (!m_kind)
        return {};
    // Control names are compared without regard to case, as in controlVisible.
    auto is = [&](const QString &name) { return control.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(QStringLiteral("ProtEdit1")))
        return m_layout.timeFromField;
    if (is(kEdit2))
        return m_layout.timeToField;
    if (is(kCombo))
        return m_layout.comboField;
    // The remark control depends on the kind: ProtMemo leads to "Bemerkung" for A and B, ProtEdit4
    // to "Bemerkungen" for C. The one not in use falls through to the empty result.
    if (is(m_layout.remarkControl))
        return m_layout.remarkField;
    return {};
}

bool UniversalProtocol::controlVisible(const QString &control) const
{
    // Only listed names are hidden, so a name the layout does not know counts as visible.
    return !m_layout.hiddenControls.contains(control, Qt::CaseInsensitive);
}

bool UniversalProtocol::NewBTNClick()
{
    return ProtocolFrame::NewBTNClick(frames());
}

bool UniversalProtocol::OKBtnClick()
{
    return ProtocolFrame::PostPendingAndClose(frames());
}

bool UniversalProtocol::CancelBTNClick()
{
    return ProtocolFrame::CancelBTNClick(frames());
}

bool UniversalProtocol::residentChanged()
{
    return ProtocolFrame::residentChanged(frames());
}

bool UniversalProtocol::MoveTable(const QString &command)
{
    bool moved = false;
    // The call stands left of the "or" on purpose: the other way round, one successful move would
    // keep the remaining frames from getting the command.
    for (ProtocolFrame *f : frames())
        moved = f->MoveTable(command) || moved;
    return moved;
}

bool UniversalProtocol::dropDownEnabled() const
{
    const ProtocolFrame *f = frame();
    return f && f->isOpen() && f->state().dropDownsEnabled;
}

bool UniversalProtocol::timeEditorAllowed() const
{
    const ProtocolFrame *f = frame();
    // The combo's field decides here, not the time field, so the time editor follows the same
    // editing rule as the combo.
    return f && f->hasRecord() && f->editableField(m_layout.comboField);
}

bool UniversalProtocol::comboAllowed() const
{
    // Two conditions meet: the record must allow editing of the field and the frame's state must
    // have its drop-downs enabled.
    return timeEditorAllowed() && dropDownEnabled();
}

bool UniversalProtocol::keyboardAllowed() const
{
    const ProtocolFrame *f = frame();
    // Asks about the remark field of the current layout, which may be editable when the combo's
    // field is not.
    return f && f->hasRecord() && f->editableField(m_layout.remarkField);
}

QStringList UniversalProtocol::comboItems() const
{
    const ProtocolFrame *f = frame();
    // The frame's own list for ProtEdit3 goes first. Before any layout is set, m_layout is still
    // at its defaults and the list is empty.
    return f ? f->comboItems(kCombo) : m_layout.comboItems;
}

QList<GridRow> UniversalProtocol::gridRows(qsizetype from, qsizetype count)
{
    ProtocolFrame *f = frame();
    // The namespace is needed because the member of the same name hides the free function.
    return f ? protocols::gridRows(*f, m_layout.columns, from, count) : QList<GridRow>();
}

} // namespace trovix::protocols
