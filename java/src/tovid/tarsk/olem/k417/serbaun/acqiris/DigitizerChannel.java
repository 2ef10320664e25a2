package tovid.tarsk.olem.k417.serbaun.acqiris;

import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** One input channel of the digitizer that the loaded bridge has open. */
public class DigitizerChannel {
    public native void nativeSetVertical(int channel, double fullScale, double offset, int coupling, int bandwidth)
            throws DeviceException;
}
