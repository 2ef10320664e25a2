package tovid.tarsk.olem.k417.plondik.acqiris;

import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The trigger of the digitizer that the loaded bridge has open.
 *
 * <p>Served by the dc440bridge bridge (loaded by {@code AcqirisDC440}). An object holds nothing. This class does not load the library: use the device
 * class first, or the first call fails with {@code UnsatisfiedLinkError}.
 */
public class DigitizerTrigger {
    /**
     * Sets an edge trigger on channel 1: the trigger class ({@code AcqrsD1_configTrigClass}) always to an
     * edge trigger with source channel 1 and no hold-off, then the trigger source
     * ({@code AcqrsD1_configTrigSource}) always to channel 1 with the three arguments. No argument chooses
     * the source. When the class call fails, the source call is not made.
     *
     * @param triggerCoupling 0 DC, 1 AC, 2 HF reject, 3 DC 50 &Omega;, 4 AC 50 &Omega;
     * @param triggerSlope 0 rising (positive), 1 falling (negative)
     * @param triggerLevel percent of channel 1's full scale: {@code 10.0} is 10 %
     * @throws DeviceException when a driver call fails, with the driver's text for its status
     */
    public native void nativeSetTrigger(int triggerCoupling, int triggerSlope, double triggerLevel)
            throws DeviceException;
}
