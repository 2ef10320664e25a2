package bridgetest;

import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDC222;

/** The dc222bridge in a JVM of its own. */
class DC222Test extends DigitizerBridgeTests {
    static final class Device extends AcqirisDC222 {
        final Digitizer.Recorder recorder = new Digitizer.Recorder();

        @Override
        public void setDescription(String description) {
            super.setDescription(description);
            recorder.description(description);
        }

        @Override
        public void setChannels(int channels) {
            super.setChannels(channels);
            recorder.channels(channels);
        }
    }

    DC222Test() {
        super(new Model("DC222", "PCI::BUS29::SLOT15", 8, false, true, () -> {
            Device device = new Device();
            return new Digitizer(device, device.recorder);
        }));
    }
}
