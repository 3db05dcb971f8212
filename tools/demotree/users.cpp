#include "demotree/common.h"

#include <QMap>

namespace trovix::demo {

using data::Value;

namespace {

struct UserRecord {
    DemoUser user;
    QStringList clients;                   // F1..F5
    QStringList moreClients;               // F6..F25 of GP_USER2
    QString lastClient;
    QString lastStation;
    QMap<int, QMap<int, int>> rights;      // client -> right number -> value; absent = empty field
};

QMap<int, int> allRights(int value)
{
    QMap<int, int> rights;
    for (int right : tables::rightNumbers())
        rights.insert(right, value);
    return rights;
}

// The cast of the demo: a qualified nurse who may do everything, a carer with the
// rights a carer has, the head of nursing who logs in by identifier, a user whose
// access has run out, one who works for another client only, and one who is named
// for the client but has no rights there. Passwords and key identifiers are demo
// data, published in DEMO.txt.
QList<UserRecord> userRecords(const QDate &today)
{
    QList<UserRecord> users;

    UserRecord sb;
    sb.user = {1, QStringLiteral("SB"), QStringLiteral("s.brandt"), QStringLiteral("rose"), QStringLiteral("Brandt"),
               QStringLiteral("Sabine"), QStringLiteral("Pflegefachkraft"), QStringLiteral("0A1B2C3D4E5F"), QDate(),
               QStringLiteral("Pflegefachkraft, alle Rechte")};
    sb.clients = {QStringLiteral("1")};
    sb.lastClient = QStringLiteral("1");
    sb.lastStation = QStringLiteral("1");
    sb.rights.insert(kDemoClient, allRights(4));
    users << sb;

    // A carer: records services, reports and protocols, only views medication and
    // attendance, no options page. His client comes from GP_USER2, as it does for
    // users who were given more clients than F1..F5 hold.
    UserRecord mk;
    mk.user = {2, QStringLiteral("MK"), QStringLiteral("m.keller"), QStringLiteral("linde"), QStringLiteral("Keller"),
               QStringLiteral("Markus"), QStringLiteral("Pflegehelfer/in"), QStringLiteral("1F2E3D4C5B6A"), QDate(),
               QStringLiteral("Pflegehelfer, eingeschränkte Rechte, Mandant über GP_USER2")};
    mk.moreClients = {QStringLiteral("1")};
    mk.rights.insert(kDemoClient, {{7, 1}, {22, 3}, {24, 3}, {26, 3}, {27, 3}, {29, 3}, {30, 3}, {32, 3}, {33, 2},
                                   {35, 2}, {41, 1}, {52, 3}, {67, 3}, {80, 3}, {81, 3}, {104, 2}});
    users << mk;

    // Empty right fields count as full access; the head of nursing shows that.
    UserRecord ah;
    ah.user = {3, QStringLiteral("AH"), QStringLiteral("a.hoffmann"), QStringLiteral("sonne"),
               QStringLiteral("Hoffmann"), QStringLiteral("Anna"), QStringLiteral("Pflegedienstleitung"), QString(),
               QDate(), QStringLiteral("Pflegedienstleitung, ohne Schlüssel, Mandant in F3")};
    ah.clients = {QString(), QString(), QStringLiteral("1")};
    QMap<int, int> ahRights = allRights(4);
    ahRights.remove(81);
    ahRights.remove(104);
    ah.rights.insert(kDemoClient, ahRights);
    users << ah;

    UserRecord tw;
    tw.user = {4, QStringLiteral("TW"), QStringLiteral("t.wagner"), QStringLiteral("ahorn"), QStringLiteral("Wagner"),
               QStringLiteral("Thomas"), QStringLiteral("Altenpflegehelfer/in"), QStringLiteral("2B4D6F8A0C1E"),
               today.addDays(-31), QStringLiteral("Zugang abgelaufen")};
    tw.clients = {QStringLiteral("1")};
    tw.rights.insert(kDemoClient, {{22, 3}, {24, 3}, {27, 3}, {30, 3}, {32, 3}, {33, 2}});
    users << tw;

    UserRecord lr;
    lr.user = {5, QStringLiteral("LR"), QStringLiteral("l.roth"), QStringLiteral("birke"), QStringLiteral("Roth"),
               QStringLiteral("Lisa"), QStringLiteral("Pflegefachkraft"), QStringLiteral("3C5E7092B4D6"), QDate(),
               QStringLiteral("nur Mandant 2, kein Zugang zu Mandant 1")};
    lr.clients = {QStringLiteral("2")};
    lr.rights.insert(2, allRights(4));
    users << lr;

    // Named for client 1 in F3, but the main program never gave her rights there: the
    // login is refused for want of rights, not of the client.
    UserRecord pw;
    pw.user = {6, QStringLiteral("PW"), QStringLiteral("p.wolf"), QStringLiteral("tulpe"), QStringLiteral("Wolf"),
               QStringLiteral("Petra"), QStringLiteral("Hilfskraft"), QStringLiteral("4D6F8091A2B3"), QDate(),
               QStringLiteral("Mandant 1 in F3, aber ohne Benutzerrechte (GP_USERID)")};
    pw.clients = {QString(), QString(), QStringLiteral("1")};
    users << pw;

    return users;
}

QList<NamedRow> userRows(const QList<UserRecord> &users)
{
    QList<NamedRow> rows;
    for (const UserRecord &u : users) {
        NamedRow row = {{QStringLiteral("INTNR"), u.user.intnr},
                        {QStringLiteral("KBZ"), u.user.kbz},
                        {QStringLiteral("BenutzerKennung"), u.user.kennung},
                        {QStringLiteral("PASS"), u.user.password},
                        {QStringLiteral("BIS"), date(u.user.bis)},
                        {QStringLiteral("AKTIV"), QStringLiteral("F")},
                        {QStringLiteral("Name"), u.user.name},
                        {QStringLiteral("Vorname"), u.user.vorname},
                        {QStringLiteral("Qualifikation"), u.user.qualifikation}};
        for (int i = 0; i < u.clients.size(); ++i) {
            if (!u.clients[i].isEmpty())
                row.append({QStringLiteral("F%1").arg(i + 1), u.clients[i]});
        }
        if (!u.lastClient.isEmpty())
            row.append({QStringLiteral("LASTMAND"), u.lastClient});
        if (!u.lastStation.isEmpty())
            row.append({QStringLiteral("LASTSTAT"), u.lastStation});
        rows << row;
    }
    return rows;
}

QList<NamedRow> user2Rows(const QList<UserRecord> &users)
{
    QList<NamedRow> rows;
    for (const UserRecord &u : users) {
        NamedRow row = {{QStringLiteral("UserID"), u.user.intnr}};
        for (int i = 0; i < u.moreClients.size(); ++i)
            row.append({QStringLiteral("F%1").arg(i + 6), u.moreClients[i]});
        rows << row;
    }
    return rows;
}

QList<NamedRow> rightRows(const QList<UserRecord> &users)
{
    // Keyed on (Mandant, USERID): the rows go in key order, client by client.
    QMap<QPair<int, int>, NamedRow> ordered;
    for (const UserRecord &u : users) {
        for (auto client = u.rights.cbegin(); client != u.rights.cend(); ++client) {
            NamedRow row = {{QStringLiteral("Mandant"), client.key()}, {QStringLiteral("USERID"), u.user.intnr}};
            for (auto right = client.value().cbegin(); right != client.value().cend(); ++right)
                row.append({QString::number(right.key()), right.value()});
            ordered.insert({client.key(), u.user.intnr}, row);
        }
    }
    return ordered.values();
}

QList<NamedRow> keyRows(const QList<UserRecord> &users)
{
    QList<NamedRow> rows;
    for (const UserRecord &u : users) {
        if (!u.user.keyId.isEmpty())
            rows << NamedRow{{QStringLiteral("UserID"), u.user.intnr}, {QStringLiteral("KeyID"), keyTelegram(u.user.keyId)}};
    }
    return rows;
}

QList<NamedRow> clientRows()
{
    // Client 2 has no folder in the tree: it is there for the user who works only for it.
    return {{{QStringLiteral("ENR"), 1}, {QStringLiteral("KBZ"), QStringLiteral("Haus Abendsonne")},
             {QStringLiteral("EART"), QStringLiteral("Stationäre Pflege")}},
            {{QStringLiteral("ENR"), 2}, {QStringLiteral("KBZ"), QStringLiteral("Tagespflege Am Park")},
             {QStringLiteral("EART"), QStringLiteral("Tagespflege")}}};
}

} // namespace

namespace tables {

QList<int> rightNumbers()
{
    return {7, 22, 24, 26, 27, 29, 30, 32, 33, 35, 41, 52, 67, 80, 81, 104};
}

// Users are found by INTNR from every other user table, so that is the key; the
// look-ups by short sign work on an index of the view.
TableDef gpUser()
{
    return {QStringLiteral("GP_USER.DB"),
            joinFields({QStringLiteral("INTNR:I,KBZ:A10,BenutzerKennung:A40,PASS:A20,BIS:D,AKTIV:A1"),
                        QStringLiteral("Name:A40,Vorname:A40"), numbered(QStringLiteral("F"), 1, 5, QStringLiteral("A10")),
                        QStringLiteral("LASTMAND:A10,LASTSTAT:A10,Qualifikation:A40")}),
            1};
}

TableDef gpUser2()
{
    return {QStringLiteral("GP_USER2.DB"),
            joinFields({QStringLiteral("UserID:I"), numbered(QStringLiteral("F"), 6, 25, QStringLiteral("A10"))}), 1};
}

TableDef gpUserId()
{
    QStringList rights;
    for (int right : rightNumbers())
        rights << QStringLiteral("%1:S").arg(right);
    return {QStringLiteral("GP_USERID.DB"),
            joinFields({QStringLiteral("Mandant:I,USERID:I"), rights.join(QLatin1Char(','))}), 2};
}

// A user may have several keys and a key may move between users: no key.
TableDef gpUserKey()
{
    return {QStringLiteral("GP_UserKey.DB"), QStringLiteral("UserID:I,KeyID:A30,KeyID1:A1"), 0};
}

TableDef gpFstamm()
{
    return {QStringLiteral("GP_FSTAMM.DB"), QStringLiteral("ENR:I,KBZ:A40,EART:A40"), 1};
}

} // namespace tables

QList<DemoUser> demoUsers(const QDate &today)
{
    QList<DemoUser> users;
    for (const UserRecord &u : userRecords(today))
        users << u.user;
    return users;
}

QString keyTelegram(const QString &keyId)
{
    // Start byte, the six key bytes, end byte and their exclusive-or, each as two
    // upper-case hexadecimal digits; tst_demotree holds it against the key reader's own.
    quint8 check = 0;
    for (const char byte : QByteArray::fromHex(keyId.toLatin1()))
        check ^= quint8(byte);
    return (QStringLiteral("02") + keyId + QStringLiteral("03")
            + QStringLiteral("%1").arg(check, 2, 16, QLatin1Char('0')))
        .toUpper();
}

bool buildProgramFolder(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    const QList<UserRecord> users = userRecords(resolvedToday(options));
    return createTable(root, tables::gpUser(), userRows(users), options, error, created)
           && createTable(root, tables::gpUser2(), user2Rows(users), options, error, created)
           && createTable(root, tables::gpUserId(), rightRows(users), options, error, created)
           && createTable(root, tables::gpUserKey(), keyRows(users), options, error, created)
           && createTable(root, tables::gpFstamm(), clientRows(), options, error, created);
}

} // namespace trovix::demo
