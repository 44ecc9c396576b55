/*
 * Puts text into a single-line field whole or, past a byte limit, in the form displayText gives
 * it, and tells the caller which.
 */
#include <orvane/widgets/LongText.h>

#include <QLineEdit>

#include <orvane/core/DisplayText.h>

namespace orvane::editor {

QString lineEditText(std::string_view text)
{
    // The limit counts UTF-8 bytes, not characters; text exactly at it stays whole.
    if (text.size() <= kLineEditBytes) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    return QString::fromStdString(displayText(text));
}

bool showWholeOrCut(QLineEdit& line, std::string_view text)
{
    const bool whole = text.size() <= kLineEditBytes;
    line.setText(lineEditText(text));
    line.setToolTip(whole ? QString() : QLineEdit::tr("Too long to edit here (%1 bytes)").arg(text.size()));
    return whole;
}

} // namespace orvane::editor
