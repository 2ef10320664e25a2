/*
 * Keeps the instruments attached to the simulated USB bus and turns resource names into
 * instruments. Attaching checks the serial number, looks the model up, builds the resource name,
 * makes sure it is free and has the model's factory make the instrument. Lookup compares names
 * first and parsed addresses second, so different spellings of one address reach the same device.
 * The bus shares ownership with whoever holds a pointer, so a detached instrument lives on until
 * the last holder lets go. There is no locking here.
 */
#include "usb_bus.h"

#include <cctype>
#include <cstdio>

#include "mso7104.h"
#include "tds2012.h"

namespace visasim {
namespace {

// One to 32 ASCII letters or digits in the usual C locale. Both attach and the parser rely on it:
// a serial with a colon could break the "::" splitting.
bool serial_valid(const std::string& serial) {
    if (serial.empty() || serial.size() > 32) return false;
    for (char c : serial) {
        // The cast matters: isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool same_name(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The factory of each row's virtual instrument, in the table's order.
using Factory = std::shared_ptr<Instrument> (*)(const UsbModel& model, const std::string& resource,
                                                 const std::string& serial);
// Each row becomes a captureless lambda, which converts to the Factory pointer. The assertion
// stops the build when a row and its class disagree.
#define VISASIM_USB_FACTORY_ROW(name, vendor, product, serial, maker, model, before, after, channels, points, holes, \
                                instrument)                                                                      \
    [](const UsbModel& row, const std::string& resource, const std::string& number) -> std::shared_ptr<Instrument> { \
        static_assert(instrument::channel_count == (channels) && instrument::record_length == (points),           \
                      "a model's row and its instrument's class differ in channels or record points");           \
        return std::make_shared<instrument>(row, resource, number);                                               \
    },
// attach indexes this by the row's position in usb_models, so the two must keep the same order.
const Factory factories[] = {VISASIM_USB_MODELS(VISASIM_USB_FACTORY_ROW)};
#undef VISASIM_USB_FACTORY_ROW

std::string resource_name(const UsbModel& model, const std::string& serial) {
    // The ids are padded to four hex digits, as in USB0::0x0699::0x0368::; that is 22 characters
    // and the terminator.
    char ids[32];
    std::snprintf(ids, sizeof ids, "USB0::0x%04X::0x%04X::", model.vendor, model.product);
    return ids + serial + "::INSTR";
}

}  // namespace

UsbBus::AttachResult UsbBus::attach(const std::string& model, const std::string& serial, std::string& resource,
                                    std::shared_ptr<Instrument>& device) {
    if (!serial_valid(serial)) return bad_model;
    const UsbModel* row = find_usb_model(model.c_str());
    if (row == nullptr) return bad_model;
    // resource is set before the check, so the caller has the name even when the result is taken;
    // device is set on success alone.
    resource = resource_name(*row, serial);
    if (find(resource)) return taken;
    device = factories[row - usb_models](*row, resource, serial);
    devices_.push_back(device);
    return attached;
}

bool UsbBus::detach(const std::string& resource) {
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (same_name((*it)->resource(), resource)) {
            // Erasing invalidates the iterator, so the loop must end here.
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
    // Second try, by address: "USB::1689::872::C010001" finds 0x0699 and 0x0368 on board 0. The
    // devices' own names give no interface, so a wanted one must be absent or 0.
    UsbAddress wanted;
    if (!parse_usb_resource(resource, wanted)) return nullptr;
    for (const auto& device : devices_) {
        UsbAddress address;
        if (!parse_usb_resource(device->resource(), address)) continue;
        if (wanted.board == address.board && wanted.vendor == address.vendor && wanted.product == address.product &&
            same_name(wanted.serial, address.serial) &&
            (wanted.interface_number < 0 || wanted.interface_number == 0)) {
            return device;
        }
    }
    return nullptr;
}

namespace {

// Accepts "1689" or "0x0699"; a bare "0x" fails as decimal. value is untouched on failure.
bool parse_id(const std::string& text, unsigned long limit, unsigned& value) {
    if (text.empty() || text.size() > 10) return false;
    int base = 10;
    std::size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    unsigned long result = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)))) {
            return false;
        }
        result = result * base + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
        // Checking after each digit keeps result small enough not to overflow.
        if (result > limit) return false;
    }
    value = static_cast<unsigned>(result);
    return true;
}

}  // namespace

bool parse_usb_resource(const std::string& name, UsbAddress& address) {
    std::vector<std::string> parts;
    // "USB0::0x0699::0x0368::C010001::INSTR" gives five parts, four once the class is dropped.
    for (std::size_t start = 0;;) {
        std::size_t sep = name.find("::", start);
        parts.push_back(name.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 2;
    }
    // The resource class may be left out: INSTR is the only one, and the default.
    if (parts.size() >= 5 && upper(parts.back()) == "INSTR") parts.pop_back();
    if (parts.size() != 4 && parts.size() != 5) return false;
    std::string interface = upper(parts[0]);
    if (interface.compare(0, 3, "USB") != 0) return false;
    UsbAddress result;
    if (interface.size() > 3 && !parse_id(interface.substr(3), 0xFFFF, result.board)) return false;
    // Refuses a leading zero, so USB0 passes and USB00 or USB0x1 does not.
    if (interface.size() > 3 && interface[3] == '0' && interface.size() > 4) return false;
    if (!parse_id(parts[1], 0xFFFF, result.vendor) || !parse_id(parts[2], 0xFFFF, result.product)) return false;
    if (!serial_valid(parts[3])) return false;
    result.serial = parts[3];
    if (parts.size() == 5) {
        unsigned number = 0;
        if (!parse_id(parts[4], 255, number)) return false;
        result.interface_number = static_cast<int>(number);
    }
    // Copied at the end, so a failed parse leaves the caller's address unchanged.
    address = result;
    return true;
}

bool UsbBus::attached_now(const Instrument* device) const {
    // Pointers are compared, not followed, so device may already be gone.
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
            // Lets the last '*' take one more character and retries: "*AB" on "AAB" fails at the
            // second A, then matches from there.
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
