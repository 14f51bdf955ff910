#pragma once

#include <QLineEdit>
#include <functional>

namespace velkor {

// A text box for number text. Each character typed goes to onKeyPress first,
// which may let it through or replace it by 0 to discard it; keys that make
// no character (Delete, arrows, Home, End, Tab) act as usual. Its whole text
// is selected when it gets the focus from the keyboard or the program.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    using KeyPressHandler = std::function<void(NumberEdit& box, char& key)>;

    explicit NumberEdit(const QString& text, QWidget* parent = nullptr);
    void SetKeyPressHandler(KeyPressHandler handler) { onKeyPress_ = std::move(handler); }

    // The character a key press types, as the classic single-byte keyboard
    // handling sees it: Ctrl+letter gives its control code, Enter 13, Escape
    // 27, Backspace 8. Returns false for keys that type nothing.
    static bool TypedCharacter(const QKeyEvent& event, char& character);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    KeyPressHandler onKeyPress_;
};

}  // namespace velkor
