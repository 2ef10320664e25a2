package tovid.tarsk.olem.k417.plondik.acqiris;

import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/** The trigger of the digitizer that the loaded bridge has open. */
public class DigitizerTrigger {
    public native void nativeSetTrigger(int triggerCoupling, int triggerSlope, double triggerLevel)
            throws DeviceException;
}
