package tovid.tarsk.olem.k417.plondik.acqiris;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The Acqiris DC440 digitizer, driven through the dc440bridge bridge. */
public class AcqirisDC440 extends Instrument {
    static {
        System.loadLibrary("dc440bridge");
    }

    public native boolean nativeInitialize();

    public native void nativeConfigure(int samples, int segments, double samplingInterval, double delayTime)
            throws DeviceException;

    public native double[] nativeGetData(int channel, int samples, int segments, int timeout)
            throws DeviceException;

    public native boolean nativeClose();

    public native void nativeSetSamples(int samples) throws DeviceException;

    public native void nativeSetHorizontal(double samplingInterval, double delayTime) throws DeviceException;
}
