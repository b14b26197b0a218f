/*
 * Sends one mail message to a relay through libcurl's easy interface, and offers separate checks
 * of server and address texts. SendSmtpMessage gives the text CR LF line ends, wraps it in an
 * Upload and blocks in curl_easy_perform, while libcurl calls ReadUpload for one piece after
 * another. What libcurl reads during the transfer are locals of that call, so they must outlive
 * the perform.
 */
#include "base/smtp_mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace tarvelin {

namespace {

struct Upload {
    std::string_view text;
    std::size_t sent = 0;
};

// Copies at most size * count bytes and moves `sent` on, so the next call continues where this one
// stopped. Once all is sent n is 0, which libcurl takes as the end of the upload.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* userData) {
    auto* upload = static_cast<Upload*>(userData);
    const std::size_t n = std::min(size * count, upload->text.size() - upload->sent);
    std::memcpy(buffer, upload->text.data() + upload->sent, n);
    upload->sent += n;
    return n;
}

// Every line of a message ends in CR LF on the wire: strict relays refuse
// a bare line feed, and a prompt written with "\n" alone must still arrive.
std::string WithCrLfLineEnds(std::string_view message) {
    std::string out;
    out.reserve(message.size() + message.size() / 16);
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR LF pair is one line end. Without this skip "a\r\nb" would gain an empty line,
            // and an empty line is what ends the mail headers.
            if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void InitCurlOnce() {
    // The initialiser of a local static runs once, even when threads arrive together; later calls
    // only pass through.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

bool IsPlainSmtpServer(std::string_view server) {
    if (server.empty()) return false;
    std::string_view host = server;
    std::string_view port;
    if (host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        // For "[::1]:25" the bracket closes at 4, so the port part is ":25" and the host "::1".
        // The port keeps its colon, which tells "no port" from a colon without digits.
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return false;
    } else {
        // The first colon splits, so an IPv6 address without brackets fails: "fe80::1" leaves
        // "::1" as port, and its second colon is no digit.
        const auto colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
            }))
            return false;
    }
    if (port.empty()) return true;
    // Size counts the colon, so one to five digits pass.
    if (port.front() != ':' || port.size() < 2 || port.size() > 6) return false;
    return std::all_of(port.begin() + 1, port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool IsPlainMailAddress(std::string_view address) {
    if (address.find('@') == std::string_view::npos) return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        return u <= ' ' || u == 0x7F || c == '<' || c == '>';
    });
}

std::optional<std::string> SendSmtpMessage(std::string_view server, std::string_view from, std::string_view to,
                                           std::string_view message, const SmtpTimeouts& timeouts) {
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::string("Unable to start the SMTP client");

    const std::string url = "smtp://" + std::string(server);
    const std::string sender = "<" + std::string(from) + ">";
    const std::string recipient = "<" + std::string(to) + ">";
    // libcurl does not copy this list, so it has to exist until the transfer ends.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
        curl_slist_append(nullptr, recipient.c_str()), curl_slist_free_all);
    const std::string text = WithCrLfLineEnds(message);
    // Upload only views `text`; its size, taken after the line ends were converted, is also the
    // size announced below.
    Upload upload{text};
    char error[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeouts.ConnectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeouts.TransferMs);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK) return std::nullopt;
    // The buffer stays empty when libcurl has no detail to give; the general text for the code
    // then stands in.
    return std::string(error[0] ? error : curl_easy_strerror(result));
}

}  // namespace tarvelin
