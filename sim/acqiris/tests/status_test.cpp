/*
 * Checks the texts and numbers of the driver's statuses. The tests walk one table of statuses
 * through status_text and is_known_status, then try numbers outside it, which must get a text made
 * from the number.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "../status.h"

namespace {

// Kept by hand: a status that is not listed here goes through none of the loops below.
const ViStatus table[] = {
    AQSIM_SUCCESS,           AQSIM_WARN_SETTING_ADJUSTED, AQSIM_WARN_NOT_CALIBRATED, AQSIM_ERR_INVALID_SESSION,
    AQSIM_ERR_NOT_FOUND,     AQSIM_ERR_NULL_POINTER,      AQSIM_ERR_OUT_OF_MEMORY,   AQSIM_ERR_BAD_PARAMETER,
    AQSIM_ERR_INVALID_CHANNEL, AQSIM_ERR_MEMORY_LAYOUT,   AQSIM_ERR_UNKNOWN_ITEM,    AQSIM_ERR_NO_ACQUISITION,
    AQSIM_ERR_ACQ_RUNNING,   AQSIM_ERR_DATA_TYPE,         AQSIM_ERR_READ_MODE,       AQSIM_ERR_READ_SEGMENTS,
    AQSIM_ERR_READ_SAMPLES,  AQSIM_ERR_SEGMENT_OFFSET,    AQSIM_ERR_DATA_ARRAY_SIZE, AQSIM_ERR_SEGDESC_ARRAY_SIZE,
    AQSIM_ERR_ACQ_TIMEOUT,
};

std::string text_of(ViStatus status) {
    char text[256];
    // The buffer starts without a zero byte, so the terminator found below must have been written
    // by status_text.
    memset(text, '#', sizeof text);
    aqsim::status_text(status, text);
    EXPECT_NE(memchr(text, '\0', sizeof text), nullptr) << "no terminator for " << status;
    return text;
}

TEST(StatusText, EveryStatusOfTheTableHasATextOfItsOwn) {
    std::set<std::string> texts;
    for (ViStatus status : table) {
        EXPECT_TRUE(aqsim::is_known_status(status)) << std::hex << status;
        std::string text = text_of(status);
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << text;
        EXPECT_TRUE(texts.insert(text).second) << "shared text: " << text;
    }
}

TEST(StatusText, TheTimeOutHasTheDriversOwnWords) {
    EXPECT_EQ(AQSIM_ERR_ACQ_TIMEOUT, static_cast<ViStatus>(0xBFFA4900u));
    EXPECT_EQ(text_of(static_cast<ViStatus>(0xBFFA4900u)), "The acquisition timed out before a trigger");
}

TEST(StatusText, ErrorsAreNegativeAndWarningsAreNot) {
    for (ViStatus status : table) {
        // The cast comes before the shift, because shifting a negative status would bring in sign
        // bits: 0xFFFFBFFA instead of 0xBFFA.
        unsigned high = static_cast<ViUInt32>(status) >> 16;
        if (status == AQSIM_SUCCESS) continue;
        if (status < 0) {
            EXPECT_EQ(high, 0xBFFAu) << std::hex << status;
        } else {
            EXPECT_EQ(high, 0x3FFAu) << std::hex << status;
        }
    }
}

TEST(StatusText, AStatusOutsideTheTableIsNamedByItsNumber) {
    // This has the high half of a real error, so a status must be recognised by its whole value.
    EXPECT_FALSE(aqsim::is_known_status(static_cast<ViStatus>(0xBFFA0001u)));
    EXPECT_EQ(text_of(static_cast<ViStatus>(0xBFFA0001u)), "Unknown status 0xBFFA0001");
    EXPECT_EQ(text_of(static_cast<ViStatus>(0xBFFA0002u)), "Unknown status 0xBFFA0002");
    EXPECT_EQ(text_of(1), "Unknown status 0x00000001");
    EXPECT_EQ(text_of(static_cast<ViStatus>(0xFFFFFFFFu)), "Unknown status 0xFFFFFFFF");
}

}  // namespace
