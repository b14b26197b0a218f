#pragma once
// The words of a PDF file with the boxes they are drawn in, read by the
// poppler text extractor: the sizes of printed texts measured in the fonts
// the file embeds, whatever fonts the machine has.

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelin::test {

struct PdfWord {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // points, from the page's top left
    double Width() const { return xMax - xMin; }
    double Height() const { return yMax - yMin; }
};

struct PdfPage {
    QSizeF size;  // points
    std::vector<PdfWord> words;
};

// The first page of `file`; an empty page with a failure when it cannot be read.
inline PdfPage ReadPdfPage(const std::string& file) {
    PdfPage page;
    QProcess extractor;
    extractor.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", QString::fromStdString(file), "-"});
    if (!extractor.waitForFinished(30000) || extractor.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << file << ": "
                      << extractor.readAllStandardError().toStdString();
        return page;
    }
    const QString html = QString::fromUtf8(extractor.readAllStandardOutput());
    static const QRegularExpression pageTag(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re");
    static const QRegularExpression wordTag(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    if (const auto m = pageTag.match(html); m.hasMatch()) page.size = {m.captured(1).toDouble(), m.captured(2).toDouble()};
    for (auto it = wordTag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
        page.words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                              m.captured(4).toDouble()});
    }
    return page;
}

}  // namespace tarvelin::test
