// What every virtual instrument has from its base: the IEEE 488.2 common commands, the error/event queue
// and its standard event status register, the same on each instrument but for its own wording.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mso7104.h"
#include "tds2012.h"
#include "usb_bus.h"

using visasim::Instrument;

namespace {

struct Model {
    const char* name;
    std::function<std::unique_ptr<Instrument>()> make;
    std::string identification;
    const char* headers_on;               // what makes the instrument put headers on its replies, if it can
    std::function<std::string(int)> esr;  // the reply to *ESR? for a register value
    // The events queued, oldest first, read off the queue by the instrument's own query.
    std::function<std::vector<std::string>(Instrument&)> drain;
};

void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

std::string ask(Instrument& instrument, const std::string& message) {
    std::vector<std::uint8_t> bytes;
    if (!instrument.query_direct(message, bytes)) return "<none>";
    return std::string(bytes.begin(), bytes.end());
}

// The TDS2012 lists all its events at once; each is code,"text".
std::vector<std::string> tds_events(Instrument& tds) {
    std::string reply = ask(tds, "HEADER OFF;ALLEV?");
    std::vector<std::string> events;
    if (reply == "0,\"No events to report - queue empty\"\n") return events;
    std::size_t start = 0;
    while (start < reply.size() && reply[start] != '\n') {
        std::size_t open = reply.find('"', start);
        std::size_t close = reply.find('"', open + 1);
        events.push_back(reply.substr(start, close + 1 - start));
        start = close + 2;
    }
    return events;
}

// The MSO7104 gives one error a query, the oldest first.
std::vector<std::string> mso_events(Instrument& mso) {
    std::vector<std::string> events;
    for (std::string reply; (reply = ask(mso, ":SYST:ERR?")) != "+0,\"No error\"\n";) {
        events.push_back(reply.substr(0, reply.size() - 1));
        if (events.size() > 100) break;
    }
    return events;
}

const Model models[] = {
    {"TDS2012",
     [] {
         auto tds = std::make_unique<visasim::Tds2012>(*visasim::find_usb_model("TDS2012"),
                                                       "USB0::0x0699::0x0368::C1::INSTR", "C1");
         ask(*tds, "HEADER OFF");
         return std::unique_ptr<Instrument>(std::move(tds));
     },
     "TEKTRONIX,TDS 2012,C1,CF:91.1CT FV:v22.01", "HEADER ON", [](int value) { return std::to_string(value); }, tds_events},
    {"MSO7104",
     [] {
         return std::unique_ptr<Instrument>(std::make_unique<visasim::Mso7104>(
             *visasim::find_usb_model("MSO7104"), "USB0::0x0957::0x175D::M1::INSTR", "M1"));
     },
     "AGILENT TECHNOLOGIES,MSO7104A,M1,05.50.0000", "", [](int value) { return (value >= 0 ? "+" : "") + std::to_string(value); },
     mso_events},
};

class CommonCommands : public ::testing::TestWithParam<Model> {};

TEST_P(CommonCommands, IdentificationAndOperationCompleteCarryNoHeader) {
    const Model& model = GetParam();
    std::unique_ptr<Instrument> instrument = model.make();
    ask(*instrument, model.headers_on);  // and yet none on these replies
    EXPECT_EQ(ask(*instrument, "*IDN?"), model.identification + "\n");
    EXPECT_EQ(ask(*instrument, "*idn?"), model.identification + "\n");
    EXPECT_EQ(ask(*instrument, "*OPC?"), "1\n");
    EXPECT_EQ(ask(*instrument, "*OPC"), "<none>");
    EXPECT_EQ(ask(*instrument, "*OPC?;*IDN?"), "1;" + model.identification + "\n");
    // The set form completes at once: it sets the operation-complete bit, which the reading clears.
    EXPECT_EQ(ask(*instrument, "*ESR?"), model.esr(0x01) + "\n");
    EXPECT_EQ(ask(*instrument, "*ESR?"), model.esr(0) + "\n");
}

// The form a command does not have: a set of a query, a query of a set; and headers that are no command.
TEST_P(CommonCommands, TheWrongFormIsACommandErrorThatIsQueued) {
    const Model& model = GetParam();
    const char* const wrong[] = {"*IDN", "*ESR", "*RST?", "*CLS?", "*IDN:X?", "*FOO?", "*"};
    for (const char* message : wrong) {
        std::unique_ptr<Instrument> instrument = model.make();
        ask(*instrument, message);
        EXPECT_EQ(ask(*instrument, "*ESR?"), model.esr(0x20) + "\n") << message;
        EXPECT_EQ(ask(*instrument, "*ESR?"), model.esr(0) + "\n") << "the reading clears the register";
        EXPECT_EQ(model.drain(*instrument).size(), 1u) << message;
        EXPECT_EQ(model.drain(*instrument).size(), 0u) << message;
    }
}

TEST_P(CommonCommands, ClearStatusEmptiesTheRegisterAndTheQueueButResetKeepsThem) {
    const Model& model = GetParam();
    std::unique_ptr<Instrument> instrument = model.make();
    ask(*instrument, "*RST?;*IDN");
    ask(*instrument, "*RST");
    EXPECT_EQ(model.drain(*instrument).size(), 2u);
    ask(*instrument, "*RST?");
    ask(*instrument, "*RST");
    EXPECT_EQ(ask(*instrument, "*ESR?"), model.esr(0x20) + "\n");
    ask(*instrument, "*RST?;*IDN");
    ask(*instrument, "*CLS");
    EXPECT_EQ(ask(*instrument, "*ESR?"), model.esr(0) + "\n");
    EXPECT_EQ(model.drain(*instrument).size(), 0u);
}

TEST_P(CommonCommands, AnInterruptedQueryIsAQueryError) {
    const Model& model = GetParam();
    std::unique_ptr<Instrument> instrument = model.make();
    const std::string first = "*IDN?\n";
    const std::string second = "*ESR?\n";
    instrument->receive(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), true);
    instrument->receive(reinterpret_cast<const std::uint8_t*>(second.data()), second.size(), true);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(instrument->take_response(bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), model.esr(0x04) + "\n");
    EXPECT_FALSE(instrument->take_response(bytes));
    std::vector<std::string> events = model.drain(*instrument);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("410,\"Query INTERRUPTED\""), std::string::npos) << events[0];
}

