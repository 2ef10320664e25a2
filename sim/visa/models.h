// The simulated USB instruments, one row a model, as a library of instrument drivers keeps its table of
// supported models. The USB bus makes an instrument from its row, the instrument answers *IDN? and the
// VISA attributes from it, and the bench loader checks a bench file's [[usb]] tables against it.
#pragma once

#include <cstddef>

#include "../core/bench.h"

namespace visasim {

struct UsbModel {
    const char* name;            // as a bench file, VISASIM_INSTRUMENTS and visasim_attach name it
    unsigned vendor;             // USB vendor id
    unsigned product;            // USB product id
    const char* default_serial;  // at load, and where a bench file gives none
    const char* manufacturer;    // VI_ATTR_MANF_NAME
    const char* model_name;      // VI_ATTR_MODEL_NAME
    const char* idn_before;      // the reply to *IDN?: this, the serial, then idn_after
    const char* idn_after;
    int channels;
    int record_points;  // of a record at power-up
    bool holes;         // whether its records mark points an acquisition leaves unfilled
};

// The rows, in the order a refusal lists them: name, vendor and product ids, default serial, maker and
// model as a session tells them, the *IDN? reply around the serial, channels, record points, whether it
// marks holes, and the class of its virtual instrument (its command table). The bus makes the instrument
// of a row with that class, and checks that the class has the row's channels and record points.
#define VISASIM_USB_MODELS(ROW)                                                                              \
    ROW("TDS2012", 0x0699, 0x0368, "C010001", "Tektronix, Inc.", "TDS 2012", "TEKTRONIX,TDS 2012,",          \
        ",CF:91.1CT FV:v22.01", 2, 2500, false, Tds2012)                                                     \
    ROW("MSO7104", 0x0957, 0x175D, "MY47000001", "Agilent Technologies", "MSO7104A",                          \
        "AGILENT TECHNOLOGIES,MSO7104A,", ",05.50.0000", 4, 1000, true, Mso7104)

extern const UsbModel usb_models[];
extern const std::size_t usb_model_count;

// The row of that name, exactly as written; null when none.
const UsbModel* find_usb_model(const char* name);

// What the bench loader checks a bench file's [[usb]] tables against.
simcore::bench::Family usb_family();

}  // namespace visasim
