// The monitor without a broker: its configuration refused with the file,
// the entry and the reason; devices polled on their schedules in memory,
// every row kept through an unplug, availability following the device;
// and what it would publish: topics, payloads, and discovery messages that
// Home Assistant takes, for every value of every page.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "app/categories.h"
#include "monitor/monitor.h"
#include "monitor/mqtt_topics.h"
#ifdef VELTRANO_MQTT
#include "monitor/mqtt_output.h"
#endif
#include "pages/device_page.h"
#include "pages/page_registry.h"
#include "sim/memory_line.h"
#include "support/files.h"
#include "support/mosquitto.h"

namespace veltrano::test {
namespace {

using namespace std::chrono_literals;
using monitor::MonitorConfig;

const char* kGood = R"({"mqtt": "mqtt://127.0.0.1:1883",
  "devices": [{"name": "boiler-room", "port": "/dev/ttyUSB0", "baud": 9600, "address": 1,
               "page": "Nh3Page", "select": {"1131": "NH3&Tem&Hum 0-50ppm"}, "every": 1}]})";

TEST(MonitorConfig, AGoodFileIsReadWithItsDefaults) {
    MonitorConfig c;
    std::string error;
    ASSERT_TRUE(monitor::ParseMonitorConfig(kGood, "/etc/veltrano/site.json", &c, &error)) << error;
    EXPECT_EQ(c.name, "site");
    EXPECT_EQ(c.mqtt.host, "127.0.0.1");
    EXPECT_EQ(c.mqtt.port, 1883);
    EXPECT_EQ(c.mqtt.clientId, "veltrano-monitor-site");
    EXPECT_TRUE(c.fast) << "replies end when whole unless told not to";
    ASSERT_EQ(c.devices.size(), 1u);
    EXPECT_EQ(c.devices[0].select, (std::vector<std::pair<int, std::string>>{{1131, "NH3&Tem&Hum 0-50ppm"}}));
}

