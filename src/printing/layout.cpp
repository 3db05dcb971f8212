/*
 * Breaks a printout into pages by walking the rows once and placing measured bands from top to
 * bottom. The group keys of a row are compared with those of the row before: groups that ended
 * print their footers, new ones their headers, and the detail bands follow. Bands of the list go
 * through place, which may move them to a new page or split them, while page bands are added
 * directly as a page opens. Page footers are measured at opening to reserve their room and added
 * only by closePage. The first failure stops the placing and empties the pages of the result.
 */
#include "printing/layout.h"

namespace trovix::printing {

namespace {

// Less room than this below the page bands, and no list could make progress.
constexpr double MinimumRoom = 2.0;
// A printout that runs past this many pages is taken for a description that never ends.
constexpr int MaximumPages = 100000;

using Instance = std::shared_ptr<BandInstance>;

// Keeps references to its three inputs, so they must outlive it, and serves a single run, because
// nothing resets the pages, the open groups or the failure.
class Paginator {
public:
    Paginator(const Printout &printout, const DataSource &source, const TextMeasurer &measurer)
        : m_printout(printout), m_source(source), m_measurer(measurer)
    {
    }

    Layout run();

private:
    Scope scopeFor(int row) const;
    Instance measure(const Band &band, const Scope &scope) const;
    std::vector<Instance> measureAll(const std::vector<Band> &bands, const Scope &scope) const;

    void openPage();
    void closePage();
    void newPage();
    void fail(const QString &why);

    void addWhole(const Instance &inst, BandRole role);
    void place(const Instance &inst, BandRole role);
    void placeAll(const std::vector<Instance> &instances, BandRole role);

    void closeGroups(int level, int row);
    void printRow(int row, int level);
    bool headersFitWith(double headersHeight, const Instance &firstDetail) const;

