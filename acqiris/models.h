// What differs between the three digitizer bridges. The build defines exactly one of DIGITIZER_DC440,
// DIGITIZER_DC222 and DIGITIZER_DP210; everything else in the bridge is the same source.
#pragma once

#include "../drivers/aqdrv4.h"

#if defined(DIGITIZER_DC440)
struct DigitizerModel {
    static constexpr const char* resource_name = "PCI::BUS29::SLOT14";
    using Raw = ViInt16;                                    // raw sample as the driver stores it
    static constexpr ViInt32 dataType = 1;                  // 16-bit read
    static constexpr bool keeps_raw_buffer = true;          // one raw buffer for the life of the library
    static constexpr bool array_before_acquisition = true;  // the Java array is made before acquiring
};
#elif defined(DIGITIZER_DC222)
struct DigitizerModel {
    static constexpr const char* resource_name = "PCI::BUS29::SLOT15";
    using Raw = ViInt8;
    static constexpr ViInt32 dataType = 0;  // 8-bit read
    static constexpr bool keeps_raw_buffer = false;
    static constexpr bool array_before_acquisition = true;
};
#elif defined(DIGITIZER_DP210)
struct DigitizerModel {
    static constexpr const char* resource_name = "PCI::INSTR0";
    using Raw = ViInt8;
    static constexpr ViInt32 dataType = 0;
    static constexpr bool keeps_raw_buffer = false;
    static constexpr bool array_before_acquisition = false;  // made only after a successful read
};
#else
#error "define the digitizer model: DIGITIZER_DC440, DIGITIZER_DC222 or DIGITIZER_DP210"
#endif