TEST(MonitorConfig, AMistakeIsRefusedWithTheFileTheEntryAndTheReason) {
    const std::string dev = R"("name": "a", "port": "/dev/ttyUSB0", "page": "TemHumKanbanPage")";
    auto devices = [&](const std::string& extra) { return R"({"devices": [{)" + dev + extra + "}]}"; };
    struct Case {
        std::string text;
        const char* said;
    };
    const Case cases[] = {
        {"{", "site.json: not JSON"},
        {"[]", "not a monitor configuration"},
        {R"({"devices": []})", "\"devices\" lists no device"},
        {R"({"devcies": []})", "unknown key \"devcies\""},
        {devices(R"(, "adress": 7)"), "devices[0] (a): unknown key \"adress\""},
        {devices(R"(, "baud": 1234)"), "devices[0] (a): baud 1234 is not a rate the port supports"},
        {devices(R"(, "baud": "9600")"), "baud \"9600\" is not a rate"},
        {devices(R"(, "address": 0)"), "address 0 is not 1 to 255"},
        {devices(R"(, "address": 256)"), "address 256 is not 1 to 255"},
        {devices(R"(, "every": 0.05)"), "every 0.05 is not 0.1 to 86400 seconds"},
        {R"({"devices": [{"name": "a/b", "port": "p", "page": "TiltPage"}]})", "the name \"a/b\" may hold only"},
        {R"({"devices": [{"name": "a", "port": "p", "page": "NoSuchPage"}]})", "no page \"NoSuchPage\""},
        {R"({"devices": [{"name": "a", "port": "tcp://host", "page": "TiltPage"}]})", "is not tcp://HOST:PORT"},
        {R"({"devices": [{"name": "a", "page": "TiltPage"}]})", "devices[0] (a): \"port\" is missing"},
        {R"({"devices": [{"name": "a", "port": "p", "page": "Nh3Page", "select": {"1131": "NH3 0-5ppm"}}]})",
         "list 1131 has no entry \"NH3 0-5ppm\""},
        {R"({"devices": [{"name": "a", "port": "p", "page": "Nh3Page", "select": {"999": "x"}}]})",
         "Nh3Page has no list 999"},
        {R"({"devices": [{"name": "a", "port": "p", "page": "TiltPage"}, {"name": "a", "port": "q", "page": "TiltPage"}]})",
         "devices[1] (a): a second device named \"a\""},
        {R"({"mqtt": "http://x", "devices": [{"name": "a", "port": "p", "page": "TiltPage"}]})",
         "mqtt: \"http://x\" is not mqtt://"},
        {R"({"mqtt": "mqtt://x:99999", "devices": [{"name": "a", "port": "p", "page": "TiltPage"}]})",
         "port 99999 is not 1 to 65535"},
        {R"({"client_id": "a", "devices": [{"name": "a", "port": "p", "page": "TiltPage"}]})",
         "is also a device's name"},
        {R"({"fast": "no", "devices": [{"name": "a", "port": "p", "page": "TiltPage"}]})",
         "fast: must be true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MonitorConfig config;
        std::string error;
        EXPECT_FALSE(monitor::ParseMonitorConfig(c.text, "/etc/veltrano/site.json", &config, &error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_EQ(error.rfind("/etc/veltrano/site.json: ", 0), 0u) << error;
    }
}

TEST(MonitorConfig, BrokerAddresses) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool tls;
        const char* user;
        const char* password;
    };
    for (const Case& c :
         {Case{"mqtt://broker", true, "broker", 1883, false, "", ""},
          Case{"mqtts://broker.example:8884", true, "broker.example", 8884, true, "", ""},
          Case{"mqtt://me:secret@10.0.0.5:1884", true, "10.0.0.5", 1884, false, "me", "secret"},
          Case{"mqtt://[::1]:1883", true, "::1", 1883, false, "", ""}, Case{"mqtt://", false, "", 0, false, "", ""},
          Case{"mqtt://h:x", false, "", 0, false, "", ""}, Case{"tcp://h:1", false, "", 0, false, "", ""}}) {
        SCOPED_TRACE(c.url);
        monitor::MqttSettings s;
        std::string error;
        ASSERT_EQ(monitor::ParseMqttUrl(c.url, &s, &error), c.ok) << error;
        if (!c.ok) continue;
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.tls, c.tls);
        EXPECT_EQ(s.user, c.user);
        EXPECT_EQ(s.password, c.password);
    }
}

// What the outputs are told, kept for the test.
struct Recorder : monitor::Output {
    void Reading(const monitor::DeviceFacts& d, const app::Sample& s) override {
        std::lock_guard<std::mutex> lock(mutex);
        rows[d.settings.name].push_back(s);
    }
    void Availability(const monitor::DeviceFacts& d, bool online) override {
        std::lock_guard<std::mutex> lock(mutex);
        availability[d.settings.name].push_back(online);
    }
    size_t Rows(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        return rows[name].size();
    }
    std::mutex mutex;
    std::map<std::string, std::vector<app::Sample>> rows;
    std::map<std::string, std::vector<bool>> availability;
};

sim::Device::Config DeviceOf(const char* profile) { return sim::Device::Config::Of(*sim::FindProfile(profile)); }

// Two devices on two ports, in memory: each on its own schedule; one
// unplugged and back while the other goes on; every row written.
TEST(Monitor, DevicesArePolledOnTheirSchedulesAndAnUnplugLosesNoRow) {
    sim::MemoryLine kanban(DeviceOf("kanban"), "line-a"), tilt(DeviceOf("tilt"), "line-b");
    kanban.device().SetRegister(1, 251);
    MonitorConfig c;
    std::string error;
    const std::string text = R"({"devices": [
        {"name": "kanban", "port": "line-a", "baud": )" +
                             std::to_string(kanban.device().baud()) + R"(, "address": )" +
                             std::to_string(DeviceOf("kanban").address) +
                             R"(, "page": "TemHumKanbanPage", "every": 0.1},
        {"name": "tilt", "port": "line-b", "baud": )" +
                             std::to_string(tilt.device().baud()) + R"(, "address": )" +
                             std::to_string(DeviceOf("tilt").address) + R"(, "page": "TiltPage", "every": 0.2}]})";
    ASSERT_TRUE(monitor::ParseMonitorConfig(text, "test.json", &c, &error)) << error;
    TempDir dir;
    Recorder rec;
    monitor::CsvOutput csv(dir.path());
    std::vector<std::string> news;
    monitor::Monitor m(c, {&rec, &csv}, [&](const std::string& port) {
        return std::make_unique<Link>((port == "line-a" ? kanban : tilt).MakeWire());
    });
    m.news = [&](const std::string& t) { news.push_back(t); };
    ASSERT_TRUE(m.Start(&error)) << error;
    auto waitRows = [&](const char* name, size_t n) {
        for (int i = 0; i < 300 && rec.Rows(name) < n; ++i) std::this_thread::sleep_for(10ms);
        return rec.Rows(name) >= n;
    };
    ASSERT_TRUE(waitRows("kanban", 3));
    kanban.Unplug();
    const size_t before = rec.Rows("kanban");
    ASSERT_TRUE(waitRows("kanban", before + 3));
    ASSERT_TRUE(kanban.Replug());
    ASSERT_TRUE(waitRows("kanban", before + 18)) << "back after the once-a-second reopening";
    m.Stop();

    std::lock_guard<std::mutex> lock(rec.mutex);
    const auto& rows = rec.rows["kanban"];
    EXPECT_EQ(rows.front().values.at(0), "25.1") << "register 1 x0.1";
    EXPECT_EQ(rows.back().values.at(0), "25.1") << "read again after the replug";
    size_t empty = 0;
    for (const app::Sample& s : rows) empty += s.values.at(0).empty();
    EXPECT_GE(empty, 3u) << "the ticks while gone are rows with empty fields";
    EXPECT_EQ(rec.availability["kanban"], (std::vector<bool>{true, false, true}));
    EXPECT_EQ(rec.availability["tilt"], (std::vector<bool>{true})) << "the other port went on";
    EXPECT_LT(rec.rows["tilt"].size(), rows.size()) << "every 0.2 s against every 0.1 s";
    EXPECT_EQ(Lines(Slurp(dir.path() + "/kanban.csv")).size(), rows.size() + 1) << "a header, then every row";
    ASSERT_FALSE(news.empty());
    EXPECT_NE(news.front().find("device gone: line-a"), std::string::npos) << news.front();
}

TEST(Monitor, ACsvFileOfAnotherLogRefusesTheStartAndStartsNothing) {
    sim::MemoryLine line(DeviceOf("kanban"), "line-a");
    MonitorConfig c;
    std::string error;
    ASSERT_TRUE(monitor::ParseMonitorConfig(
        R"({"devices": [{"name": "k", "port": "line-a", "page": "TemHumKanbanPage"}]})", "t.json", &c, &error));
    TempDir dir;
    Spit(dir.path() + "/k.csv", "time,Weight (g)\n");
    monitor::CsvOutput csv(dir.path());
    Recorder rec;
    monitor::Monitor m(c, {&rec, &csv}, [&](const std::string&) { return std::make_unique<Link>(line.MakeWire()); });
    EXPECT_FALSE(m.Start(&error));
    EXPECT_NE(error.find("k: "), std::string::npos) << error;
    EXPECT_NE(error.find("holds a log of other values"), std::string::npos) << error;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rec.Rows("k"), 0u);
    EXPECT_EQ(Slurp(dir.path() + "/k.csv"), "time,Weight (g)\n");
}

