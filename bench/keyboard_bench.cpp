// How long the nurse waits for the on-screen keyboard after touching a field: from the
// touch until the keyboard window (with its cover over the windows behind) is shown and
// painted. Timed by hand around the show, in the keyboard window's own loop, for the
// window's first opening in a run and for every later one; with the terminal's key
// pictures and without them. Runs under the offscreen platform, or under Xvfb with
// QT_QPA_PLATFORM=xcb (xvfb-run -s "-screen 0 1024x768x24").
#include "shell/inputrules.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/look.h"
#include "shell/ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QDialog>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace trovix;

namespace {

// A program folder with the key pictures of every set, as an installation has them.
bool writeKeyPictures(const QString &programFolder)
{
    const QString pictures = QDir(programFolder).filePath(QStringLiteral("Bilder"));
    if (!QDir().mkpath(pictures))
        return false;
    for (const char *set : {"42", "52", "62"}) {
        for (const char *state : {"normal", "down"}) {
            for (const char *colour : {"blue", "white"}) {
                QImage key(60, 60, QImage::Format_RGB32);
                key.fill(QColor(0x2B, 0x4F, 0x81));
                QPainter(&key).fillRect(4, 4, 52, 52, QColor(0xE0, 0xE8, 0xF0));
                const QString name = QStringLiteral("key_%1_%2_%3.bmp")
                                         .arg(QLatin1String(state), QLatin1String(set), QLatin1String(colour));
                if (!key.save(QDir(pictures).filePath(name), "BMP"))
                    return false;
            }
        }
    }
    return true;
}

// The windows behind: the terminal's main window in its look on the program
// selection, and over it a dialog with the field the nurse touches.
struct Screen {
    shell::ui::MainWindow main{{}};
    QDialog dialog{&main};
    QLineEdit *field = nullptr;

    Screen()
    {
        shell::ui::applyLook(&main, {0, true, false});
        main.fitToScreen(QGuiApplication::primaryScreen()->geometry());
        main.show();
        auto *layout = new QVBoxLayout(&dialog);
        field = new QLineEdit(QStringLiteral("Meier"), &dialog);
        field->setObjectName(QStringLiteral("NameEdit"));
        layout->addWidget(field);
        dialog.setGeometry(212, 150, 600, 350);
        dialog.show();
    }
};

// One touch: the time until the window is up (exposed on the screen) and painted; it
// is then closed unseen.
qint64 openOnce(Screen &screen, const shell::KeyboardOptions &options)
{
    QElapsedTimer clock;
    qint64 nanoseconds = -1;
    // Turn by turn of the window's own loop until the screen shows it.
    std::function<void()> look = [&] {
        auto *window = qobject_cast<shell::KeyboardWindow *>(QApplication::activeModalWidget());
        if (!window || !window->windowHandle() || !window->windowHandle()->isExposed()) {
            if (clock.elapsed() < 5000)
                QTimer::singleShot(0, qApp, look);
            else if (window)
                window->reject();
            return;
        }
        window->repaint();
        nanoseconds = clock.nsecsElapsed();
        window->reject();
    };
    QTimer::singleShot(0, qApp, look);
    shell::KeyboardRequest request;
    request.prompt = QStringLiteral(" ");
    clock.start();
    shell::KeyboardWindow::edit(screen.field, request, options);
    return nanoseconds;
}

// The first keyboard of the process, as at the first touch after the terminal started:
// once per run, before any other.
void KeyboardWindowFirstOfTheProcess(benchmark::State &state)
{
    QTemporaryDir folder;
    shell::KeyboardOptions options;
    options.programFolder = folder.path();
    options.settingsFolder = folder.path();
    Screen screen;
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const qint64 ns = openOnce(screen, options);
        if (ns < 0) {
            state.SkipWithError("the keyboard window did not come up");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
}
BENCHMARK(KeyboardWindowFirstOfTheProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void KeyboardWindowAppears(benchmark::State &state)
{
    const bool pictures = state.range(0) != 0;
    const bool later = state.range(1) != 0;
    QTemporaryDir folder;
    if (pictures && !writeKeyPictures(folder.path())) {
        state.SkipWithError("the key pictures could not be written");
        return;
    }
    shell::KeyboardOptions options;
    options.programFolder = folder.path();
    options.settingsFolder = folder.path();
    options.useTransKeyboard = true;
    auto screen = std::make_unique<Screen>();
    QCoreApplication::processEvents();
    if (later)
        openOnce(*screen, options);   // the run has opened it before
    for (auto _ : state) {
        const qint64 ns = openOnce(*screen, options);
        if (ns < 0) {
            state.SkipWithError("the keyboard window did not come up");
            return;
        }
        state.SetIterationTime(double(ns) / 1e9);
        if (!later) {
            // A new window behind for the next round: nothing kept from this one.
            screen = std::make_unique<Screen>();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    state.SetLabel(QStringLiteral("%1, %2").arg(pictures ? QStringLiteral("key pictures") : QStringLiteral("plain keys"),
                                               later ? QStringLiteral("opened before") : QStringLiteral("first opening"))
                       .toStdString());
}
BENCHMARK(KeyboardWindowAppears)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless told otherwise: under Xvfb (QT_QPA_PLATFORM=xcb) the window is
    // shown the way a kiosk without a window manager shows it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
