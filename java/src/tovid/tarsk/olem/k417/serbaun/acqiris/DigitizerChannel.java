package tovid.tarsk.olem.k417.serbaun.acqiris;

import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * One input channel of the digitizer that the loaded bridge has open.
 *
 * <p>Served by the dc222bridge and the dp210bridge bridges (loaded by {@code AcqirisDC222}
 * or {@code AcqirisDP210}); when a JVM loads both, these natives are bound to the library loaded first,
 * so load only one of the two. An object holds nothing: the channel is chosen by the argument. This class does
 * not load the library: use the device class first, or the first call fails with
 * {@code UnsatisfiedLinkError}.
 */
public class DigitizerChannel {
    /**
     * Sets a channel's input range, coupling and bandwidth ({@code AcqrsD1_configVertical} with the five
     * arguments, unchanged) on the open digitizer.
     *
     * @param channel 1 to the channel count of the open digitizer (2 on every simulated digitizer)
     * @param fullScale volts: the width of the input range, {@code 1.0} for 1 V
     * @param offset volts: shifts the input range; the returned values are input volts whatever the offset
     * @param coupling 0 ground, 1 DC 1 M&Omega;, 2 AC 1 M&Omega;, 3 DC 50 &Omega;, 4 AC 50 &Omega;
     * @param bandwidth 0 no limit; 1 to 7 the digitizer's bandwidth limits
     * @throws DeviceException when the driver refuses, with the driver's text for its status
     */
    public native void nativeSetVertical(int channel, double fullScale, double offset, int coupling, int bandwidth)
            throws DeviceException;
}
