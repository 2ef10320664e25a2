package bridgetest;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;
import tovid.tarsk.olem.k417.serbaun.tektronix.TektronixTDS2012;

/** The tds2012bridge through TektronixTDS2012. */
final class TDS2012Scope implements Scope {
    private static final class Device extends TektronixTDS2012 {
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

    /** nativeClose returns nothing. */
    @Override
    public Boolean close() {
        device.nativeClose();
        return null;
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
