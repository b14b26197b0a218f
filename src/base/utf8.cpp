/*
 * Counts, cuts, builds and checks UTF-8 text by whole characters. Counting and cutting rest on
 * IsContinuation alone: a byte that is not a continuation starts a character, so neither decodes
 * anything nor reports bad bytes. Utf8TextFault is the strict one, decoding each sequence and
 * stopping at the first fault.
 */
#include "base/utf8.h"

namespace tarvelin {

namespace {
// The second and later bytes of a character are 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if (!IsContinuation(c)) ++n;
    return n;
}

// The result is a view into the storage of `text` and must not outlive it.
std::string_view Utf8Left(std::string_view text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(text[i])) continue;
        // The cut falls at the first byte of the character after the last one kept. For "aéb" (4
        // bytes) and a count of 2, "b" at i = 3 finds characters == 2, so bytes 0 to 2 are
        // returned with both bytes of "é". A count of 0 cuts at the first character.
        if (characters++ == count) return text.substr(0, i);
    }
    return text;
}

// The size of `c` picks one to four bytes, and each later byte carries six bits: U+20AC becomes E2
// 82 AC. The caller answers for `c` being a real code point, as no test is made here.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8TextFault(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x20 || lead == 0x7F) return "it holds a control character";
        std::size_t length = 0;
        // `least` is the smallest code point that needs this many bytes; C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            return "it is not UTF-8 text";
        }
        // Must come before the loop, which reads text[i + k] without a bounds test of its own.
        if (i + length > text.size()) return "it is not UTF-8 text";
        for (std::size_t k = 1; k < length; ++k) {
            if (!IsContinuation(text[i + k])) return "it is not UTF-8 text";
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are not
        // characters either.
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return "it is not UTF-8 text";
        // The test on the lead byte sees only one-byte controls. U+0080 to U+009F take two bytes,
        // as C2 85 for U+0085, and show only once decoded.
        if (c >= 0x80 && c < 0xA0) return "it holds a control character";
        i += length;
    }
    return {};
}

}  // namespace tarvelin