TEST(MqttTopics, ValuesTheirPayloadsAndWhereTheyGo) {
    monitor::MqttSettings mqtt;
    mqtt.clientId = "veltrano-monitor-site";
    monitor::DeviceFacts d;
    d.settings.name = "boiler room/2";
    d.settings.page = "TemHumKanbanPage";
    d.columns = {{1407, "Temperature", "℃", 1}, {1028, "Status", "", 2}};
    d.names = app::ValueNames(d.columns);
    EXPECT_EQ(monitor::ValueTopic(mqtt, d, 0), "veltrano/boiler room_2/Temperature");
    EXPECT_EQ(monitor::DeviceAvailabilityTopic(mqtt, d), "veltrano/boiler room_2/availability");
    EXPECT_EQ(monitor::ServiceAvailabilityTopic(mqtt), "veltrano/veltrano-monitor-site/availability");
    const auto t = std::chrono::system_clock::now();
    auto payload = nlohmann::json::parse(monitor::ValuePayload("23.5", "℃", t));
    EXPECT_EQ(payload["value"], 23.5);
    EXPECT_EQ(payload["unit"], "℃");
    EXPECT_EQ(payload["time"], app::IsoTime(t));
    EXPECT_EQ(nlohmann::json::parse(monitor::ValuePayload("Warning", "", t))["value"], "Warning");
    EXPECT_EQ(nlohmann::json::parse(monitor::ValuePayload("12abc", "", t))["value"], "12abc");
}

