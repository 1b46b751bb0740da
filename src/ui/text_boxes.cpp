#include "text_boxes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>
#include <algorithm>

namespace tandrel::ui {
namespace {

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// Qt hands every change of a line edit's text to its validator, which may change it, before the
// box takes it: the one place that every way of putting text in passes.
class OneLine : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        if (std::none_of(input.cbegin(), input.cend(), isLineBreak))
            return Acceptable;
        QString kept;
        kept.reserve(input.size());
        int caret = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (!isLineBreak(input[i]))
                kept += input[i];
            else if (i < pos)
                --caret;
        }
        input = kept;
        pos = caret;
        return Acceptable;
    }
};

class ShiftEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::InsertLineSeparator))
            return false;
        QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier,
            key->nativeScanCode(), key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
            key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(watched, &plain);
        key->setAccepted(plain.isAccepted());
        return true;
    }
};

} // namespace

void keepToOneLine(QLineEdit* box) { box->setValidator(new OneLine(box)); }

void makeShiftEnterANewLine(QPlainTextEdit* box) { box->installEventFilter(new ShiftEnter(box)); }

} // namespace tandrel::ui
