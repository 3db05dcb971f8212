#pragma once

// A terminal of station 1 of client 1 as the printed lists see it after a login: the
// session on a shared tree, the station record, the client's terms and care model, the
// resident list for the resident line, the current login and the list context made of
// them. Messages go to a scripted prompter; the clock is the test's.
#include "pdftools.h"
#include "scriptedprompter.h"

#include "data/session.h"
#include "printing/lists/listcontext.h"
#include "printing/pdfoutput.h"
#include "residents/residentlist.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "users/login.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>

#include <memory>

namespace trovix::test {

// Takes the table `fileName` out of `folder` with every file of it (.DB, .MB, .PX ...),
// as when a station has never had it.
inline void removeTable(const QString &folder, const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    for (const QString &entry : QDir(folder).entryList(QDir::Files)) {
        if (QFileInfo(entry).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
            QVERIFY(QFile::remove(QDir(folder).filePath(entry)));
    }
}

class ListTerminal {
public:
    // `root` is the program folder of the shared tree; the work folder is a folder of
    // the test's own.
    explicit ListTerminal(const QString &root) : messages(&prompter, {})
    {
        m_root = root.endsWith(u'/') ? root : root + u'/';
        // To look at the pages: TROVIX_KEEP_PDF=1 keeps the folder and says where it is.
        if (qEnvironmentVariableIsSet("TROVIX_KEEP_PDF")) {
            out.setAutoRemove(false);
            qInfo("%s", qPrintable(out.path()));
        }
        session.setProgramFolder(m_root);
        QDir().mkpath(work.path() + QStringLiteral("/TOUCHTMP"));
        session.setWorkFolder(work.path() + QStringLiteral("/TOUCHTMP"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        reload();
        login.loginName = QStringLiteral("SB");
        login.clientNumber = QStringLiteral("1");
        login.clientShortName = QStringLiteral("Haus am See");
        login.stationNumber = QStringLiteral("1");
        login.stationShortName = QStringLiteral("Wohnbereich 1");
        context.session = &session;
        context.messages = &messages;
        context.login = &login;
        context.client = &client;
        context.careModel = &careModel;
        context.residents = list.get();
        context.station = &station;
        context.log = [this](const QString &line) { log << line; };
    }

    // The station record, the client's settings and care model as a login reads them.
    void reload()
    {
        station.LoadStationRecord(session, QStringLiteral("1"));
        client.read(m_root, QStringLiteral("1"));
        careModel.read(m_root, QStringLiteral("1"));
        residents::ResidentList::Environment env;
        env.session = &session;
        env.station = &station;
        env.messages = &messages;
        env.client = &client;
        list = std::make_unique<residents::ResidentList>(env);
        context.residents = list.get();
    }

    QString workFolder() const { return session.folder(data::DatabaseSession::Folder::Work); }

    // A prepared list written as a PDF, and its pages as pdftotext reads them (with
    // its ligatures spelt out again); `pages` stays empty when nothing was written.
    struct Written {
        printlists::PreparedList list;
        printing::PdfResult result;
        QString path;
        QStringList pages;
        QString all() const { return pages.join(u'\f'); }
    };
    Written write(printlists::PreparedList list)
    {
        Written w;
        w.list = std::move(list);
        if (!w.list.ok)
            return w;
        w.path = out.filePath(QStringLiteral("list-%1.pdf").arg(++m_written));
        w.result = printing::writePdf(w.list.printout, *w.list.rows, w.path);
        if (w.result.ok && w.result.pageCount > 0) {
            w.pages = pdfPages(w.path);
            for (QString &page : w.pages)
                page = page.normalized(QString::NormalizationForm_KC);
        }
        return w;
    }

    QTemporaryDir work;
    QTemporaryDir out;
    ScriptedPrompter prompter;
    shell::Messages messages;
    data::DatabaseSession session;
    stations::Station station;
    shell::ClientSettings client;
    shell::CareModel careModel;
    std::unique_ptr<residents::ResidentList> list;
    users::CurrentLogin login;
    printlists::ListContext context;
    QStringList log;

private:
    QString m_root;
    int m_written = 0;
};

} // namespace trovix::test