// Every value of every page has a discovery message Home Assistant takes:
// a name, a state topic, a unique id, and a device class only with a unit
// that class allows.
TEST(MqttTopics, EveryValueOfEveryPageIsDiscoverable) {
    static const std::map<std::string, std::set<std::string>> kUnits = {
        {"temperature", {"°C"}},
        {"humidity", {"%"}},
        {"carbon_dioxide", {"ppm"}},
        {"carbon_monoxide", {"ppm"}},
        {"pm25", {"µg/m³"}},
        {"pm10", {"µg/m³"}},
        {"pm1", {"µg/m³"}},
        {"illuminance", {"lx"}},
        {"current", {"A"}},
        {"pressure", {"kPa"}},
        {"sound_pressure", {"dB"}},
        {"irradiance", {"W/m²"}},
        {"precipitation", {"mm"}},
        {"distance", {"mm", "cm"}},
        {"wind_speed", {"m/s"}},
        {"weight", {"g"}},
        {"moisture", {"%"}},
        {"volatile_organic_compounds_parts", {"ppm", "ppb"}},
        {"ph", {""}},
    };
    monitor::MqttSettings mqtt;
    mqtt.clientId = "veltrano-monitor-site";
    int values = 0, classed = 0;
    Link link;
    for (const pages::PageInfo& info : pages::AllPages()) {
        SCOPED_TRACE(info.className);
        auto page = pages::MakePage(info.templateId, link);
        page->Initialize();
        app::FurnishPage(*page);
        monitor::DeviceFacts d;
        d.settings.name = "dev";
        d.settings.page = info.className;
        d.columns = app::LogColumns(*page);
        d.names = app::ValueNames(d.columns);
        std::set<std::string> ids, topics;
        for (size_t i = 0; i < d.columns.size(); ++i) {
            const monitor::Discovery disc = monitor::DiscoveryOf(mqtt, d, i);
            const auto j = nlohmann::json::parse(disc.payload);
            EXPECT_EQ(disc.topic, "homeassistant/sensor/dev/" + monitor::Slug(d.names[i]) + "/config");
            for (const char* key : {"name", "state_topic", "unique_id", "availability", "device"})
                EXPECT_TRUE(j.contains(key)) << key;
            EXPECT_FALSE(j["name"].get<std::string>().empty());
            EXPECT_TRUE(ids.insert(j["unique_id"]).second) << "two values share " << j["unique_id"];
            EXPECT_TRUE(topics.insert(j["state_topic"]).second) << "two values share " << j["state_topic"];
            if (j.contains("device_class")) {
                ++classed;
                const auto it = kUnits.find(j["device_class"]);
                ASSERT_NE(it, kUnits.end()) << j["device_class"];
                EXPECT_TRUE(it->second.count(j.value("unit_of_measurement", ""))) << disc.payload;
            }
            ++values;
        }
    }
    EXPECT_GT(values, 140);
    EXPECT_GT(classed, 80);
}

