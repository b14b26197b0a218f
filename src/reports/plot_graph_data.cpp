/*
 * Builds an axis title from several item texts by comparing their words from the end, and lists
 * the texts when they share no closing word.
 */
#include "reports/plot_graph_data.h"

#include <sstream>

namespace tarvelin {

namespace {

std::vector<std::string> PlotGraphDataWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : between) + part;
    return joined;
}

}  // namespace

std::string SharedItemTitle(const std::vector<std::string>& texts) {
    if (texts.empty()) return {};
    if (texts.size() == 1) return texts.front();
    std::vector<std::string> shared = PlotGraphDataWords(texts.front());
    for (const std::string& text : texts) {
        const std::vector<std::string> words = PlotGraphDataWords(text);
        std::size_t n = 0;
        while (n < shared.size() && n < words.size() && shared[shared.size() - 1 - n] == words[words.size() - 1 - n]) ++n;
        // Only the n matching words at the end stay, so `shared` can only shrink: "Si Oxide
        // Percents" and "Fe Elemental Percents" leave "Percents". The first text is compared with
        // itself and loses nothing.
        shared.erase(shared.begin(), shared.end() - static_cast<std::ptrdiff_t>(n));
    }
    if (!shared.empty()) return Joined(shared, " ");
    std::vector<std::string> each;
    // Splitting and joining again brings runs of blanks inside a text down to one.
    for (const std::string& text : texts) each.push_back(Joined(PlotGraphDataWords(text), " "));
    return Joined(each, ", ");
}

}  // namespace tarvelin
