// The simulated USB bus: the attached instruments in attach order, found by their VISA resource names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "instrument.h"

namespace visasim {

class UsbBus {
public:
    enum AttachResult { attached = 0, bad_model = -1, taken = -2 };

    // Makes an instrument of the model table's model of that name (models.h) with serial and attaches it last.
    AttachResult attach(const std::string& model, const std::string& serial, std::string& resource,
                        std::shared_ptr<Instrument>& device);
    bool detach(const std::string& resource);
    void detach_all() { devices_.clear(); }

    // By resource name, case-insensitively or by the address it names; null when not attached.
    std::shared_ptr<Instrument> find(const std::string& resource) const;
    bool attached_now(const Instrument* device) const;
    const std::vector<std::shared_ptr<Instrument>>& devices() const { return devices_; }

private:
    std::vector<std::shared_ptr<Instrument>> devices_;
};

// The parts of a USB INSTR resource name: USB[board]::vendor::product::serial[::interface]::INSTR, the
// ids decimal or hexadecimal with 0x, the words in any case.
struct UsbAddress {
    unsigned board = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    std::string serial;
    int interface_number = -1;  // none given
};
// False when name is no USB INSTR resource name.
bool parse_usb_resource(const std::string& name, UsbAddress& address);

// VISA's search expression as this library reads it: '?' one character, '*' any run (none included),
// other characters themselves, case-insensitively, over the whole name.
bool match_expression(const char* expression, const std::string& name);

}  // namespace visasim
