#pragma once

// A multi-line box seen as a list of lines, the way the window's handlers use one.

#include <QString>
#include <QStringView>
#include <span>
#include <string_view>

class QPlainTextEdit;

namespace tandrel::ui {

class MemoLines {
public:
    explicit MemoLines(QPlainTextEdit* box)
        : m_box(box)
    {
    }

    // All lines, joined by '\n': the packed form the search reads.
    QString text() const;

    void clear();

    // Each line goes to the end of the box followed by a line break, and the caret ends up
    // after the last one. One edit for the whole batch keeps a long result quick to show.
    // Afterwards the box's undo history is empty and its document unmodified, so that Undo and
    // isModified() cover only what the user changes from then on.
    void append(std::span<const std::u16string_view> lines);

private:
    QPlainTextEdit* m_box;
};

inline std::u16string_view view(const QString& s)
{
    const QStringView v(s);
    return { v.utf16(), static_cast<std::size_t>(v.size()) };
}

// A plain copy of the code units: QString::fromUtf16 would drop a leading byte order mark.
inline QString toQString(std::u16string_view s) { return QStringView(s).toString(); }

} // namespace tandrel::ui
