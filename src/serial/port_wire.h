#pragma once
// The wire a port's name asks for: tcp://HOST:PORT and rfc2217://HOST:PORT
// (any name written scheme://, so that a mistyped one is refused in words)
// go to a serial server on the network, every other name to a serial port
// on this machine. Whatever the link asks is asked of the wire in use; the
// serial port's receive thread is started and stopped with the link as
// ever, whichever port is in use.

#include <atomic>
#include <memory>

#include "serial/serial_wire.h"
#include "serial/tcp_wire.h"

namespace veltrano {

class PortWire final : public Wire {
public:
    // `portOpen`: the link's flag, for the serial port's receive thread.
    explicit PortWire(const std::atomic<bool>& portOpen) : serial_(portOpen) {}
    PortWire(const PortWire&) = delete;
    PortWire& operator=(const PortWire&) = delete;

    SerialWire& serialWire() { return serial_; }
    // The network wire in use; nullptr on a serial port.
    TcpWire* network() { return current_ == &serial_ ? nullptr : net_.get(); }

    int Reopen(const std::string& path, uint32_t baud) override;
    int Open() override { return current_->Open(); }
    void Close() override { current_->Close(); }
    bool IsOpen() const override { return current_->IsOpen(); }
    bool HungUp() const override { return current_->HungUp(); }
    bool ConfirmHungUp() override { return current_->ConfirmHungUp(); }
    const std::string& devicePath() const override { return current_->devicePath(); }
    uint32_t baudRate() const override { return current_->baudRate(); }
    std::string OpenErrorText() const override { return current_->OpenErrorText(); }

    void StartReceiving() override { serial_.StartReceiving(); }
    void StopReceiving() override { serial_.StopReceiving(); }
    void Wake() override { serial_.Wake(); }

    void Expect(ReplyComplete complete) override { current_->Expect(std::move(complete)); }
    bool completesByLength() const override { return current_->completesByLength(); }
    // A choice for the serial port; a network port always completes by length.
    void SetCompletionByLength(bool on) override { serial_.SetCompletionByLength(on); }
    bool setsLineRate() const override { return current_->setsLineRate(); }
    std::string HangUpText() const override { return current_->HangUpText(); }
    int ExtraLatencyMs() const override { return current_->ExtraLatencyMs(); }

    SendReport Send(const uint8_t* request, uint16_t length) override { return current_->Send(request, length); }
    uint16_t Await(uint8_t* reply, uint16_t maximum, const ReplyWait& wait) override {
        return current_->Await(reply, maximum, wait);
    }

private:
    SerialWire serial_;
    std::unique_ptr<TcpWire> net_;
    Wire* current_ = &serial_;
};

}  // namespace veltrano
