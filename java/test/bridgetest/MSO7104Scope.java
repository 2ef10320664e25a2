package bridgetest;

import tovid.tarsk.olem.k417.serbaun.agilent.AgilentMSO7104;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The mso7104bridge through AgilentMSO7104. */
final class MSO7104Scope implements Scope {
    private static final class Device extends AgilentMSO7104 {
        final Recorder recorder = new Recorder();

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

    private final Device device = new Device();

    @Override
    public boolean initialize() {
        return device.nativeInitialize();
    }

    @Override
    public void configure() throws DeviceException {
        device.nativeConfigure();
    }

    @Override
    public double[] getData(int channel) throws DeviceException {
        return device.nativeGetData(channel);
    }

    @Override
    public Boolean close() {
        return device.nativeClose();
    }

    @Override
    public Instrument device() {
        return device;
    }

    @Override
    public Recorder recorder() {
        return device.recorder;
    }
}
