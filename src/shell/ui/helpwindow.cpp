/*
 * Displays local HTML pages in a modal window and confines the browser to one folder. HelpWindow
 * builds the layout and opens the first page; after that a touched link goes through linkTouched
 * and a picture or style sheet through loadResource. Both use resolveInside, which turns a URL
 * into a canonical path or an empty string. showFile makes its own check of the folder, reads the
 * bytes and has decodeHtml turn them into text. m_file, the page on show, is the base for relative
 * names.
 */
#include "shell/ui/helpwindow.h"

#include "data/session.h"
#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace trovix::shell::ui {

namespace {

// Help pages are small; anything larger is not one of ours and must not stall the
// terminal while it is read.
constexpr qint64 kMaxHelpFileBytes = 8 * 1024 * 1024;

// Both paths must be canonical, with links and ".." already resolved. The added "/" keeps
// "/help2/a.htm" from counting as part of "/help". An empty path, which Qt returns for a file that
// does not exist, is outside.
bool isInside(const QString &canonicalPath, const QString &canonicalFolder)
{
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty())
        return false;
    return canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Returns nothing for a file that is too large or cannot be opened, which looks the same as an
// empty file; showFile tells them apart by the size.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxHelpFileBytes || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxHelpFileBytes);
}

} // namespace

// --- HelpBrowser ---------------------------------------------------------------------------

HelpBrowser::HelpBrowser(QString helpFolder, QWidget *parent)
    : QTextBrowser(parent), m_folder(QFileInfo(helpFolder).canonicalFilePath())
{
    setObjectName(QStringLiteral("HelpView"));
    setOpenExternalLinks(false);
    // Links are followed by linkTouched, which keeps them inside the help folder.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::linkTouched);
}

QString HelpBrowser::decodeHtml(const QByteArray &bytes)
{
    // A byte order mark outranks a declared character set.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder::decoderForHtml(bytes).decode(bytes);
    static const QRegularExpression declared(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the declaration can be searched for before the
    // encoding is known. Only the first 4096 bytes are looked at.
    const QRegularExpressionMatch match = declared.match(QString::fromLatin1(bytes.left(4096)));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        // A name Qt does not know falls through to the UTF-8 attempt.
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // One invalid sequence anywhere rejects UTF-8 for the whole page; plain ASCII passes.
    if (!utf8.hasError())
        return text;
    QStringDecoder windows("windows-1252");
    // Whether Qt knows windows-1252 depends on how it was built, while Latin-1 is built in.
    return windows.isValid() ? QString(windows.decode(bytes)) : QString::fromLatin1(bytes);
}

// Accepts file URLs and names without a scheme; any other scheme gives an empty string. Names
// without a scheme start at the folder of the current page, or at the help folder while no page is
// shown.
QString HelpBrowser::resolveInside(const QUrl &url) const
{
    if (m_folder.isEmpty())
        return {};
    QString path;
    if (!url.scheme().isEmpty()) {
        if (!url.isLocalFile())
            return {};
        path = url.toLocalFile();
    } else {
        // Pages written on Windows name their pictures and neighbours with backslashes
        // and in any case; each part is looked up the way the tables are.
        QString current = m_file.isEmpty() ? m_folder : QFileInfo(m_file).absolutePath();
        // Empty parts are skipped, so a leading slash has no effect: "/a.htm" is looked up beside
        // the current page.
        const QStringList parts = url.path().split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return {};
        // From a page in /help/essen, "..\bilder\logo.gif" first goes up to /help, then looks up
        // "bilder" in it and "logo.gif" in that.
        for (const QString &part : parts) {
            if (part == QLatin1String("."))
                continue;
            if (part == QLatin1String(".."))
                current = QFileInfo(current).absolutePath();
            else
                current = data::DatabaseSession::childPath(current, part);
        }
        path = current;
    }
    // The walk above may leave the help folder on its way, so the test is made on the final
    // canonical path. A folder is refused as well as a missing file.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return isInside(canonical, m_folder) && QFileInfo(canonical).isFile() ? canonical : QString();
}

// When it returns false, the previous page and m_file stay as they were.
bool HelpBrowser::showFile(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!isInside(canonical, m_folder) || !QFileInfo(canonical).isFile())
        return false;
    const QByteArray bytes = readSmallFile(canonical);
    // No bytes from a file that has a size means that reading failed; a file that is really empty
    // is shown as a blank page.
    if (bytes.isEmpty() && QFileInfo(canonical).size() != 0)
        return false;
    // Set before setHtml, because the new page's relative pictures are resolved against the folder
    // of m_file.
    m_file = canonical;
    setHtml(decodeHtml(bytes));
    return true;
}

