package bridgetest;

import java.util.List;
import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * One digitizer as the tests drive it, through the natives of its bridge's own classes: the device class and
 * the DigitizerChannel and DigitizerTrigger of its package. One adapter per bridge implements it.
 */
interface Digitizer {
    boolean initialize();

    void configure(int samples, int segments, double samplingInterval, double delayTime) throws DeviceException;

    double[] getData(int channel, int samples, int segments, int timeout) throws DeviceException;

    boolean close();

    void setSamples(int samples) throws DeviceException;

    void setHorizontal(double samplingInterval, double delayTime) throws DeviceException;

    /** On a new DigitizerChannel object each call: every one acts on the digitizer that the bridge has open. */
    void setVertical(int channel, double fullScale, double offset, int coupling, int bandwidth) throws DeviceException;

    /** On a new DigitizerTrigger object each call. */
    void setTrigger(int coupling, int slope, double level) throws DeviceException;

    /** The device object, a subclass of the bridge's device class that records its callbacks. */
    Instrument device();

    Recorder recorder();

    /** The classes whose natives the bridge implements: the device class, DigitizerChannel, DigitizerTrigger. */
    List<Class<?>> nativeClasses();
}
