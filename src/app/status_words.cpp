/*
 * Turns link state, transaction details and Real Time counters into the status bar's sentences.
 * Each function maps only its arguments to text and keeps no state between calls. RealTimeWords
 * passes the tab label through PlainLabel.
 */
#include "app/status_words.h"

#include "modbus/frames.h"

namespace veltrano::app {

std::string UnjudgedWords(uint16_t length) {
    // A length of zero is taken as no reply at all; any other length is only counted, e.g. 7 gives
    // "reply of 7 bytes", with no judgement of the bytes.
    return length == 0 ? "no reply" : "reply of " + std::to_string(length) + " bytes";
}

std::string TransactionWords(const std::string& activity, uint8_t function, uint16_t reg) {
    // Each pair maps a leading present participle to its past form; only the prefix is swapped and
    // the rest of the activity text is kept as written.
    static const std::pair<const char*, const char*> kPast[] = {
        {"reading ", "read "}, {"writing ", "write "}, {"setting ", "set "}, {"inquiring ", "inquired "}};
    for (const auto& [present, past] : kPast)
        if (activity.rfind(present, 0) == 0) return past + activity.substr(std::char_traits<char>::length(present));
    // An activity without a known prefix is shown unchanged; the function and register are used
    // only when there is no activity text at all.
    if (!activity.empty()) return activity;
    const std::string r = std::to_string(reg);
    switch (function) {
        case fn::kReadHolding: return "read register " + r;
        case fn::kWriteSingle: return "write register " + r;
        // A multiple write is named by two registers here, reg and the one after it, e.g. 48 gives
        // "write registers 48 and 49".
        case fn::kWriteMultiple: return "write registers " + r + " and " + std::to_string(reg + 1);
        default: return "function " + std::to_string(function) + ", register " + r;
    }
}

std::string ConnectionWords(const LinkView& link) {
    const std::string rate = link.serverRate ? "the server's rate" : std::to_string(link.baud) + " baud";
    // A port closed because its device went away is still named by path and rate; a running test
    // takes precedence, so the testing text shows instead.
    if (!link.open && link.gone && !link.testing)
        return link.path + " · " + rate + " · device gone, reopening once a second";
    if (!link.open) return link.testing ? "Testing " + link.path + "…" : "Port not open";
    std::string s = link.path + " · " + rate;
    if (link.testing) return s + " · testing…";
    // The route is chosen in a fixed precedence: broadcast, then zero address, then the last
    // scan's result, with "short frame" for None, Found and OpenFailed alike.
    s += " · address " + std::to_string(link.address) + " · ";
    if (link.broadcast)
        s += "broadcast route";
    else if (link.zeroAddress)
        s += "zero-address route";
    else if (link.scan == LinkView::Scan::NothingFound)
        s += "no device found";
    else if (link.scan == LinkView::Scan::Surveyed)
        s += "found by the survey";
    else
        s += "short frame";
    if (link.hungUp) s += " · device gone";
    return s;
}

std::string SelectionWords(const LinkView& link) {
    // Empty when there is nothing to point out: no open port, a test under way, nothing selected,
    // or the selection already being the port in use.
    if (!link.open || link.testing || link.selected.empty() || link.selected == link.path) return "";
    return "The list shows " + link.selected + ", not the port in use: Test Baud Rate opens it";
}

std::string RealTimeWords(const std::string& pageLabel, int reads, int failures) {
    if (pageLabel.empty()) return "Real Time off";
    std::string s = "Real Time: " + PlainLabel(pageLabel) + ", every 1 s";
    // The failure count appears only after at least one read, e.g. 14 reads with 2 failures adds
    // ", 2 of 14 reads failed".
    if (reads > 0) s += ", " + std::to_string(failures) + " of " + std::to_string(reads) + " reads failed";
    return s;
}

std::string PlainLabel(const std::string& label) {
    std::string s;
    for (size_t i = 0; i < label.size(); ++i) {
        s += label[i];
        // A doubled ampersand keeps one '&' and skips the second; a lone '&' is kept, so
        // "Tem&&Hum" gives "Tem&Hum".
        if (label[i] == '&' && i + 1 < label.size() && label[i + 1] == '&') ++i;
    }
    // Only spaces are trimmed, not tabs; a label of nothing but spaces gives "".
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace veltrano::app
