package bridgetest;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** One oscilloscope as the tests drive it, through its class's four natives. One adapter per bridge implements it. */
interface Scope {
    boolean initialize();

    void configure() throws DeviceException;

    double[] getData(int channel) throws DeviceException;

    /** What nativeClose returns: null for the class whose nativeClose returns nothing. */
    Boolean close();

    /** The device object, a subclass of the bridge's class that records its callbacks. */
    Instrument device();

    Recorder recorder();
}
