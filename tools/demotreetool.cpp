// trovix-demo-tree DIR: builds the demo installation into DIR, the folder the
// terminal's executable would lie in.

#include "demotree.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// Checks the whole command line before anything is built: argument count, then the date, then
// whether DIR holds tables already. Each refusal prints to standard error and returns 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trovix-demo-tree"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds a shared folder tree with demo data: users, client 1 with stations 1 and 2, "
                       "residents and a service catalogue. DEMO.txt in DIR lists the demo users."));
    parser.addHelpOption();
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Replace the tables of the tree when DIR holds them already."));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Encrypt the tables with this table password."),
                                      QStringLiteral("word"));
    const QCommandLineOption today(QStringLiteral("today"),
                                   QStringLiteral("Lay the dates around this day instead of the current one."),
                                   QStringLiteral("yyyy-mm-dd"));
    parser.addOption(force);
    parser.addOption(password);
    parser.addOption(today);
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Program folder of the tree."));
    // Ends the program itself on --help or an unknown option, so the code below sees only options
    // that were declared above.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        err << "usage: trovix-demo-tree [--force] [--password WORD] [--today YYYY-MM-DD] DIR\n";
        return 1;
    }

    trovix::demo::DemoTreeOptions options;
    options.replace = parser.isSet(force);
    options.password = parser.value(password).toLatin1();
    // Without --today the date in the options keeps its default. A given date must be ISO text
    // such as 2024-02-29; 2023-02-29 does not exist, comes back invalid and is refused.
    if (parser.isSet(today)) {
        options.today = QDate::fromString(parser.value(today), Qt::ISODate);
        if (!options.today.isValid()) {
            err << "trovix-demo-tree: not a date: " << parser.value(today) << "\n";
            return 1;
        }
    }

    const QString root = QDir(args.first()).absolutePath();
    // Looked up before building so that a run without --force stops with nothing written. The
    // message names the first table found and adds ", ..." when there are more.
    const QStringList existing = trovix::demo::existingTables(root);
    if (!existing.isEmpty() && !options.replace) {
        err << "trovix-demo-tree: " << QDir::toNativeSeparators(root) << " holds tables already ("
            << QDir(root).relativeFilePath(existing.first()) << (existing.size() > 1 ? ", ..." : "")
            << "); use --force to replace the demo tables\n";
        return 1;
    }

    QString error;
    QStringList created;
    const bool ok = trovix::demo::buildDemoTree(root, options, &error, &created);
    const QDir base(root);
    // Printed before the result is tested, so after a failure halfway the user still sees which
    // files were made. Paths are shown relative to DIR.
    for (const QString &path : created)
        out << "created " << base.relativeFilePath(path) << "\n";
    if (!ok) {
        err << "trovix-demo-tree: " << error << "\n";
        return 1;
    }
    out << "demo tree in " << QDir::toNativeSeparators(root) << ": " << created.size()
        << " files; see DEMO.txt for the users\n";
    return 0;
}
