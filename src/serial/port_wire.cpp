#include "serial/port_wire.h"

#include "serial/rfc2217_wire.h"

namespace veltrano {

int PortWire::Reopen(const std::string& path, uint32_t baud) {
    if (!IsNetworkPortName(path)) {
        if (net_) net_->Close();
        current_ = &serial_;
        return serial_.Reopen(path, baud);
    }
    serial_.Close();
    // A name that does not parse is refused by a raw wire, in its words.
    NetAddress address;
    std::string why;
    const NetAddress::Kind kind = ParseNetAddress(path, &address, &why) ? address.kind : NetAddress::Kind::Raw;
    if (!net_ || net_->protocol() != kind) {
        if (net_) net_->Close();
        if (kind == NetAddress::Kind::Rfc2217)
            net_ = std::make_unique<Rfc2217Wire>();
        else
            net_ = std::make_unique<TcpWire>();
    }
    current_ = net_.get();
    return net_->Reopen(path, baud);
}

}  // namespace veltrano
