#include "line_text.h"

#include <QStringDecoder>

namespace sectorscope::app {

namespace {

void ShowControls(QString& text) {
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 && code != u'\t')
            c = QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            c = QChar(char16_t(0x2421));
        else if (code == 0x2028 || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1)
            c = QChar(char16_t(0xFFFD));
    }
}

} // namespace

QString LineText(std::string_view bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes.data(), size));
    if (utf8.hasError()) text = QString::fromLatin1(bytes.data(), size);
    ShowControls(text);
    return text;
}

QString JoinedLines(const common::ReportBuffer& lines, std::size_t first) {
    QString text;
    for (std::size_t i = first; i < lines.Count(); ++i) {
        if (i > first) text += u'\n';
        text += LineText(lines.Line(i));
    }
    return text;
}

} // namespace sectorscope::app
