/*
 * Builds the JNI export names, which must match Java's package and class.
 */
#pragma once

#define TDS2012_JNI(method) Java_tovid_tarsk_olem_k417_serbaun_tektronix_TektronixTDS2012_##method
