// What differs between the three digitizer bridges. The build defines exactly one of DIGITIZER_DC440,
// DIGITIZER_DC222 and DIGITIZER_DP210; everything else in the bridge is the same source.
#pragma once

#include "../drivers/aqdrv4.h"

#define JNI_PASTE(a, b) a##b
#define JNI_CAT(a, b) JNI_PASTE(a, b)

#if defined(DIGITIZER_DC440)
// Prefix of the JNI names: package with dots as underscores, then the class.
#define DEVICE_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_plondik_acqiris_AcqirisDC440_, method)
#define CHANNEL_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_plondik_acqiris_DigitizerChannel_, method)
#define TRIGGER_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_plondik_acqiris_DigitizerTrigger_, method)
struct DigitizerModel {
    static constexpr const char* resource_name = "PCI::BUS29::SLOT14";
    using Raw = ViInt16;                                    // raw sample as the driver stores it
    static constexpr ViInt32 dataType = 1;                  // 16-bit read
    static constexpr bool keeps_raw_buffer = true;          // one raw buffer for the life of the library
    static constexpr bool array_before_acquisition = true;  // the Java array is made before acquiring
};
#elif defined(DIGITIZER_DC222)
#define DEVICE_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_serbaun_acqiris_AcqirisDC222_, method)
#define CHANNEL_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_serbaun_acqiris_DigitizerChannel_, method)
#define TRIGGER_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_serbaun_acqiris_DigitizerTrigger_, method)
struct DigitizerModel {
    static constexpr const char* resource_name = "PCI::BUS29::SLOT15";
    using Raw = ViInt8;
    static constexpr ViInt32 dataType = 0;  // 8-bit read
    static constexpr bool keeps_raw_buffer = false;
    static constexpr bool array_before_acquisition = true;
};
#elif defined(DIGITIZER_DP210)
#define DEVICE_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_serbaun_acqiris_AcqirisDP210_, method)
#define CHANNEL_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_serbaun_acqiris_DigitizerChannel_, method)
#define TRIGGER_JNI(method) JNI_CAT(Java_tovid_tarsk_olem_k417_serbaun_acqiris_DigitizerTrigger_, method)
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
