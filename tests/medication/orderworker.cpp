// A second process that writes doctor's orders while a terminal prints them, as the
// main program or another terminal would.
//   orderworker TABLE BNR COUNT
//       appends COUNT orders of resident BNR to TABLE (PD_ARZTVER), one write each:
//       medication "Nachtrag-0000", "Nachtrag-0001", ..., each with the remark
//       orderRemark(seq); prints "started" after the first
#include "orderremark.h"

#include "data/paradox/pxfile.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace trovix::data;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: orderworker TABLE BNR COUNT\n");
        return 2;
    }
    paradox::PxFile file;
    QString error;
    if (!file.open(args[1], true, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const FieldList fields = file.fieldDefs();
    auto at = [&](const char *name) { return indexOfField(fields, QString::fromLatin1(name)); };
    const int bnr = args[2].toInt();
    const int count = args[3].toInt();
    for (int seq = 0; seq < count; ++seq) {
        Record row(fields.size());
        row[at("INTNR")] = 100000 + seq;
        row[at("BNR")] = bnr;
        row[at("VerordGruppe")] = QStringLiteral("A");
        row[at("VON")] = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
        row[at("Medikament")] = trovix::test::orderName(seq);
        row[at("Morgens")] = QStringLiteral("1");
        row[at("Kuerzel")] = QStringLiteral("W2");
        const QString remark = trovix::test::orderRemark(seq);
        if (!remark.isEmpty())
            row[at("VOBemerkung")] = remark;
        if (!file.insert(row, nullptr, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (seq == 0) {
            std::printf("started\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
