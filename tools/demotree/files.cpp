#include "demotree/common.h"

#include "common/versioninfo.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringEncoder>

namespace trovix::demo {

using data::Value;

// The whole text is put together in memory before the folder is made or the file opened. Users and
// qualifications come from the shared demo lists, so the note follows changes made there, while
// the client and station names are typed in here.
bool writeDemoNotes(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    const QDate today = resolvedToday(options);
    QString out;
    out += QStringLiteral("Trovix demo installation\n"
                          "========================\n\n"
                          "Every name, password and key in this tree is invented demo data.\n"
                          "Dates are laid around %1.\n\n")
               .arg(today.toString(QStringLiteral("dd.MM.yyyy")));
    out += QStringLiteral("Client 1 \"Haus Abendsonne\" with station 1 \"Rosengarten\" and station 2 \"Lindenhof\".\n"
                          "Start the terminal with client 1 and station 1 or 2.\n\n");
    out += options.password.isEmpty()
               ? QStringLiteral("Tables are not encrypted.\n\n")
               : QStringLiteral("Tables are encrypted with the table password given when the tree was built.\n\n");
    out += QStringLiteral("Users (log in by short sign and password, or by key):\n\n");
    for (const DemoUser &u : demoUsers(today)) {
        // A negative width pads on the right, so the sign SB becomes "SB " and the columns line
        // up. The last call fills %3 to %5 in a single pass.
        out += QStringLiteral("  %1  password %2  %3, %4 (%5)\n")
                   .arg(u.kbz, -3)
                   .arg(u.password, -6)
                   .arg(u.name, u.vorname, u.qualifikation);
        out += QStringLiteral("      user identifier %1\n").arg(u.kennung);
        if (!u.keyId.isEmpty())
            out += QStringLiteral("      key %1, reader text %2\n").arg(u.keyId, keyTelegram(u.keyId));
        // An invalid date stands for a user without an end date, and the line is left out.
        if (u.bis.isValid())
            out += QStringLiteral("      valid until %1\n").arg(u.bis.toString(QStringLiteral("dd.MM.yyyy")));
        out += QStringLiteral("      %1\n\n").arg(u.note);
    }
    out += QStringLiteral("A key id can be given to the terminal as its 12-character test key (Alt+F9).\n\n");
    out += QStringLiteral("User-identifier login: with a file named LongSecurityKV.DAT in the program folder the\n"
                          "login dialog offers the user identifiers instead of the short sign, and the\n"
                          "identifier becomes the login name that records carry.\n\n");
    out += QStringLiteral("Qualifications (rank; a service that requires one may be signed from that rank up):\n");
    // Width 3 aligns the rank to the right: 5 is printed as two blanks and a 5.
    for (const Qualification &q : qualifications())
        out += QStringLiteral("  %1 %2\n").arg(q.rank, 3).arg(QString::fromUtf8(q.name));
    // The folder named here is the one writePictures fills with slides; change both together.
    out += QStringLiteral("\nIdle screen: the logos and the empty-mailbox picture are in Bilder. For a slide\n"
                          "show instead of the moving logo, switch it on in the options and choose the\n"
                          "folder %1.\n")
               .arg(QDir(root).filePath(QStringLiteral("Bilder/DiaShow")));

    if (!ensureFolder(root, error))
        return false;
    const QString path = QDir(root).filePath(QStringLiteral("DEMO.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.toUtf8()) < 0)
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (created)
        created->append(path);
    return true;
}

bool writeInstallationFiles(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created)
{
    // The result is not looked at here: if the folder cannot be made, opening the first file below
    // fails and fills in error.
    QDir().mkpath(root);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(root).filePath(name));
        // Comparing with the full size makes a short write count as a failure too.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
            return false;
        }
        if (created)
            created->append(f.fileName());
        return true;
    };
    // The main program the terminal checks for, reduced to its version block, and the
    // installation settings with the table password (demo tables: none unless asked).
    return write(QStringLiteral("KURVANTO.EXE"), makeVersionedStandIn(options.mainProgramVersion))
           && write(QStringLiteral("TROVIX.INI"),
                    QByteArray("[Datenbank]\r\nTabellenPasswort=") + options.password + QByteArray("\r\n"));
}

namespace {

// Pictures are drawn from shapes only: the builder runs without a display and fonts.
QImage logoPicture(bool tablet)
{
    // Both variants share one drawing; tablet changes only the colour at the right end of the
    // band.
    QImage image(500, 169, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the band leaves the margins uncovered, so the
    // background must be filled first.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 500, 0);
    band.setColorAt(0, QColor(0x1B, 0x4F, 0x8A));
    band.setColorAt(1, tablet ? QColor(0x2E, 0x9E, 0x6B) : QColor(0x4A, 0x90, 0xD9));
    p.setBrush(band);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(10, 20, 480, 129), 30, 30);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(55, 45, 26, 79));   // a cross: care
    p.drawRect(QRectF(29, 71, 79, 26));
    QPainterPath wave;
    wave.moveTo(140, 110);
    // Eight curves of 40 pixels each, from x 140 to 460. The remainder of x by 80 alternates
    // between 60 and 20, so the control point is at y 60 for x 140, at 130 for x 180, and so on,
    // giving crests and troughs in turn.
    for (int x = 140; x <= 420; x += 40)
        wave.quadTo(x + 20, x % 80 == 60 ? 60 : 130, x + 40, 95);
    // With the white brush still set, drawPath would also fill the area enclosed by the curve.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wave);
    return image;
}

