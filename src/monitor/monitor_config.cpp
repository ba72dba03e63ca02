/*
 * Turns the monitor's JSON configuration text into a MonitorConfig and refuses the whole file at
 * its first mistake. ReadMonitorConfig loads the file and hands its text to ParseMonitorConfig.
 * That function checks the top-level keys, parses the broker URL with ParseMqttUrl, then passes
 * each entry of "devices" to CheckDevice. Every check throws a Refusal, and the single catch in
 * ParseMonitorConfig turns it into "path: where: why". When a refusal names no place, it uses the
 * device position it was tracking. *config is written only after everything passed, so a failed
 * parse leaves the caller's config as it was.
 */
#include "monitor/monitor_config.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/categories.h"
#include "pages/page_registry.h"
#include "serial/link.h"
#include "serial/serial_port.h"

namespace veltrano::monitor {
namespace {

using Json = nlohmann::json;

// A refusal: the reason, said where it was found.
struct Refusal {
    // Empty when the thrower does not know the place; ParseMonitorConfig then reports the
    // devices[i] entry it is checking.
    std::string where;
    std::string why;
};

// Accepts only JSON integers, signed or unsigned, so 9600.0 is refused. The value must lie in the
// closed range lo..hi, and *out is written only on success: 256 fails for an address checked
// against 1..255.
bool WholeNumber(const Json& v, long long lo, long long hi, long long* out) {
    if (!v.is_number_integer() && !v.is_number_unsigned()) return false;
    const long long n = v.get<long long>();
    if (n < lo || n > hi) return false;
    *out = n;
    return true;
}

bool NetworkName(const std::string& port, std::string* why) {
    for (const char* scheme : {"tcp://", "rfc2217://"}) {
        const std::string prefix = scheme;
        if (port.rfind(prefix, 0) != 0) continue;
        const std::string rest = port.substr(prefix.size());
        const size_t colon = rest.rfind(':');
        const std::string number = colon == std::string::npos ? "" : rest.substr(colon + 1);
        // The length and digit tests come before std::stoi in the short-circuit, so stoi never
        // sees text it would throw on or overflow.
        if (colon == std::string::npos || colon == 0 || number.empty() || number.size() > 5 ||
            number.find_first_not_of("0123456789") != std::string::npos || std::stoi(number) < 1 ||
            std::stoi(number) > 65535) {
            *why = "\"" + port + "\" is not " + prefix + "HOST:PORT";
            return false;
        }
        return true;
    }
    return true;
}

void CheckDevice(const Json& d, DeviceSettings* out) {
    if (!d.is_object()) throw Refusal{"", "an entry must be an object"};
    // An extra key fails the whole entry, even one whose value would be harmless.
    static const std::set<std::string> kKeys = {"name", "port", "baud", "address", "page", "select", "every"};
    for (const auto& [key, value] : d.items())
        if (!kKeys.count(key)) throw Refusal{"", "unknown key \"" + key + "\""};
    if (!d.contains("name") || !d["name"].is_string()) throw Refusal{"", "\"name\" is missing"};
    out->name = d["name"].get<std::string>();
    if (!IsSafeName(out->name))
        throw Refusal{
            "", "the name \"" + out->name +
                    "\" may hold only letters, digits, '-', '_', '.' and inner blanks (it names topics and files)"};
    if (!d.contains("port") || !d["port"].is_string() || d["port"].get<std::string>().empty())
        throw Refusal{"", "\"port\" is missing"};
    out->port = d["port"].get<std::string>();
    std::string why;
    if (!NetworkName(out->port, &why)) throw Refusal{"", why};
    long long n = 0;
    if (d.contains("baud")) {
        // The range test runs first, so the cast to uint32_t cannot wrap before IsSupportedRate
        // sees the rate.
        if (!WholeNumber(d["baud"], 1, 10000000, &n) || !SerialPort::IsSupportedRate(static_cast<uint32_t>(n)))
            throw Refusal{"", "baud " + d["baud"].dump() + " is not a rate the port supports"};
        out->baud = static_cast<uint32_t>(n);
    }
    if (d.contains("address")) {
        if (!WholeNumber(d["address"], 1, 255, &n))
            throw Refusal{"", "address " + d["address"].dump() + " is not 1 to 255"};
        out->address = static_cast<uint8_t>(n);
    }
    if (d.contains("every")) {
        const Json& e = d["every"];
        // Unlike baud and address, fractions are allowed: 0.5 polls twice a second. NaN and
        // infinities are refused before the range test, because every comparison with NaN is
        // false.
        if (!e.is_number() || !std::isfinite(e.get<double>()) || e.get<double>() < 0.1 || e.get<double>() > 86400)
            throw Refusal{"", "every " + e.dump() + " is not 0.1 to 86400 seconds"};
        out->every = e.get<double>();
    }
    // The page must be one FindPage knows, because select is checked against that page's own
    // lists.
    if (!d.contains("page") || !d["page"].is_string()) throw Refusal{"", "\"page\" is missing"};
    out->page = d["page"].get<std::string>();
    const pages::PageInfo* info = pages::FindPage(out->page);
    if (!info) throw Refusal{"", "no page \"" + out->page + "\" (veltrano-cli page list)"};
    if (d.contains("select")) {
        if (!d["select"].is_object()) throw Refusal{"", "\"select\" must be an object of list id and entry"};
        // The page as the monitor will build it, to know its lists.
        Link link;
        auto page = pages::MakePage(info->templateId, link);
        page->Initialize();
        app::FurnishPage(*page);
        for (const auto& [key, value] : d["select"].items()) {
            int id = 0;
            // The key must be one to six digits, so stoi cannot throw. id is assigned inside the
            // condition, so Has and control see the parsed number: "1131" passes only if control
            // 1131 exists and is a combo box.
            if (key.empty() || key.size() > 6 || key.find_first_not_of("0123456789") != std::string::npos ||
                !page->Has(id = std::stoi(key)) || page->control(id).kind != ui::Kind::ComboBox)
                throw Refusal{"", "select: " + out->page + " has no list " + key};
            const auto& items = page->control(id).items;
            // The entry must equal one of the list's items exactly, case and spacing included.
            if (!value.is_string() || std::find(items.begin(), items.end(), value.get<std::string>()) == items.end())
                throw Refusal{"", "select: list " + key + " has no entry " + value.dump()};
            // nlohmann::json keeps object keys sorted by default, so selections are stored in
            // ascending key-string order rather than as written.
            out->select.emplace_back(id, value.get<std::string>());
        }
    }
}

}  // namespace

// Allows up to 64 letters, digits, '-', '_', '.' and blanks, with no blank at either end and no
// leading dot. So "boiler room 2" passes, while ".hidden" and " x" are refused.
bool IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == ' ' || name.back() == ' ' || name.front() == '.')
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != ' ') return false;
    return true;
}

