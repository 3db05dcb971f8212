#pragma once

// A client folder with the terminal's session on it, as after a login: a program folder
// holding the user key table the session looks for, client "1" below it and a work
// folder. Tests put their tables into path(); the code under test opens them through
// `session`, with its password and lock wait.

#include "data/paradox/pxtable.h"
#include "data/session.h"

#include <QDir>
#include <QTemporaryDir>

namespace trovix::test {

class ClientFolder {
public:
    ClientFolder()
    {
        if (!m_root.isValid())
            return;
        const QDir root(m_root.path());
        data::FieldList keyFields;
        QString error;
        m_ok = root.mkpath(QStringLiteral("1")) && root.mkpath(QStringLiteral("work"))
               && data::parseFieldList(QStringLiteral("KEY:A20"), &keyFields, &error)
               && data::PxTable::create(root.path(), QStringLiteral("GP_UserKey.DB"), keyFields, {}, &error);
        session.setProgramFolder(root.path());
        session.setWorkFolder(root.filePath(QStringLiteral("work")));
        m_ok = m_ok && session.initialise() == data::DatabaseSession::InitResult::Ready
               && session.setClient(QStringLiteral("1"));
    }

    bool isValid() const { return m_ok; }
    QString path() const { return session.folder(data::DatabaseSession::Folder::Client); }
    QString filePath(const QString &name) const { return QDir(path()).filePath(name); }

private:
    QTemporaryDir m_root;
    bool m_ok = false;

public:
    data::DatabaseSession session;
};

} // namespace trovix::test