// Pictures are passed on as raw bytes for Qt to decode, other resources as text. A name that does
// not resolve gives an invalid QVariant.
QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    const QString path = resolveInside(name);
    if (path.isEmpty())
        return {};
    const QByteArray bytes = readSmallFile(path);
    if (type == QTextDocument::ImageResource)
        return bytes;
    return decodeHtml(bytes);
}

void HelpBrowser::linkTouched(const QUrl &link)
{
    // A bare "#part" scrolls within the current page, and an empty link does nothing.
    if (link.isRelative() && link.path().isEmpty()) {
        if (link.hasFragment())
            scrollToAnchor(link.fragment());
        return;
    }
    const QString path = resolveInside(link);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Links lead to htm and html files, in upper or lower case; others are ignored without a
    // message.
    if (path.isEmpty() || (suffix != QLatin1String("htm") && suffix != QLatin1String("html")))
        return;
    // The anchor belongs to the new page, so scrolling waits until that page has loaded.
    if (showFile(path) && link.hasFragment())
        scrollToAnchor(link.fragment());
}

// --- HelpWindow ----------------------------------------------------------------------------

QString HelpWindow::captionFor(const QString &title)
{
    return QStringLiteral("ZRB Trovix Onlinehilfe - Thema: ") + title;
}

HelpWindow::HelpWindow(const QString &title, const QString &filePath, const QString &settingsFolder,
                       QWidget *parent)
    : FramedDialog(parent)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(captionFor(title));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    auto *panel = new QLabel(title, this);
    panel->setObjectName(QStringLiteral("HelpTitlePanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMargin(8);
    QFont big = touchDialogFont();
    big.setPointSize(big.pointSize() + 4);
    panel->setFont(big);
    layout->addWidget(panel);

    // The folder of the first page becomes the limit for this browser; pages above it cannot be
    // reached.
    m_browser = new HelpBrowser(QFileInfo(filePath).absolutePath(), this);
    m_browser->showFile(filePath);
    layout->addWidget(m_browser, 1);

    auto *bar = new QHBoxLayout;
    auto *done = new QPushButton(QStringLiteral("Fertig"), this);
    done->setObjectName(QStringLiteral("HelpFertigBTN"));
    done->setMinimumSize(160, 60);
    done->setFont(touchDialogFont());
    bar->addStretch(1);
    bar->addWidget(done);
    layout->addLayout(bar);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    // Size limits are settled before the window exists, not pushed onto it later.
    layout->activate();
    // Takes four fifths of each side: 1920 x 1080 gives 1536 x 864. Centring comes afterwards
    // because it depends on the size.
    if (const QScreen *screen = screenFor(parent))
        resize(screen->geometry().size() * 4 / 5);
    centreOnScreen(this);

    // Without a settings folder there is no watcher, and closeWatcher() returns null. Closing by
    // the signal ends with Rejected, "Fertig" with Accepted. The connection is made before arming
    // so that a request finds its receiver.
    if (!settingsFolder.isEmpty()) {
        m_watcher = new DialogCloseWatcher(settingsFolder, this);
        connect(m_watcher, &DialogCloseWatcher::closeRequested, this, &QDialog::reject);
        m_watcher->arm();
    }
}

} // namespace trovix::shell::ui