#ifdef VELTRANO_MQTT
// Against a real broker, heard by the broker's own client: each value with
// the device's reading, discovery that parses, availability that follows
// the device; a broker restart loses no CSV row and learns discovery anew.
struct WireMonitor : ::testing::Test {
    void Run(const std::string& devicesJson, const std::function<void(monitor::Monitor&)>& body) {
        monitor::MonitorConfig c;
        std::string error;
        ASSERT_TRUE(monitor::ParseMonitorConfig(
            R"({"mqtt": ")" + broker.url() + R"(", "client_id": "svc", "devices": )" + devicesJson + "}", "site.json",
            &c, &error))
            << error;
        monitor::CsvOutput csv(dir.path());
        monitor::MqttOutput mqtt(c.mqtt);
        monitor::Monitor m(c, {&csv, &mqtt},
                           [&](const std::string&) { return std::make_unique<Link>(line.MakeWire()); });
        ASSERT_TRUE(m.Start(&error)) << error;
        body(m);
        m.Stop();
        rows = csv.rows();
    }
    sim::MemoryLine line{DeviceOf("temhum"), "line-a"};
    Broker broker;
    TempDir dir;
    uint64_t rows = 0;
};

TEST_F(WireMonitor, ReadingsDiscoveryAndAvailabilityReachTheBroker) {
    line.device().SetRegister(1, 251);
    Subscriber heard(broker);
    const uint8_t address = DeviceOf("temhum").address;
    Run(R"([{"name": "boiler-room", "port": "line-a", "baud": )" + std::to_string(line.device().baud()) +
            R"(, "address": )" + std::to_string(address) + R"(, "page": "TemHumidityPage", "every": 0.2}])",
        [&](monitor::Monitor&) {
            ASSERT_TRUE(heard.Heard("veltrano/svc/availability", "online"));
            ASSERT_TRUE(heard.Heard("veltrano/boiler-room/availability", "online"));
            ASSERT_TRUE(heard.Heard("veltrano/boiler-room/Temperature", ""));
            const auto value = nlohmann::json::parse(heard.On("veltrano/boiler-room/Temperature").back());
            EXPECT_EQ(value["value"], 25.1);
            EXPECT_EQ(value["unit"], "℃");
            const auto config = heard.On("homeassistant/sensor/boiler_room/temperature/config");
            ASSERT_FALSE(config.empty());
            const auto j = nlohmann::json::parse(config.back());
            EXPECT_EQ(j["state_topic"], "veltrano/boiler-room/Temperature");
            EXPECT_EQ(j["unit_of_measurement"], "°C");
            EXPECT_EQ(j["device_class"], "temperature");
            EXPECT_EQ(j["device"]["name"], "boiler-room");
            line.Unplug();
            EXPECT_TRUE(heard.Heard("veltrano/boiler-room/availability", "offline"));
            ASSERT_TRUE(line.Replug());
            EXPECT_TRUE(WaitFor([&] { return heard.On("veltrano/boiler-room/availability").size() >= 3; }, 5000));
            EXPECT_EQ(heard.On("veltrano/boiler-room/availability").back(), "online");
        });
    // A clean stop says so (the will is for a death).
    EXPECT_TRUE(heard.Heard("veltrano/svc/availability", "offline"));
    EXPECT_EQ(heard.On("veltrano/boiler-room/availability").back(), "offline");
}

