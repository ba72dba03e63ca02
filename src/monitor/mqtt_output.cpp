/*
 * Sends monitor readings to an MQTT broker through libmosquitto, whose own thread keeps the
 * connection. Open sets up a client with the service's last will, credentials and TLS, registers
 * OnConnect and OnDisconnect, and starts that thread. OnConnect sets connected_ and calls
 * Announce, which republishes discovery and availability on every connection. Reading and
 * Availability publish only while connected. Availability also records each device's state in
 * online_ under mutex_, so that Announce can repeat it after a reconnect. Close announces offline,
 * disconnects and destroys the client, and the destructor calls it.
 */
#include "monitor/mqtt_output.h"

#include <mosquitto.h>

#include <fstream>

#include "monitor/mqtt_topics.h"

namespace veltrano::monitor {
namespace {

constexpr int kKeepAliveSeconds = 30;

struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

// A function-local static: the library is initialised once, when the first MqttOutput is made, and
// cleaned up at program exit.
void UseLibrary() { static Library library; }

}  // namespace

MqttOutput::MqttOutput(MqttSettings settings) : settings_(std::move(settings)) { UseLibrary(); }

MqttOutput::~MqttOutput() { Close(); }

bool MqttOutput::Open(const std::vector<DeviceFacts>& devices, std::string* error) {
    devices_ = devices;
    // this is the user data the library passes back to OnConnect and OnDisconnect, which cast it
    // to MqttOutput; true asks for a clean session.
    mosq_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!mosq_) {
        *error = "MQTT: cannot make a client";
        return false;
    }
    // Destroys the client and clears mosq_, so Close and the destructor find nothing left to tear
    // down.
    auto fail = [&](const std::string& why) {
        *error = "MQTT " + settings_.url + ": " + why;
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        return false;
    };
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    const std::string service = ServiceAvailabilityTopic(settings_);
    // 7 is the length of "offline"; the will is QoS 1 and retained, so the broker marks the
    // service offline if the connection ends without a disconnect.
    if (mosquitto_will_set(mosq_, service.c_str(), 7, "offline", 1, true) != MOSQ_ERR_SUCCESS)
        return fail("cannot set the last will");
    if (!settings_.user.empty() &&
        mosquitto_username_pw_set(mosq_, settings_.user.c_str(),
                                  settings_.password.empty() ? nullptr : settings_.password.c_str()) !=
            MOSQ_ERR_SUCCESS)
        return fail("cannot set the user name");
    if (settings_.tls) {
        // A named CA file must open now. With none, the system certificate directory is passed as
        // the CA path instead.
        if (!settings_.caFile.empty() && !std::ifstream(settings_.caFile))
            return fail("the CA file " + settings_.caFile + " cannot be read");
        const int rc =
            mosquitto_tls_set(mosq_, settings_.caFile.empty() ? nullptr : settings_.caFile.c_str(),
                              settings_.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) return fail(std::string("TLS: ") + mosquitto_strerror(rc));
    }
    mosquitto_connect_callback_set(mosq_, &MqttOutput::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttOutput::OnDisconnect);
    // Retries start at 1 s and grow exponentially to at most 30 s.
    mosquitto_reconnect_delay_set(mosq_, 1, 30, true);
    // A broker that is not there yet is waited for by the library's thread.
    const int rc = mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port, kKeepAliveSeconds);
    // A failed first attempt is only reported; Open still starts the thread.
    if (rc != MOSQ_ERR_SUCCESS && news)
        news("MQTT " + settings_.url + ": " + mosquitto_strerror(rc) + "; trying again");
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) return fail("cannot start the client's thread");
    open_ = true;
    return true;
}

// Runs on the library's thread; rc is the broker's CONNACK code, and 0 means accepted.
void MqttOutput::OnConnect(mosquitto*, void* self, int rc) {
    auto* out = static_cast<MqttOutput*>(self);
    if (rc != 0) {
        if (out->news) out->news("MQTT " + out->settings_.url + ": refused: " + mosquitto_connack_string(rc));
        return;
    }
    out->connected_ = true;
    if (out->news) out->news("MQTT: connected to " + out->settings_.url);
    out->Announce();
}

void MqttOutput::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* out = static_cast<MqttOutput*>(self);
    out->connected_ = false;
    // 0: asked for (Close).
    if (rc != 0 && out->news) out->news("MQTT: lost " + out->settings_.url + "; trying again");
}

void MqttOutput::Publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
    // Messages are dropped, not queued, while disconnected; published_ counts only those the
    // library accepted.
    if (!mosq_ || !connected_) return;
    if (mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                          retain) == MOSQ_ERR_SUCCESS)
        ++published_;
}

void MqttOutput::Announce() {
    Publish(ServiceAvailabilityTopic(settings_), "online", 1, true);
    for (const DeviceFacts& d : devices_)
        for (size_t i = 0; i < d.columns.size(); ++i) {
            const Discovery disc = DiscoveryOf(settings_, d, i);
            Publish(disc.topic, disc.payload, 1, true);
        }
    // Only devices whose state is already recorded get an availability message. The lock guards
    // online_ against Availability running on the caller's thread.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const DeviceFacts& d : devices_)
        if (auto it = online_.find(d.settings.name); it != online_.end())
            Publish(DeviceAvailabilityTopic(settings_, d), it->second ? "online" : "offline", 1, true);
}

void MqttOutput::Reading(const DeviceFacts& device, const app::Sample& sample) {
    // Bounded by both sizes, so a sample with more values than columns never indexes past either
    // list.
    for (size_t i = 0; i < sample.values.size() && i < device.columns.size(); ++i) {
        // A read that failed says nothing: availability says why.
        if (sample.values[i].empty()) continue;
        Publish(ValueTopic(settings_, device, i), ValuePayload(sample.values[i], device.columns[i].unit, sample.time),
                0, false);
    }
}

void MqttOutput::Availability(const DeviceFacts& device, bool online) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded even while disconnected, so the next Announce sends the latest state.
        online_[device.settings.name] = online;
    }
    Publish(DeviceAvailabilityTopic(settings_, device), online ? "online" : "offline", 1, true);
}

void MqttOutput::Close() {
    if (!mosq_) return;
    if (open_ && connected_) {
        for (const DeviceFacts& d : devices_) Publish(DeviceAvailabilityTopic(settings_, d), "offline", 1, true);
        Publish(ServiceAvailabilityTopic(settings_), "offline", 1, true);
    }
    // Connected: the offline notices go out before the thread ends. Not
    // connected: its thread may be asleep before a retry, up to half a
    // minute, and there is nothing left to send.
    const bool flush = connected_;
    mosquitto_disconnect(mosq_);
    // With force false, this waits for the thread to send what is queued and end; with true, the
    // thread is cancelled.
    mosquitto_loop_stop(mosq_, !flush);
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    open_ = false;
    connected_ = false;
}

}  // namespace veltrano::monitor
