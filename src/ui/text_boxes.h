#pragma once

// The window's text boxes take text as the platform's own boxes do.
//
// - A single-line box holds one line: whatever puts text into it (typing, a paste, a drop, the
//   program, an input method or a screen reader) leaves out the CR and LF characters. A result
//   line copied from the results box carries its line break; pasted as a key, the key is that
//   line, and it finds that line. The characters are removed rather than the text cut at the
//   first break: nothing the user pasted goes missing unseen, the box shows exactly the key it
//   holds, and text already in the box after the caret stays. Every other character, blanks
//   included, stays as it is.
// - In a multi-line box, Shift+Enter starts a new line as Enter does. Qt would insert U+2028
//   there, a separator that other programs do not read as a line break once it is copied.

class QLineEdit;
class QPlainTextEdit;

namespace tandrel::ui {

void keepToOneLine(QLineEdit* box);

void makeShiftEnterANewLine(QPlainTextEdit* box);

} // namespace tandrel::ui
