package bridgetest;

import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;

/** The dc440bridge in a JVM of its own. */
class DC440Test extends DigitizerBridgeTests {
    static final class Device extends AcqirisDC440 {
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

    DC440Test() {
        super(new Model("DC440", "PCI::BUS29::SLOT14", 16, true, true, () -> {
            Device device = new Device();
            return new Digitizer(device, device.recorder);
        }));
    }
}
