#pragma once
// Whether a printed graph is the graph as it shows on screen, scaled to the
// page: its texts are read back from the printed PDF and from a PDF page the
// size of the graph on screen, drawn by the plot library at the screen's
// resolution (what the screen shows), and compared word by word. Both are
// measured in the same embedded font, so the machine's fonts do not matter.

#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/windows/graph_adapter.h"
#include "support/pdf_words.h"

namespace tarvelin::test {

// The graph drawn into a PDF page of its own size on screen, at the
// screen's resolution.
inline void WriteGraphAsShown(TarvGraph& graph, const std::string& file) {
    const int dpi = graph.logicalDpiY();
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QSizeF(graph.width(), graph.height()) * 72.0 / dpi, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QCPPainter painter(&writer);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    graph.toPainter(&painter, graph.width(), graph.height());
}

inline QRectF WordsBounds(const std::vector<PdfWord>& words) {
    QRectF r;
    for (const PdfWord& w : words) r |= QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax));
    return r;
}

// Checks the page printed into `printed` against the graph as it shows now
// (drawn into `shown`): every word there is printed, at its place, its width
// and height grown by one factor with the whole graph (within 10 %), and the
// graph fills the page along one side. `tickLabels` are texts that must be
// among the words (so that an empty graph cannot pass).
inline void ExpectPrintedAsShown(TarvGraph& graph, const std::string& printed, const std::string& shown,
                                 const std::vector<QString>& tickLabels, const std::string& where) {
    SCOPED_TRACE(where);
    WriteGraphAsShown(graph, shown);
    const PdfPage screen = ReadPdfPage(shown);
    const PdfPage page = ReadPdfPage(printed);
    ASSERT_FALSE(screen.words.empty());
    for (const QString& label : tickLabels)
        EXPECT_TRUE(std::any_of(screen.words.begin(), screen.words.end(), [&](const PdfWord& w) { return w.text == label; }))
            << "tick label \"" << label.toStdString() << "\" not drawn";
    ASSERT_FALSE(page.words.empty()) << "no text printed";

    // The scale of the print: the words' extent on the page over their extent on screen.
    const QRectF a = WordsBounds(screen.words), b = WordsBounds(page.words);
    const double sx = b.width() / a.width(), sy = b.height() / a.height();
    EXPECT_NEAR(sx / sy, 1, 0.03) << "the graph is printed stretched: " << sx << " across, " << sy << " down";
    const double scale = std::sqrt(sx * sy);
    // Fitted to the page inside its margins: one side nearly fills it.
    const double across = scale * screen.size.width() / page.size.width();
    const double down = scale * screen.size.height() / page.size.height();
    EXPECT_LE(std::max(across, down), 1.0);
    EXPECT_GE(std::max(across, down), 0.85) << "the graph fills " << across << " of the page's width, " << down
                                            << " of its height";

    std::vector<bool> used(page.words.size(), false);
    for (const PdfWord& w : screen.words) {
        const QPointF expected = b.topLeft() + (QPointF(w.xMin, w.yMin) - a.topLeft()) * scale;
        std::size_t best = page.words.size();
        double bestDistance = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < page.words.size(); ++i) {
            if (used[i] || page.words[i].text != w.text) continue;
            const double d = std::hypot(page.words[i].xMin - expected.x(), page.words[i].yMin - expected.y());
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        const std::string word = "\"" + w.text.toStdString() + "\"";
        if (best == page.words.size() || bestDistance > std::max(w.Width(), w.Height()) * scale) {
            ADD_FAILURE() << word << " is not printed where the screen shows it";
            continue;
        }
        used[best] = true;
        const PdfWord& p = page.words[best];
        EXPECT_NEAR(p.Height() / (w.Height() * scale), 1, 0.1)
            << word << " is " << p.Height() << " pt high on the page and " << w.Height() << " on screen, scale " << scale;
        EXPECT_NEAR(p.Width() / (w.Width() * scale), 1, 0.1)
            << word << " is " << p.Width() << " pt wide on the page and " << w.Width() << " on screen, scale " << scale;
    }
}

// The tick labels of both axes of a graph as it stands.
inline std::vector<QString> TickLabelsOf(TarvGraph& graph) {
    std::vector<QString> out;
    for (QCPAxis* axis : {graph.xAxis, graph.yAxis}) {
        if (!axis->visible()) continue;
        const QCPRange range = axis->range();
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        for (int i = 0; i < ticks.size() && i < labels.size(); ++i)
            if (range.contains(ticks[i]) && !labels[i].isEmpty()) out.push_back(labels[i]);
    }
    return out;
}

}  // namespace tarvelin::test