// A full queue keeps the oldest events and drops the new ones; their class still sets the register.
TEST_P(CommonCommands, AFullQueueDropsTheNewestEvents) {
    const Model& model = GetParam();
    std::unique_ptr<Instrument> instrument = model.make();
    ask(*instrument, "*CLS");
    for (int i = 0; i < 40; ++i) ask(*instrument, "*RST?");
    ask(*instrument, "*CLS?;*IDN");
    std::vector<std::string> events = model.drain(*instrument);
    std::size_t capacity = std::string(model.name) == "TDS2012" ? 32 : 30;
    ASSERT_EQ(events.size(), capacity);
    EXPECT_NE(events.back().find("113,"), std::string::npos) << events.back();
    EXPECT_EQ(ask(*instrument, "*ESR?"), model.esr(0x20) + "\n");
    ask(*instrument, "*IDN");
    EXPECT_EQ(model.drain(*instrument).size(), 1u) << "room again once read";
}

// The status byte and the two enable registers, read back by their queries: a setup, one query, the value
// it answers, and the events queued by the whole.
struct StatusCase {
    const char* what;
    const char* setup;
    const char* query;
    int expected;
    std::size_t events;
};

const StatusCase status_cases[] = {
    {"nothing to report", "", "*STB?", 0, 0},
    {"the enable registers start cleared", "", "*ESE?;*SRE?", -1, 0},
    {"an event enable mask reads back", "*ESE 36", "*ESE?", 36, 0},
    {"every event bit can be enabled", "*ESE 255", "*ESE?", 255, 0},
    {"a service request mask reads back", "*SRE 48", "*SRE?", 48, 0},
    {"the summary bit cannot be enabled", "*SRE 255", "*SRE?", 191, 0},
    {"an enabled event sets ESB", "*ESE 32;*IDN", "*STB?", 0x20, 1},
    {"and with ESB enabled, RQS", "*ESE 32;*SRE 32;*IDN", "*STB?", 0x60, 1},
    {"an event not enabled sets nothing", "*ESE 16;*SRE 32;*IDN", "*STB?", 0, 1},
    {"operation complete enabled", "*ESE 1;*OPC", "*STB?", 0x20, 0},
    {"reading the status byte clears nothing", "*ESE 32;*SRE 32;*IDN;*STB?", "*STB?", 0x60, 1},
    {"reading the event register clears ESB and RQS", "*ESE 32;*SRE 32;*IDN;*ESR?", "*STB?", 0, 1},
    {"clearing the status keeps the masks", "*ESE 32;*SRE 32;*IDN;*CLS", "*ESE?", 32, 0},
    {"a reset keeps the masks", "*ESE 32;*SRE 16;*RST", "*SRE?", 16, 0},
    {"a mask over 255 is out of range and kept out", "*ESE 4;*ESE 256", "*ESE?", 4, 1},
    {"a negative mask likewise", "*SRE 4;*SRE -1", "*SRE?", 4, 1},
    {"a mask that is no number", "*ESE 4;*ESE ALL", "*ESE?", 4, 1},
    {"waiting for pending operations: none, no error", "*WAI", "*ESR?", 0, 0},
    {"waiting has no query form", "*WAI?", "*ESR?", 0x20, 1},
    {"the status byte has no set form", "*STB 1", "*ESR?", 0x20, 1},
};

