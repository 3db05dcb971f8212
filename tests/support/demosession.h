#pragma once

// A demo tree built for one day in a folder of its own, with a database session on its
// client 1 and station 1 as a terminal there would have: for the tests that read what
// the demo tree's builders wrote. The test links the demo tree.
#include "data/session.h"
#include "demotree.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

namespace trovix::test {

struct DemoSession {
    QTemporaryDir dir;
    QString root;   // with its trailing '/', as the program folder is given
    data::DatabaseSession session;

    // Builds the tree as of `today`; the reason when it or the session cannot be made.
    QString open(const QDate &today)
    {
        root = dir.path() + QLatin1Char('/');
        demo::DemoTreeOptions options;
        options.today = today;
        QString error;
        if (!demo::buildDemoTree(dir.path(), options, &error))
            return error;
        session.setProgramFolder(root);
        if (!QDir().mkpath(root + QStringLiteral("work")))
            return QStringLiteral("no work folder in ") + root;
        session.setWorkFolder(root + QStringLiteral("work"));
        if (session.initialise() != data::DatabaseSession::InitResult::Ready)
            return QStringLiteral("the session on the demo tree is not ready");
        if (!session.setClient(QStringLiteral("1")) || !session.setStation(QStringLiteral("1")))
            return QStringLiteral("client 1 or station 1 of the demo tree cannot be chosen");
        return {};
    }
};

} // namespace trovix::test
