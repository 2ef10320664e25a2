package tovid.tarsk.olem.k417.serbaun.tektronix;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The Tektronix TDS2012 oscilloscope on USB, driven through the tds2012bridge bridge. */
public class TektronixTDS2012 extends Instrument {
    static {
        System.loadLibrary("tds2012bridge");
    }

    public native boolean nativeInitialize();

    public native void nativeConfigure() throws DeviceException;

    public native double[] nativeGetData(int channel) throws DeviceException;

    public native void nativeClose();
}
