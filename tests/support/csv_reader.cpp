#include "support/csv_reader.h"

#include <csv.h>

#include <stdexcept>

namespace tarvelin::test {
namespace {
struct Sink {
    CsvRows rows;
    std::vector<std::string> row;
};
void OnField(void* data, std::size_t size, void* sink) {
    static_cast<Sink*>(sink)->row.emplace_back(static_cast<const char*>(data), size);
}
void OnRow(int, void* sink) {
    auto* s = static_cast<Sink*>(sink);
    s->rows.push_back(std::move(s->row));
    s->row.clear();
}
// The blanks that pad the fixed-width cells around a field; never the tab,
// which separates the fields of the tab-separated formats.
int Blank(unsigned char c) { return c == ' '; }
}  // namespace

CsvRows ReadCsv(const std::string& text, char delimiter) {
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::runtime_error("csv_init failed");
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    csv_set_space_func(&parser, Blank);
    Sink sink;
    const bool parsed = csv_parse(&parser, text.data(), text.size(), OnField, OnRow, &sink) == text.size() &&
                        csv_fini(&parser, OnField, OnRow, &sink) == 0;
    const std::string error = csv_strerror(csv_error(&parser));
    csv_free(&parser);
    if (!parsed) throw std::runtime_error("CSV: " + error);
    return sink.rows;
}

}  // namespace tarvelin::test
