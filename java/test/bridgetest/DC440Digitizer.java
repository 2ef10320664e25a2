package bridgetest;

import java.util.List;
import tovid.tarsk.olem.k417.plondik.acqiris.AcqirisDC440;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerChannel;
import tovid.tarsk.olem.k417.plondik.acqiris.DigitizerTrigger;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The dc440bridge through AcqirisDC440 and the DigitizerChannel and DigitizerTrigger of its package. */
final class DC440Digitizer implements Digitizer {
    private static final class Device extends AcqirisDC440 {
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
    public void configure(int samples, int segments, double samplingInterval, double delayTime) throws DeviceException {
        device.nativeConfigure(samples, segments, samplingInterval, delayTime);
    }

    @Override
    public double[] getData(int channel, int samples, int segments, int timeout) throws DeviceException {
        return device.nativeGetData(channel, samples, segments, timeout);
    }

    @Override
    public boolean close() {
        return device.nativeClose();
    }

    @Override
    public void setSamples(int samples) throws DeviceException {
        device.nativeSetSamples(samples);
    }

    @Override
    public void setHorizontal(double samplingInterval, double delayTime) throws DeviceException {
        device.nativeSetHorizontal(samplingInterval, delayTime);
    }

    @Override
    public void setVertical(int channel, double fullScale, double offset, int coupling, int bandwidth)
            throws DeviceException {
        new DigitizerChannel().nativeSetVertical(channel, fullScale, offset, coupling, bandwidth);
    }

    @Override
    public void setTrigger(int coupling, int slope, double level) throws DeviceException {
        new DigitizerTrigger().nativeSetTrigger(coupling, slope, level);
    }

    @Override
    public Instrument device() {
        return device;
    }

    @Override
    public Recorder recorder() {
        return device.recorder;
    }

    @Override
    public List<Class<?>> nativeClasses() {
        return List.of(AcqirisDC440.class, DigitizerChannel.class, DigitizerTrigger.class);
    }
}