TEST_F(WireMonitor, ABrokerRestartLosesNoCsvRowAndLearnsDiscoveryAgain) {
    const uint8_t address = DeviceOf("temhum").address;
    uint64_t ticks = 0;
    Run(R"([{"name": "k", "port": "line-a", "baud": )" + std::to_string(line.device().baud()) + R"(, "address": )" +
            std::to_string(address) + R"(, "page": "TemHumidityPage", "every": 0.1}])",
        [&](monitor::Monitor& m) {
            {
                Subscriber first(broker);
                ASSERT_TRUE(first.Heard("veltrano/k/Humidity", ""));
            }
            broker.Stop();
            const uint64_t during = m.ticks();
            std::this_thread::sleep_for(1500ms);
            EXPECT_GT(m.ticks(), during + 5) << "polling goes on without the broker";
            broker.Start();
            Subscriber again(broker);
            // Retained discovery was lost with the broker: the monitor sends it again.
            EXPECT_TRUE(again.Heard("homeassistant/sensor/k/humidity/config", "", 15000));
            EXPECT_TRUE(again.Heard("veltrano/k/Humidity", "", 5000));
            ticks = m.ticks();
        });
    EXPECT_GE(rows, ticks) << "a row for every tick, broker or not";
    EXPECT_EQ(Lines(Slurp(dir.path() + "/k.csv")).size(), rows + 1);
}

// mqtts://: the broker's certificate checked against the CA file given; a
// CA that did not sign it gets no connection, and no reading through.
TEST(WireMonitorTls, ReadingsGoOverTlsOnlyToTheBrokerTheCaVouchesFor) {
    Broker broker(true);
    ASSERT_TRUE(broker.ok()) << "openssl could not make the certificates";
    Subscriber heard(broker);
    sim::MemoryLine line(DeviceOf("temhum"), "line-a");
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "another CA");
        monitor::MonitorConfig c;
        std::string error;
        const std::string name = trusted ? "trusted" : "untrusted";
        ASSERT_TRUE(monitor::ParseMonitorConfig(
            R"({"mqtt": ")" + broker.url() + R"(", "devices": [{"name": ")" + name +
                R"(", "port": "line-a", "baud": )" + std::to_string(line.device().baud()) + R"(, "address": )" +
                std::to_string(DeviceOf("temhum").address) + R"(, "page": "TemHumidityPage", "every": 0.2}]})",
            "tls.json", &c, &error))
            << error;
        TempDir other;
        if (trusted) {
            c.mqtt.caFile = broker.caFile();
        } else {
            // A CA of its own, which never signed the broker's certificate.
            ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other -keyout " +
                                   other.path() + "/k -out " + other.path() + "/ca.crt >/dev/null 2>&1")
                                      .c_str()),
                      0);
            c.mqtt.caFile = other.path() + "/ca.crt";
        }
        monitor::MqttOutput mqtt(c.mqtt);
        monitor::Monitor m(c, {&mqtt}, [&](const std::string&) { return std::make_unique<Link>(line.MakeWire()); });
        ASSERT_TRUE(m.Start(&error)) << error;
        if (trusted) {
            EXPECT_TRUE(heard.Heard("veltrano/trusted/Temperature", ""));
        } else {
            std::this_thread::sleep_for(1500ms);
            EXPECT_FALSE(mqtt.connected());
            EXPECT_TRUE(heard.On("veltrano/untrusted/Temperature").empty());
        }
        const auto stopping = std::chrono::steady_clock::now();
        m.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, 3s) << "not held by the client's retries";
    }
}

