#include "ScriptFileText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace orvane::editor {
namespace {

// Far beyond any script; a text widget could not edit such a file anyway.
constexpr qint64 kScriptFileMaxBytes = qint64(64) << 20;

} // namespace

ScriptFileText readScriptFile(const QString& path)
{
    ScriptFileText result;
    const QFileInfo info(path);
    if (!info.exists()) {
        return result;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.access = ScriptFileText::Access::Unreadable;
        return result;
    }
    const QByteArray bytes = file.read(kScriptFileMaxBytes + 1);
    if (bytes.size() > kScriptFileMaxBytes) {
        result.access = ScriptFileText::Access::TooLarge;
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.access = ScriptFileText::Access::Unreadable;
        return result;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Shown for reading, with replacement characters where the bytes are not UTF-8.
        result.access = ScriptFileText::Access::NotUtf8;
    }
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    result.crlf = firstBreak > 0 && text[firstBreak - 1] == QLatin1Char('\r');
    if (result.crlf) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    result.text = std::move(text);
    return result;
}

bool writeScriptFile(const QString& path, const QString& text, bool crlf)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = crlf ? QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8()
                                  : text.toUtf8();
    // The buffered tail is written at commit, which does not check that write: a full
    // disk would then replace the script with its first part. Flushing first catches it.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace orvane::editor
