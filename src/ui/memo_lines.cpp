#include "memo_lines.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace tandrel::ui {

QString MemoLines::text() const { return m_box->toPlainText(); }

void MemoLines::clear() { m_box->clear(); }

void MemoLines::append(std::span<const std::u16string_view> lines)
{
    QString batch;
    qsizetype size = 0;
    for (const auto line : lines)
        size += static_cast<qsizetype>(line.size()) + 1;
    batch.reserve(size);
    for (const auto line : lines) {
        batch += toQString(line);
        batch += u'\n';
    }
    QTextCursor cursor(m_box->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(batch);
    m_box->setTextCursor(cursor);
    // The program's filling is no edit of the user's: Undo starts from the lines as they now
    // stand, and the box counts as unchanged.
    m_box->document()->clearUndoRedoStacks();
    m_box->document()->setModified(false);
}

} // namespace tandrel::ui