bool ParseMqttUrl(const std::string& url, MqttSettings* s, std::string* error) {
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        s->tls = false;
        s->port = 1883;
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        s->tls = true;
        s->port = 8883;
        rest = url.substr(8);
    } else {
        *error = "\"" + url + "\" is not mqtt://[USER:PASSWORD@]HOST[:PORT] or mqtts://...";
        return false;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (const size_t at = rest.rfind('@'); at != std::string::npos) {
        const std::string who = rest.substr(0, at);
        rest = rest.substr(at + 1);
        const size_t colon = who.find(':');
        s->user = who.substr(0, colon);
        s->password = colon == std::string::npos ? "" : who.substr(colon + 1);
    }
    // [v6]:port, host:port, host
    std::string host = rest, port;
    // A bracketed IPv6 host, whose port follows "]:". A missing ']' clears host so the check below
    // refuses the URL.
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            host.clear();
        else {
            host = rest.substr(1, close - 1);
            if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
        }
    } else if (const size_t colon = rest.rfind(':'); colon != std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (host.empty() || host.find('/') != std::string::npos) {
        *error = "\"" + url + "\" names no broker host";
        return false;
    }
    if (!port.empty()) {
        // Digits and length are checked before stoi, as in NetworkName.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
            std::stoi(port) > 65535) {
            *error = "\"" + url + "\": port " + port + " is not 1 to 65535";
            return false;
        }
        s->port = std::stoi(port);
    }
    s->host = host;
    s->url = url;
    return true;
}