TEST_P(CommonCommands, StatusByteAndEnableRegistersReadBack) {
    const Model& model = GetParam();
    for (const StatusCase& c : status_cases) {
        std::unique_ptr<Instrument> instrument = model.make();
        if (*c.setup != '\0') {
            std::string reply = ask(*instrument, c.setup);
            if (std::string(c.setup).find('?') == std::string::npos) {
                EXPECT_EQ(reply, "<none>") << c.what;
            }
        }
        std::string expected = c.expected < 0 ? model.esr(0) + ";" + model.esr(0) : model.esr(c.expected);
        EXPECT_EQ(ask(*instrument, c.query), expected + "\n") << c.what;
        EXPECT_EQ(model.drain(*instrument).size(), c.events) << c.what;
    }
}

// While an instrument works on a message, its response is held back: none is available (no MAV) until the
// work is finished. A device clear in between drops it, and only the work under way can be finished.
TEST_P(CommonCommands, AResponseHeldBackComesWhenItsWorkIsFinishedAndAClearDropsIt) {
    const Model& model = GetParam();
    const std::string query = "*IDN?\n";
    auto send = [&](Instrument& instrument) {
        instrument.receive(reinterpret_cast<const std::uint8_t*>(query.data()), query.size(), true);
    };
    for (bool cleared : {false, true}) {
        std::unique_ptr<Instrument> instrument = model.make();
        send(*instrument);
        unsigned work = instrument->hold_output();
        EXPECT_NE(work, 0u);
        EXPECT_EQ(instrument->work(), work);
        EXPECT_EQ(instrument->status_byte() & 0x10, 0);
        std::vector<std::uint8_t> bytes;
        EXPECT_FALSE(instrument->take_response(bytes));
        if (cleared) {
            instrument->clear();
            EXPECT_EQ(instrument->work(), 0u);
        }
        instrument->finish_work(work);
        EXPECT_EQ(instrument->work(), 0u);
        ASSERT_EQ(instrument->take_response(bytes), !cleared) << cleared;
        if (!cleared) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), model.identification + "\n");
        }

        send(*instrument);
        unsigned next = instrument->hold_output();
        EXPECT_NE(next, work);
        instrument->finish_work(work);
        EXPECT_EQ(instrument->work(), next) << "a stale work finishes nothing";
        EXPECT_FALSE(instrument->take_response(bytes));
        instrument->finish_work(next);
        EXPECT_TRUE(instrument->take_response(bytes));
    }
}

