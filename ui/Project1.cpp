// The program: the application titled "Velkor" and its one window.
#include <QLocale>
#include <cstdio>
#include <cstdlib>

#include "conversion/decimal_separator.h"
#include "io/code_page.h"
#include "ui/Unit1.h"
#include "ui/application.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fputs("velkor: no display available (set DISPLAY or WAYLAND_DISPLAY, or run it on a desktop)\n",
                   stderr);
        return 1;
    }
    velkor::Application app(argc, argv);
    // Number text starts with the system's decimal symbol; the window makes
    // it "." when it is first shown.
    const std::string symbol = velkor::ToCodePage(QLocale::system().decimalPoint());
    if (symbol.size() == 1) velkor::SetDecimalSeparator(symbol[0]);

    velkor::TForm1 Form1;
    Form1.show();
    return app.exec();
}
