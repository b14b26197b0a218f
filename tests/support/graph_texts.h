#pragma once
// Where a graph draws its tick labels and titles, measured with the fonts
// the graph draws them in, for tests that check that none covers another.

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/windows/graph_adapter.h"

namespace tarvelin::test {

struct DrawnText {
    QString text;
    QRect rect;  // in the coordinates of the widget asked for
    bool title = false;
};

inline QRect TextBox(const QFont& font, const QString& text) {
    return QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::TextDontClip, text);
}

// The tick labels, axis titles and graph title of `graph`, in the coordinates
// of `within` (the graph or a window holding it). Labels stand where the plot
// library puts them: beyond the tick marks and padding, centred on the tick.
inline std::vector<DrawnText> GraphTexts(TarvGraph& graph, const QWidget* within) {
    std::vector<DrawnText> out;
    const auto add = [&](const QString& text, QRect r, bool title) {
        if (text.isEmpty()) return;
        r.moveTopLeft(graph.mapTo(within, r.topLeft()));
        out.push_back({text, r, title});
    };
    const QRect area = graph.axisRect()->rect();
    for (QCPAxis* axis : {graph.xAxis, graph.yAxis}) {
        if (!axis->visible()) continue;
        const bool bottom = axis == graph.xAxis;
        const int distance = axis->offset() + std::max(axis->tickLengthOut(), axis->subTickLengthOut()) +
                             axis->tickLabelPadding();
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        int reach = 0;  // how far the labels reach out from the axis
        for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
            const QRect box = TextBox(axis->tickLabelFont(), labels[i]);
            const double at = axis->coordToPixel(ticks[i]);
            QRect r(QPoint(0, 0), box.size());
            if (bottom)
                r.moveTopLeft(QPoint(static_cast<int>(at - box.width() / 2.0), area.bottom() + distance));
            else
                r.moveTopLeft(QPoint(area.left() - distance - box.width(), static_cast<int>(at - box.height() / 2.0)));
            reach = std::max(reach, bottom ? box.height() : box.width());
            add(labels[i], r, false);
        }
        if (!axis->label().isEmpty()) {
            // The axis title stands beyond the labels, centred on the axis.
            const QRect box = TextBox(axis->labelFont(), axis->label());
            const int out = distance + reach + axis->labelPadding();
            QRect r(QPoint(0, 0), box.size());
            if (bottom)
                r.moveTopLeft(QPoint(area.center().x() - box.width() / 2, area.bottom() + out));
            else
                // Turned upright: as wide as the text is high.
                r = QRect(area.left() - out - box.height(), area.center().y() - box.width() / 2, box.height(),
                          box.width());
            add(axis->label(), r, true);
        }
    }
    for (int i = 0; i < graph.plotLayout()->elementCount(); ++i) {
        auto* title = qobject_cast<QCPTextElement*>(graph.plotLayout()->elementAt(i));
        if (!title || title->text().isEmpty()) continue;
        const QRect box = TextBox(title->font(), title->text());
        const QRect cell = title->rect();
        add(title->text(), QRect(cell.center().x() - box.width() / 2, cell.center().y() - box.height() / 2, box.width(),
                                 box.height()),
            true);
    }
    return out;
}

// Fails the test for every two texts that touch or overlap.
inline void ExpectApart(const std::vector<DrawnText>& texts, const std::string& where) {
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b)
            EXPECT_FALSE(texts[a].rect.intersects(texts[b].rect))
                << where << ": \"" << texts[a].text.toStdString() << "\" " << texts[a].rect.x() << ","
                << texts[a].rect.y() << " " << texts[a].rect.width() << "x" << texts[a].rect.height() << " and \""
                << texts[b].text.toStdString() << "\" " << texts[b].rect.x() << "," << texts[b].rect.y() << " "
                << texts[b].rect.width() << "x" << texts[b].rect.height();
}

}  // namespace tarvelin::test