    const Printout &m_printout;
    const DataSource &m_source;
    const TextMeasurer &m_measurer;
    Layout m_layout;
    bool m_pageOpen = false;
    bool m_failed = false;
    // The page's next free position, the top of its footer, and the room a fresh
    // page had below its page bands.
    double m_y = 0, m_limit = 0, m_capacity = 0;
    // No band of the list itself on this page yet.
    bool m_fresh = true;
    // How many groups, from the outermost, have printed their header and not yet
    // their footer.
    int m_openGroups = 0;
    // The row that page bands and continuations see.
    int m_pageRow = -1;
    // Measured when the page opens and held until closePage puts them at the bottom.
    std::vector<Instance> m_footers;
};

Scope Paginator::scopeFor(int row) const
{
    Scope scope;
    scope.row = Row(&m_source, row);
    // With three pages finished and none open this gives 4, the page about to start.
    scope.page = int(m_layout.pages.size()) + (m_pageOpen ? 0 : 1);
    return scope;
}

Instance Paginator::measure(const Band &band, const Scope &scope) const
{
    // A band whose condition is false becomes null; measureAll drops it, so it takes no room.
    if (!band.printIf(scope))
        return nullptr;
    return std::make_shared<BandInstance>(measureBand(band, scope, m_measurer));
}

std::vector<Instance> Paginator::measureAll(const std::vector<Band> &bands, const Scope &scope) const
{
    std::vector<Instance> out;
    for (const Band &band : bands) {
        if (Instance inst = measure(band, scope))
            out.push_back(std::move(inst));
    }
    return out;
}

void Paginator::fail(const QString &why)
{
    if (!m_failed)
        m_layout.error = why;
    m_failed = true;
}

void Paginator::openPage()
{
    if (int(m_layout.pages.size()) >= MaximumPages) {
        fail(QStringLiteral("the printout runs past %1 pages").arg(MaximumPages));
        return;
    }
    Page page;
    page.number = int(m_layout.pages.size()) + 1;
    m_layout.pages.push_back(page);
    // Set before scopeFor is called, which would otherwise give page 2 while page 1 is being
    // filled.
    m_pageOpen = true;
    m_y = m_printout.page.top;
    const Scope scope = scopeFor(m_pageRow);
    if (page.number == 1) {
        for (const Instance &inst : measureAll(m_printout.titleBands, scope))
            addWhole(inst, BandRole::Title);
    }
    for (const Instance &inst : measureAll(m_printout.pageHeader, scope))
        addWhole(inst, BandRole::PageHeader);
    m_footers = measureAll(m_printout.pageFooter, scope);
    m_limit = m_printout.page.size().height() - m_printout.page.bottom;
    for (const Instance &inst : m_footers)
        m_limit -= inst->height;
    // Only groups whose header is already out are continued, outermost first. A group that begins
    // on this page gets its own header from printRow.
    for (int g = 0; g < m_openGroups; ++g) {
        const Group &group = m_printout.groups[g];
        if (!group.repeatOnNewPage)
            continue;
        const std::vector<Band> &bands = group.continuation.empty() ? group.header : group.continuation;
        for (const Instance &inst : measureAll(bands, scope))
            addWhole(inst, BandRole::Continuation);
    }
    // Taken after the continuations, so they reduce it too. place and printRow use this value to
    // judge whether something would fit on a fresh page.
    m_capacity = m_limit - m_y;
    m_fresh = true;
    if (m_capacity < MinimumRoom)
        fail(QStringLiteral("the page bands leave no room for the list on page %1").arg(page.number));
}

void Paginator::closePage()
{
    if (!m_pageOpen)
        return;
    // m_limit already lies above the footers by their total height: on a page 210 high with a
    // bottom margin of 15 and one footer of 5, the footer starts at 190.
    double y = m_limit;
    for (const Instance &inst : m_footers) {
        m_layout.pages.back().slices.push_back(Slice{inst, BandRole::PageFooter, y, inst->height, {}, false});
        y += inst->height;
    }
    m_footers.clear();
    m_pageOpen = false;
}

void Paginator::newPage()
{
    closePage();
    openPage();
}

void Paginator::addWhole(const Instance &inst, BandRole role)
{
    m_layout.pages.back().slices.push_back(Slice{inst, role, m_y, inst->height, {}, false});
    m_y += inst->height;
}

void Paginator::place(const Instance &inst, BandRole role)
{
    if (m_failed)
        return;
    const double height = inst->height;
    // What fits on a fresh page moves there whole; only a band taller than a page is
    // split, starting where it stands.
    if (height > m_limit - m_y + Epsilon && !m_fresh && height <= m_capacity + Epsilon)
        newPage();
    // At the page limit newPage adds no page, and the slice would land on the one already closed.
    if (m_failed)
        return;
    if (height <= m_limit - m_y + Epsilon) {
        addWhole(inst, role);
        m_fresh = false;
        return;
    }
    BandSplitter splitter(*inst);
    while (!splitter.done() && !m_failed) {
        // Without a part nothing is placed here, and the same splitter is asked again with the
        // room of the next page. The page limit ends the loop if that never helps.
        std::optional<BandPart> part = splitter.next(m_limit - m_y, m_fresh);
        if (!part) {
            newPage();
            continue;
        }
        m_layout.pages.back().slices.push_back(
            Slice{inst, role, m_y, part->height, std::move(part->elements), part->clipped});
        m_y += part->height;
        m_fresh = false;
        if (!splitter.done())
            newPage();
    }
}

void Paginator::placeAll(const std::vector<Instance> &instances, BandRole role)
{
    for (const Instance &inst : instances)
        place(inst, role);
}

void Paginator::closeGroups(int level, int row)
{
    // The last row of the ending groups, so a page opened for their footers shows that row and not
    // the following one.
    m_pageRow = row;
    // Innermost first, the reverse of the headers. The count drops only after the footers are
    // placed, so a footer that moves to a new page still finds its group open and can be preceded
    // by its continuation.
    for (int g = m_openGroups - 1; g >= level && !m_failed; --g) {
        placeAll(measureAll(m_printout.groups[g].footer, scopeFor(row)), BandRole::GroupFooter);
        m_openGroups = g;
    }
}

bool Paginator::headersFitWith(double headersHeight, const Instance &firstDetail) const
{
    const double room = m_limit - m_y;
    if (headersHeight > room + Epsilon)
        return false;
    if (!firstDetail)
        return true;
    // With 30 left, headers of 12 and a detail of 20, only 18 remain, so the headers move along
    // with the detail.
    const double rest = room - headersHeight;
    if (firstDetail->height <= rest + Epsilon)
        return true;
    // A detail taller than a page starts right below its headers; one that moves to
    // the next page would leave them alone at the foot of this one.
    if (firstDetail->height > m_capacity + Epsilon)
        return BandSplitter(*firstDetail).next(rest, false).has_value();
    return false;
}

void Paginator::printRow(int row, int level)
{
    m_pageRow = row;
    const int groups = int(m_printout.groups.size());
    bool freshPageWanted = false;
    // The group at level and those inside it begin anew, and one of them asking for a page is
    // enough. A page without list bands is used as it is, so no blank page arises.
    for (int g = level; g < groups; ++g)
        freshPageWanted = freshPageWanted || m_printout.groups[g].startsNewPage;
    if (freshPageWanted && !m_fresh)
        newPage();

    // Measured before anything is placed, because the total height decides whether the headers
    // still belong on this page.
    std::vector<std::vector<Instance>> headers;
    double headersHeight = 0;
    for (int g = level; g < groups; ++g) {
        headers.push_back(measureAll(m_printout.groups[g].header, scopeFor(row)));
        for (const Instance &inst : headers.back())
            headersHeight += inst->height;
    }
    Scope detailScope = scopeFor(row);
    detailScope.groupStart = level < groups ? level : -1;
    const std::vector<Instance> details = measureAll(m_printout.detail, detailScope);

    // A block moves only if a page of this capacity could hold it: with 40 left and a capacity of
    // 170, a block of 60 moves, while one of 200 stays and is broken band by band.
    if (m_printout.keepDetailsTogether && !m_fresh && details.size() > 1) {
        double block = headersHeight;
        for (const Instance &inst : details)
            block += inst->height;
        if (block > m_limit - m_y + Epsilon && block <= m_capacity + Epsilon)
            newPage();
    }
    // A break made above has left m_fresh true, which skips this test and prevents a second break.
    if (!m_fresh && headersHeight > 0 && !headersFitWith(headersHeight, details.empty() ? nullptr : details.front()))
        newPage();
    for (int g = level; g < groups && !m_failed; ++g) {
        placeAll(headers[g - level], BandRole::GroupHeader);
        // Raised after the header is placed, so a page opened while placing it does not also print
        // this group's continuation.
        m_openGroups = g + 1;
    }
    placeAll(details, BandRole::Detail);
}

Layout Paginator::run()
{
    m_layout.page = m_printout.page;
    const int rows = m_source.rowCount();
    if (rows == 0 && m_printout.whenEmpty == WhenEmpty::NoPages)
        return m_layout;
    const int groups = int(m_printout.groups.size());
    m_pageRow = rows > 0 ? 0 : -1;
    openPage();
    std::vector<QVariant> previous;
    for (int row = 0; row < rows && !m_failed; ++row) {
        std::vector<QVariant> keys;
        const Scope scope = scopeFor(row);
        for (const Group &group : m_printout.groups)
            keys.push_back(group.key(scope));
        // The outermost group whose key changed, or the number of groups if none did. With two
        // groups and only the inner key different it is 1, and the outer group stays open. Row 0
        // opens them all.
        int level = row == 0 ? 0 : groups;
        for (int g = 0; row > 0 && g < groups; ++g) {
            if (keys[g] != previous[g]) {
                level = g;
                break;
            }
        }
        if (row > 0)
            closeGroups(level, row - 1);
        printRow(row, level);
        previous = std::move(keys);
    }
    if (rows > 0)
        closeGroups(0, rows - 1);
    // No group is open any more, so a page opened for the summary carries no continuation.
    m_pageRow = rows - 1;
    placeAll(measureAll(m_printout.summary, scopeFor(rows - 1)), BandRole::Summary);
    closePage();
    if (m_failed)
        m_layout.pages.clear();
    return m_layout;
}

} // namespace

Layout layOut(const Printout &printout, const DataSource &source, const TextMeasurer &measurer)
{
    return Paginator(printout, source, measurer).run();
}

} // namespace trovix::printing