// Size, background and pen match fullMailboxPicture, which draws its envelope four pixels lower,
// beneath a red mark.
QImage mailboxPicture()
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(0xF7, 0xF6, 0xF5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRect(QRectF(6, 12, 36, 24));     // an empty envelope
    p.drawLine(QPointF(6, 12), QPointF(24, 26));
    p.drawLine(QPointF(42, 12), QPointF(24, 26));
    return image;
}

QImage slidePicture(int n)
{
    const QList<QColor> skies{QColor(0x87, 0xCE, 0xEB), QColor(0xF4, 0xA4, 0x60), QColor(0x2F, 0x4F, 0x7F)};
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    // The remainder lets the colours repeat for n of 3 and above; n must not be negative.
    sky.setColorAt(0, skies.at(n % skies.size()));
    sky.setColorAt(1, Qt::white);
    // This covers the whole image, so no separate fill is needed before it.
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    // The centre lies at x 150, 400 and 650 for n 0 to 2. At n 3 it would be 900, and the sun
    // would fall outside the 800 pixel width.
    p.drawEllipse(QPointF(150 + 250 * n, 140), 60, 60);   // the sun moves from slide to slide
    p.setBrush(QColor(0x3C, 0x8D, 0x2F));
    // The ellipse reaches beyond the left, right and lower edges, so only its upper arc shows,
    // with the top at y 420.
    p.drawEllipse(QRectF(-200, 420, 1200, 400));          // a hill
    return image;
}

} // namespace

bool writePictures(const QString &root, QString *error, QStringList *created)
{
    const QString pictures = QDir(root).filePath(QStringLiteral("Bilder"));
    const QString slides = QDir(pictures).filePath(QStringLiteral("DiaShow"));
    // Making the inner folder makes Bilder as well. This has to come first, because saving an
    // image does not create folders.
    if (!QDir().mkpath(slides))
        return fail(error, QStringLiteral("cannot make %1").arg(slides));
    // QImage::save returns only success or failure, so the message can name the path but no cause.
    // A null image also fails here, which covers resident picture bytes that cannot be decoded.
    auto save = [&](const QImage &image, const QString &path, const char *format) {
        if (!image.save(path, format))
            return fail(error, QStringLiteral("cannot write %1").arg(path));
        if (created)
            created->append(path);
        return true;
    };
    if (!save(logoPicture(false), QDir(pictures).filePath(QStringLiteral("kv_tx_anmeldung.jpg")), "JPG")
        || !save(logoPicture(true), QDir(pictures).filePath(QStringLiteral("kv_tx_anmeldung_i.jpg")), "JPG")
        || !save(mailboxPicture(), QDir(pictures).filePath(QStringLiteral("Post_leer.bmp")), "BMP")
        || !save(QImage::fromData(residentPicture(0)), QDir(pictures).filePath(QStringLiteral("People.JPG")), "JPG"))
        return false;
    // File names count from 1 while the pictures count from 0: Bild1.jpg holds slide 0.
    for (int n = 0; n < 3; ++n)
        if (!save(slidePicture(n), QDir(slides).filePath(QStringLiteral("Bild%1.jpg").arg(n + 1)), "JPG"))
            return false;
    return true;
}

bool writeHelpPages(const QString &root, QString *error, QStringList *created)
{
    const QString folder = QDir(root).filePath(QStringLiteral("Hilfe/Trovix"));
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot make %1").arg(folder));
    struct Page {
        const char *topic;
        const char *title;
        const char *text;
    };
    // The topic becomes the file name, as in 0036.htm. Titles and texts go into the page
    // unescaped, so they must already be valid HTML.
    static const Page pages[] = {
        {"0000", "Grundlagen",
         "<p>Melden Sie sich mit Ihrem Schlüssel am Leser an (im Tablet-Modus: Bildschirm antippen, "
         "Kürzel und Passwort eingeben). Wählen Sie dann ein Programm aus.</p>"
         "<p>Jede Seite endet mit <b>Fertig</b> (speichern) oder <b>Abbruch</b> (verwerfen). "
         "Nehmen Sie den Schlüssel ab, um sich abzumelden.</p>"},
        {"0036", "weitere Erfassungsprogramme",
         "<p>Hier finden Sie die selteneren Protokolle: Hygiene, Miktion, Stuhlgang, Ein- und Ausfuhr "
         "und den Verlauf selbstschützender Maßnahmen.</p>"},
        {"0039", "Dienstprogramme",
         "<p>Die Optionen dieses Terminals (nur mit der Berechtigung für den Mandantenstamm), "
         "der Neustart und der Wechsel des Wohnbereichs.</p>"},
    };
    for (const Page &page : pages) {
        // Both places marked %1 receive the title. The two values are filled in together, so a
        // percent sign in a title is not taken for a marker.
        const QString html = QStringLiteral("<html><head><meta charset=\"windows-1252\"><title>%1</title></head>"
                                            "<body><h2>%1</h2>%2</body></html>\r\n")
                                 .arg(QString::fromUtf8(page.title), QString::fromUtf8(page.text));
        const QString path = QDir(folder).filePath(QLatin1String(page.topic) + QStringLiteral(".htm"));
        QFile file(path);
        // Latin-1 agrees with the declared windows-1252 for the umlauts used here: ü becomes the
        // single byte FC. Characters found only in windows-1252, such as the euro sign or curly
        // quotes, would be lost.
        QStringEncoder encoder(QStringEncoder::Latin1);
        const QByteArray bytes = encoder.encode(html);
        // The length is checked against the encoded bytes, which are what reaches the disk.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        if (created)
            created->append(path);
    }
    return true;
}

} // namespace trovix::demo
