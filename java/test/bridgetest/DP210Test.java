package bridgetest;

import tovid.tarsk.olem.k417.serbaun.acqiris.AcqirisDP210;

/** The dp210bridge in a JVM of its own. */
class DP210Test extends DigitizerBridgeTests {
    static final class Device extends AcqirisDP210 {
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

    DP210Test() {
        super(new Model("DP210", "PCI::INSTR0", 8, false, false, () -> {
            Device device = new Device();
            return new Digitizer(device, device.recorder);
        }));
    }
}