bool ParseMonitorConfig(const std::string& text, const std::string& path, MonitorConfig* config, std::string* error) {
    MonitorConfig c;
    c.path = path;
    {
        // The name is the file name after the last '/' or '\', less its last extension.
        // "/etc/site.json" gives "site"; ".json" stays ".json" because a dot at position 0 is not
        // taken as an extension; a path ending in a separator gives "monitor".
        std::string base =
            path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
        if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
        c.name = base.empty() ? "monitor" : base;
    }
    std::string where;
    try {
        Json j;
        try {
            // A parse error becomes a Refusal, so the one catch below reports it like any other
            // mistake.
            j = Json::parse(text);
        } catch (const Json::exception& e) {
            throw Refusal{"", std::string("not JSON: ") + e.what()};
        }
        if (!j.is_object()) throw Refusal{"", "not a monitor configuration (an object with \"devices\")"};
        static const std::set<std::string> kKeys = {"mqtt",    "mqtt_ca", "client_id", "topic_root",
                                                    "csv_dir", "fast",    "devices"};
        for (const auto& [key, value] : j.items())
            if (!kKeys.count(key)) throw Refusal{"", "unknown key \"" + key + "\""};
        // An absent key reads as "", so a missing key and an empty string mean the same; a
        // non-string value is refused.
        auto text_of = [&](const char* key) -> std::string {
            if (!j.contains(key)) return "";
            if (!j[key].is_string()) throw Refusal{"", std::string("\"") + key + "\" must be text"};
            return j[key].get<std::string>();
        };
        // Without "mqtt", c.mqtt keeps its defaults and url stays empty, meaning no broker.
        if (const std::string url = text_of("mqtt"); !url.empty()) {
            std::string why;
            if (!ParseMqttUrl(url, &c.mqtt, &why)) throw Refusal{"mqtt", why};
        }
        c.mqtt.caFile = text_of("mqtt_ca");
        c.mqtt.clientId = text_of("client_id");
        if (!c.mqtt.clientId.empty() && !IsSafeName(c.mqtt.clientId))
            throw Refusal{"client_id", "\"" + c.mqtt.clientId + "\" may hold only letters, digits, '-', '_' and '.'"};
        if (const std::string root = text_of("topic_root"); !root.empty()) {
            // topic_root must also hold no blank, which IsSafeName alone would allow.
            if (!IsSafeName(root) || root.find(' ') != std::string::npos)
                throw Refusal{"topic_root", "\"" + root + "\" may hold only letters, digits, '-', '_' and '.'"};
            c.mqtt.topicRoot = root;
        }
        c.csvDir = text_of("csv_dir");
        if (j.contains("fast")) {
            if (!j["fast"].is_boolean()) throw Refusal{"fast", "must be true or false"};
            c.fast = j["fast"].get<bool>();
        }
        if (!j.contains("devices") || !j["devices"].is_array() || j["devices"].empty())
            throw Refusal{"", "\"devices\" lists no device"};
        std::set<std::string> names;
        // where is set before CheckDevice runs, so a Refusal thrown inside it, whose own where is
        // empty, is reported as e.g. "devices[2] (boiler-room)".
        for (size_t i = 0; i < j["devices"].size(); ++i) {
            const Json& d = j["devices"][i];
            where = "devices[" + std::to_string(i) + "]";
            if (d.is_object() && d.contains("name") && d["name"].is_string())
                where += " (" + d["name"].get<std::string>() + ")";
            DeviceSettings s;
            CheckDevice(d, &s);
            // Duplicate names are refused, since the name sets the device's topics and file names.
            if (!names.insert(s.name).second) throw Refusal{"", "a second device named \"" + s.name + "\""};
            c.devices.push_back(std::move(s));
        }
        where.clear();
        // The default id is built after the loop. Every character outside letters, digits, '-',
        // '_' and '.' becomes '_', so a file "my site.json" gives "veltrano-monitor-my_site".
        if (c.mqtt.clientId.empty()) {
            // A client id the broker can tell apart, and that says whose it is.
            std::string id = "veltrano-monitor-" + c.name;
            for (char& ch : id)
                if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_' && ch != '.') ch = '_';
            c.mqtt.clientId = id;
        }
        // Checked after the default is filled in, so a device named like the default id is refused
        // too. The service's availability topic uses the client id as a topic level where a
        // device's topics use its name.
        if (names.count(c.mqtt.clientId))
            throw Refusal{"client_id", "\"" + c.mqtt.clientId + "\" is also a device's name (their topics would meet)"};
    } catch (const Refusal& r) {
        // A refusal's own place wins over the device position. where is cleared after the loop, so
        // later refusals carry only their own place.
        std::string at = r.where.empty() ? where : r.where;
        *error = path + ": " + (at.empty() ? "" : at + ": ") + r.why;
        return false;
    }
    *config = std::move(c);
    return true;
}

bool ReadMonitorConfig(const std::string& path, MonitorConfig* config, std::string* error) {
    // Binary mode hands the bytes to the JSON parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseMonitorConfig(text.str(), path, config, error);
}

}  // namespace veltrano::monitor
