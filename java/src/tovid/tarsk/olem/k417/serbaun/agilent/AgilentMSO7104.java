package tovid.tarsk.olem.k417.serbaun.agilent;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The Agilent MSO7104 oscilloscope on USB, driven through the mso7104bridge bridge. */
public class AgilentMSO7104 extends Instrument {
    static {
        System.loadLibrary("mso7104bridge");
    }

    public native boolean nativeInitialize();

    public native void nativeConfigure() throws DeviceException;

    public native double[] nativeGetData(int channel) throws DeviceException;

    public native boolean nativeClose();
}
