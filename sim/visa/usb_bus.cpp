#include "usb_bus.h"

#include <cctype>

#include "mso7104.h"
#include "tds2012.h"

namespace visasim {
namespace {

bool serial_valid(const std::string& serial) {
    if (serial.empty() || serial.size() > 32) return false;
    for (char c : serial) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool same_name(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

}  // namespace

UsbBus::AttachResult UsbBus::attach(const std::string& model, const std::string& serial, std::string& resource,
                                    std::shared_ptr<Instrument>& device) {
    if (!serial_valid(serial)) return bad_model;
    // USB vendor and product ids: Tektronix 0x0699 (TDS2012 0x0368), Agilent 0x0957 (MSO7104A 0x175D).
    if (model == "TDS2012") {
        resource = "USB0::0x0699::0x0368::" + serial + "::INSTR";
    } else if (model == "MSO7104") {
        resource = "USB0::0x0957::0x175D::" + serial + "::INSTR";
    } else {
        return bad_model;
    }
    if (find(resource)) return taken;
    if (model == "TDS2012") device = std::make_shared<Tds2012>(resource, serial);
    else device = std::make_shared<Mso7104>(resource, serial);
    devices_.push_back(device);
    return attached;
}

bool UsbBus::detach(const std::string& resource) {
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (same_name((*it)->resource(), resource)) {
            devices_.erase(it);
            return true;
        }
    }
    return false;
}

std::shared_ptr<Instrument> UsbBus::find(const std::string& resource) const {
    for (const auto& device : devices_) {
        if (same_name(device->resource(), resource)) return device;
    }
    return nullptr;
}

bool UsbBus::attached_now(const Instrument* device) const {
    for (const auto& d : devices_) {
        if (d.get() == device) return true;
    }
    return false;
}

bool match_expression(const char* expression, const std::string& name) {
    // Iterative glob match with a single backtrack point for the last '*'.
    const char* p = expression;
    std::size_t n = 0;
    const char* star = nullptr;
    std::size_t star_n = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (*p == '*') {
            star = p++;
            star_n = n;
        } else if (*p != '\0' && (*p == '?' || same(*p, name[n]))) {
            ++p;
            ++n;
        } else if (star != nullptr) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

}  // namespace visasim
