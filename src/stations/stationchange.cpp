/*
 * Works out which stations the user can change to, and supplies the message texts for the change.
 * The button list starts out complete with blank, disabled entries and is filled from the front
 * while the station table is read, so a refusal or a missing table simply returns the blanks. The
 * texts are plain strings that callers show or record themselves.
 */
#include "stations/stationchange.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/messages.h"

#include <QDir>
#include <QFileInfo>

namespace trovix::stations {

using data::DatabaseSession;

QString stationLimitText()
{
    return QStringLiteral("Das Limit für  Stationen/WB wurde überschritten. Es können max. 16 Stationen/WBs "
                          "dargestellt werden.");
}

QString stationChangeStartedText(const QString &from, const QString &to)
{
    return QStringLiteral("Station/WB wechseln gestartet: von Station/WB #") + from + QStringLiteral(" auf Station/WB #")
           + to;
}

QString stationChangedText(const QString &to) { return QStringLiteral("Station/WB gewechselt auf Station/WB #") + to; }

QList<StationButton> SetSTNButtons(DatabaseSession &session, bool allowed, const QString &currentInr,
                                   shell::Messages *messages)
{
    QList<StationButton> buttons(kStationButtons);
    if (!allowed)
        return buttons;
    const QString clientFolder = session.folder(DatabaseSession::Folder::Client);
    if (clientFolder.isEmpty() || !data::PxTable::exists(clientFolder, QStringLiteral("GP_Stationen.DB")))
        return buttons;
    int used = 0;
    bool warned = false;
    session.lookup(DatabaseSession::Folder::Client, QStringLiteral("GP_Stationen.DB"), [&](data::PxTable &table) {
        for (bool more = table.first(); more; more = table.next()) {
            const QString inr = table.value(u"INR").toString().trimmed();
            // The number names a folder: only a plain name can lead to one of ours.
            if (inr.isEmpty() || !DatabaseSession::isPlainName(inr))
                continue;
            if (!QFileInfo(DatabaseSession::childPath(clientFolder, inr)).isDir())
                continue;
            // Checked after the filters above, so rows without a usable number or folder do not
            // count: twenty rows of which four have no folder fill all sixteen buttons without a
            // warning. Further stations are skipped even when `messages` is null.
            if (used == kStationButtons) {
                if (!warned && messages)
                    messages->warning(stationLimitText());
                warned = true;
                continue;
            }
            StationButton &b = buttons[used++];
            b.caption = QStringLiteral("zu \"") + table.value(u"KBZ").toString().trimmed() + QStringLiteral("\" wechseln");
            b.inr = inr;
            // The table's number is trimmed but currentInr is compared as given, so it has to
            // arrive without blanks for the current station to be disabled.
            b.enabled = inr != currentInr;
        }
    });
    return buttons;
}

} // namespace trovix::stations
