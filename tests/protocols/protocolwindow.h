#pragma once

// The protocol fixture with the terminal's main window around it: protocol pages are
// installed into the window as the installer does, opened by their program buttons,
// and the frame reaches the window's tabs, "Info" and the cancelled marker.
#include "protocolfixture.h"

#include "protocols/ui/protocolbinding.h"
#include "protocols/ui/windowpagehost.h"
#include "shell/terminalcontext.h"
#include "shell/ui/look.h"
#include "shell/ui/mainwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <memory>

namespace trovix::test {

class ProtocolWindow : public ProtocolFixture {
public:
    ProtocolWindow()
    {
        context.programFolder = root;
        context.settingsFolder = root + QStringLiteral("settings");
        QDir().mkpath(context.settingsFolder);
        shell::ui::MainWindow::Hooks hooks;
        hooks.writeEvent = [this](const QString &line) { events << line; };
        window = std::make_unique<shell::ui::MainWindow>(hooks);
        window->setTerminal(&context, &messages);
        shell::ui::applyLook(window.get(), {0, true, false});
        windowHost = std::make_unique<protocols::ui::WindowPageHost>(*window);
        window->setGeometry(0, 0, 1024, 768);
    }

    // The frame's environment with the window as its page host.
    protocols::FrameEnvironment windowEnvironment()
    {
        protocols::FrameEnvironment env = environment();
        env.host = windowHost.get();
        return env;
    }

    protocols::ui::ProtocolBinding::Environment bindingEnvironment()
    {
        protocols::ui::ProtocolBinding::Environment env;
        env.window = window.get();
        env.keyboard = [this] { return keyboard; };
        env.keyboardLog = [this](const QString &line) { events << line; };
        env.settingsFolder = context.settingsFolder;
        env.showStornoInfo = [this](const services::Storno::Info &info) { shownInfos << info; };
        return env;
    }

    // The status bar's "STORNIERT" as the nurse sees it.
    bool cancelledMarkerShown() const
    {
        auto *marker = window->findChild<QLabel *>(QStringLiteral("StornoPanel"));
        return marker && marker->isVisibleTo(window.get()) && marker->text() == QStringLiteral("STORNIERT");
    }
    bool infoEnabled() const { return window->infoButton()->isEnabled(); }

    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    shell::TerminalContext context;
    // Typed on the field itself unless a test asks for the keyboard window.
    shell::KeyboardOptions keyboard{.useExternalKeyboard = true};
    QList<services::Storno::Info> shownInfos;
    std::unique_ptr<shell::ui::MainWindow> window;
    std::unique_ptr<protocols::ui::WindowPageHost> windowHost;
};

} // namespace trovix::test
