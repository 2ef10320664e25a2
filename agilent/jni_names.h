/*
 * Pastes a method name onto the package and class prefix by which JNI finds it.
 */
#pragma once

#define MSO7104_JNI(method) Java_tovid_tarsk_olem_k417_serbaun_agilent_AgilentMSO7104_##method