TEST(CommonCommandWording, EachInstrumentWordsItsErrorsItsOwnWay) {
    visasim::Tds2012 tds{*visasim::find_usb_model("TDS2012"), "USB0::0x0699::0x0368::C1::INSTR", "C1"};
    ask(tds, "HEADER OFF;*IDN;*RST?;DATA:ENCDG NONSENSE");
    EXPECT_EQ(ask(tds, "ALLEV?"),
              "113,\"Undefined header; Query only - *IDN\",113,\"Undefined header; Command not found - *RST?\","
              "224,\"Illegal parameter value - DATA:ENCDG NONSENSE\"\n");
    visasim::Mso7104 mso{*visasim::find_usb_model("MSO7104"), "USB0::0x0957::0x175D::M1::INSTR", "M1"};
    ask(mso, "*IDN;*RST?;:WAV:FORM NONSENSE");
    EXPECT_EQ(ask(mso, ":SYST:ERR?"), "-113,\"Undefined header\"\n");
    EXPECT_EQ(ask(mso, ":SYST:ERR?"), "-113,\"Undefined header\"\n");
    EXPECT_EQ(ask(mso, ":SYST:ERR?"), "-224,\"Illegal parameter value\"\n");
    EXPECT_EQ(ask(mso, ":SYST:ERR?"), "+0,\"No error\"\n");
    EXPECT_EQ(ask(mso, "*ESR?"), "+48\n");  // command and execution error
}

INSTANTIATE_TEST_SUITE_P(BothInstruments, CommonCommands, ::testing::ValuesIn(models),
                         [](const ::testing::TestParamInfo<Model>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Every row of the model table, those to come included, makes its instrument on the bus under the
// resource name of its ids, answers as the row says, and reaches the bench loader with its limits.
TEST(UsbModels, EveryRowReachesTheBusTheInstrumentAndTheBenchLoader) {
    simcore::bench::Family family = visasim::usb_family();
    ASSERT_EQ(family.models.size(), visasim::usb_model_count);
    for (std::size_t i = 0; i < visasim::usb_model_count; ++i) {
        const visasim::UsbModel& model = visasim::usb_models[i];
        SCOPED_TRACE(model.name);
        visasim::UsbBus bus;
        std::string resource;
        std::shared_ptr<Instrument> device;
        ASSERT_EQ(bus.attach(model.name, "S1", resource, device), visasim::UsbBus::attached);
        char expected[64];
        std::snprintf(expected, sizeof expected, "USB0::0x%04X::0x%04X::S1::INSTR", model.vendor, model.product);
        EXPECT_EQ(resource, expected);
        EXPECT_EQ(device->manufacturer_name(), model.manufacturer);
        EXPECT_EQ(device->model_name(), model.model_name);
        EXPECT_EQ(ask(*device, "*IDN?"), std::string(model.idn_before) + "S1" + model.idn_after + "\n");
        EXPECT_EQ(bus.attach(model.name, "s1", resource, device), visasim::UsbBus::taken);
        EXPECT_EQ(visasim::find_usb_model(model.name), &model);
        EXPECT_STREQ(family.models[i].name, model.name);
        EXPECT_EQ(family.models[i].channels, model.channels);
        EXPECT_EQ(family.models[i].record_points, model.holes ? model.record_points : 0);
        EXPECT_STREQ(family.models[i].default_serial, model.default_serial);
    }
    visasim::UsbBus bus;
    std::string resource;
    std::shared_ptr<Instrument> device;
    EXPECT_EQ(bus.attach("tds2012", "S1", resource, device), visasim::UsbBus::bad_model);
    EXPECT_EQ(bus.attach("DSO1", "S1", resource, device), visasim::UsbBus::bad_model);
}

}  // namespace