// The service as systemd runs it: veltrano-cli monitor against devices on a
// pseudo-terminal. SIGHUP rereads the configuration (a refused one leaves
// the running one going); a kill leaves the last will; SIGTERM ends it
// with every file complete; a bad configuration starts nothing.
struct WireMonitorService : ::testing::Test {
    void SetUp() override {
        sim = std::make_unique<Process>(std::vector<std::string>{VELTRANO_SIM, "--bus", "temhum@1:9600,kanban@2:9600",
                                                                 "--reg", "1=215", "--link", dir.path() + "/bus"},
                                        dir.path() + "/sim.log");
        ASSERT_TRUE(WaitFor([&] { return Exists(dir.path() + "/bus"); }, 5000)) << sim->Log();
    }
    void Configure(const std::string& devices) {
        Spit(dir.path() + "/site.json", R"({"mqtt": ")" + broker.url() + R"(", "client_id": "svc", "csv_dir": ")" +
                                            dir.path() + R"(", "devices": [)" + devices + "]}");
    }
    std::string Device(const char* name, int address, const char* page) {
        return R"({"name": ")" + std::string(name) + R"(", "port": ")" + dir.path() + R"(/bus", "address": )" +
               std::to_string(address) + R"(, "page": ")" + page + R"(", "every": 0.2})";
    }
    std::unique_ptr<Process> Start() {
        return std::make_unique<Process>(std::vector<std::string>{VELTRANO_CLI, "monitor", dir.path() + "/site.json"},
                                         dir.path() + "/monitor.log");
    }
    Broker broker;
    TempDir dir;
    std::unique_ptr<Process> sim;
};

TEST_F(WireMonitorService, ReloadsOnHangUpLeavesItsWillWhenKilledAndEndsCleanly) {
    Subscriber heard(broker);
    Configure(Device("room", 1, "TemHumidityPage"));
    auto service = Start();
    ASSERT_TRUE(heard.Heard("veltrano/room/Temperature", "")) << service->Log();
    EXPECT_EQ(nlohmann::json::parse(heard.On("veltrano/room/Temperature").back())["value"], 21.5);

    // A configuration that is refused leaves the running one going.
    Spit(dir.path() + "/site.json", "{\"devices\": [");
    service->Signal(SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return service->Log().find("was not reread") != std::string::npos; }, 5000));
    EXPECT_NE(service->Log().find("site.json: not JSON"), std::string::npos) << service->Log();
    const size_t before = heard.On("veltrano/room/Temperature").size();
    EXPECT_TRUE(WaitFor([&] { return heard.On("veltrano/room/Temperature").size() > before + 2; }, 5000));
    // A good one is taken: a second device on the same bus.
    Configure(Device("room", 1, "TemHumidityPage") + "," + Device("board", 2, "TemHumKanbanPage"));
    service->Signal(SIGHUP);
    EXPECT_TRUE(heard.Heard("veltrano/board/Humidity", "")) << service->Log();

    // Killed: the broker says so for it.
    service->Signal(SIGKILL);
    EXPECT_EQ(service->Wait(5000), 128 + SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return heard.On("veltrano/svc/availability").back() == "offline"; }, 5000));

    // Again, ended by SIGTERM: exit 0, every row complete, both CSV files continued.
    service = Start();
    ASSERT_TRUE(WaitFor([&] { return heard.On("veltrano/svc/availability").back() == "online"; }, 5000));
    std::this_thread::sleep_for(600ms);
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Wait(5000), 0) << service->Log();
    for (const char* name : {"room", "board"}) {
        const std::string csv = Slurp(dir.path() + "/" + std::string(name) + ".csv");
        ASSERT_FALSE(csv.empty()) << name;
        EXPECT_EQ(csv.back(), '\n') << name << ": ends on a complete row";
        EXPECT_EQ(Lines(csv).front().rfind("time,", 0), 0u) << "one header, then rows";
    }
    EXPECT_EQ(heard.On("veltrano/svc/availability").back(), "offline");
}

TEST_F(WireMonitorService, ABadConfigurationStartsNothing) {
    Configure(Device("room", 1, "TemHumidityPage") + R"(, {"name": "x", "port": "p", "page": "TiltPage", "baud": 7})");
    std::string output;
    EXPECT_EQ(RunProgram({VELTRANO_CLI, "monitor", dir.path() + "/site.json"}, &output), 65);
    EXPECT_NE(output.find("site.json: devices[1] (x): baud 7 is not a rate the port supports"), std::string::npos)
        << output;
    EXPECT_FALSE(Exists(dir.path() + "/room.csv")) << "nothing started half-configured";
}
#endif

}  // namespace
}  // namespace veltrano::test
