// The program: the application titled "Velkor" and its one window.
#include <QLocale>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/code_page.h"
#include "conversion/decimal_separator.h"
#include "io/messages.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/widget_text.h"
#include "velkor_version.h"

namespace {

// Qt aborts with a long message when it finds no display; say it in one line.
bool DisplayAvailable() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

constexpr const char* kHelp =
    "Usage: velkor [FILE]\n"
    "Converts geocache database exports, GPX files and pocket queries into POI Warner\n"
    "files for navigation devices.\n"
    "FILE, an export (GC... or NC...), a GPX file or a pocket query (a zip archive of\n"
    "GPX files), is loaded into the input pane as Read loads it.\n"
    "\n"
    "  -h, --help  Show this help and exit.\n"
    "  --version   Show the version and exit.\n"
    "\n"
    "velkor-convert does the same from the command line, without a window.\n";

// Help and version answer in the terminal, before any window or display.
std::optional<int> AnswerInTerminal(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (argument == "--version") {
            std::fputs("velkor " VELKOR_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}

// An option is shown as messages show a name, so that nothing of it acts
// on the terminal.
int UsageError(std::string_view problem) {
    const std::string text = velkor::TerminalText(velkor::messages::UsageErrorText("velkor", problem));
    std::fputs(text.c_str(), stderr);
    return 2;
}

int UnknownOptionError(const std::string& option) {
    return UsageError(velkor::messages::UnknownWord(velkor::messages::kUnknownOption, option));
}

// The options Qt takes for itself (any of them also with "--"), those
// followed by a value first.
constexpr std::string_view kQtOptionsWithValue[] = {"-platform",
                                                    "-platformpluginpath",
                                                    "-platformtheme",
                                                    "-plugin",
                                                    "-qwindowgeometry",
                                                    "-qwindowicon",
                                                    "-qwindowtitle",
                                                    "-display",
                                                    "-geometry",
                                                    "-style",
                                                    "-stylesheet",
                                                    "-session",
                                                    "-name",
                                                    "-title",
                                                    "-visual"};
constexpr std::string_view kQtFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// Before there is a display to hand Qt its options: the first argument that
// is an option neither Velkor's nor Qt's.
std::optional<std::string> UnknownOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (!argument.starts_with('-') || argument == "-") continue;
        const std::string_view name =
            (argument.starts_with("--") ? argument.substr(1) : argument).substr(0, argument.find('='));
        const auto known = [&](const auto& list) {
            return std::find(std::begin(list), std::end(list), name) != std::end(list);
        };
        if (known(kQtOptionsWithValue)) {
            if (argument.find('=') == std::string_view::npos) ++i;  // its value
            continue;
        }
        if (!known(kQtFlags)) return std::string(argument);
    }
    return std::nullopt;
}

// Runs what after the window was first exposed and drawn (from the event
// loop, so that the drawing comes first).
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow* window, std::function<void()> what) : QObject(window), what_(std::move(what)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(what_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> what_;
};

void OnceExposed(QWidget& widget, std::function<void()> what) {
    new ExposeWatch(widget.windowHandle(), std::move(what));
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit makes Write fail with its message, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const std::optional<int> status = AnswerInTerminal(argc, argv)) return *status;
    // A mistyped option is reported as such, display or not.
    if (const std::optional<std::string> unknown = UnknownOption(argc, argv); unknown && !DisplayAvailable())
        return UnknownOptionError(*unknown);
    if (!DisplayAvailable()) {
        const std::string text =
            velkor::TerminalText("velkor: " + std::string(velkor::messages::kNoDisplay) + "\n");
        std::fputs(text.c_str(), stderr);
        return 1;
    }
    velkor::Application app(argc, argv);
    // Qt has taken its own options (-platform and the like) out of argv by
    // now; what is left are file names, kept as the bytes they are.
    std::vector<std::string> files(argv + 1, argv + argc);
    for (const std::string& argument : files) {
        if (argument.starts_with('-') && argument != "-") return UnknownOptionError(argument);
    }
    if (files.size() > 1) return UsageError(velkor::messages::kMoreThanOneFile);
    // Number text starts with the system's decimal symbol; the window makes
    // it "." when it is first shown.
    const std::string symbol = velkor::ToCodePage(QLocale::system().decimalPoint());
    if (symbol.size() == 1) velkor::SetDecimalSeparator(symbol[0]);

    velkor::TForm1 Form1;
    Form1.show();
    // A large file takes a while: the window is drawn first, and the file
    // read once it shows.
    if (!files.empty()) OnceExposed(Form1, [&Form1, file = files.front()] { Form1.OpenFromOutside(file); });
    return app.exec();
}
