/*
 * Expands the model list into the table of rows, finds a row by name and hands the bench loader a
 * summary of every row.
 */
#include "models.h"

#include <cstring>

namespace visasim {

// Takes all columns of a row but drops the last, the instrument class, so this table needs no
// declaration of those classes.
#define VISASIM_USB_MODEL_ROW(name, vendor, product, serial, maker, model, before, after, channels, points, holes, \
                              instrument)                                                                      \
    {name, vendor, product, serial, maker, model, before, after, channels, points, holes},
const UsbModel usb_models[] = {VISASIM_USB_MODELS(VISASIM_USB_MODEL_ROW)};
#undef VISASIM_USB_MODEL_ROW
const std::size_t usb_model_count = sizeof usb_models / sizeof usb_models[0];

const UsbModel* find_usb_model(const char* name) {
    if (name == nullptr) return nullptr;
    for (std::size_t i = 0; i < usb_model_count; ++i) {
        if (std::strcmp(usb_models[i].name, name) == 0) return &usb_models[i];
    }
    return nullptr;
}

simcore::bench::Family usb_family() {
    simcore::bench::Family family;
    for (std::size_t i = 0; i < usb_model_count; ++i) {
        const UsbModel& model = usb_models[i];
        simcore::bench::ModelFacts facts;
        facts.name = model.name;
        facts.channels = model.channels;
        // 0 marks a model without holes: TDS2012 gives 0 despite its 2500 points, MSO7104 gives
        // 1000.
        facts.record_points = model.holes ? model.record_points : 0;
        facts.default_serial = model.default_serial;
        family.models.push_back(facts);
    }
    return family;
}

}  // namespace visasim
