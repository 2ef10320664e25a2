package tovid.tarsk.olem.k417.serbaun.acqiris;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The Acqiris DP210 digitizer, driven through the dp210bridge bridge.
 *
 * <p>The class loads its library ({@code System.loadLibrary("dp210bridge")}) the first time it is used; the
 * library finds the Acqiris driver {@code AqDrv4} through the system loader. The bridge opens the
 * digitizer at the driver's resource name {@code PCI::INSTR0}; its raw samples are signed 8-bit values.
 *
 * <p>Call {@link #nativeInitialize()} first, then the configuration methods (and those of
 * {@link DigitizerChannel} and {@link DigitizerTrigger}), then {@link #nativeGetData(int, int, int, int)}
 * any number of times, and {@link #nativeClose()} last. Nothing enforces the order: a call made before
 * {@code nativeInitialize} or after {@code nativeClose} goes to the driver with the handle the library
 * holds, and the driver's failure comes back as {@link DeviceException}. The library serves one digitizer
 * at a time, whatever objects call it, and expects its methods to be called one at a time.
 *
 * <p>Every argument goes to the driver unchanged: what is accepted is the driver's to decide, and a driver
 * failure is raised as {@link DeviceException} whose message is the driver's own description of the
 * status, cut at 255 bytes. A status of zero or above (a warning) lets a call go on as if it had succeeded.
 */
public class AcqirisDP210 extends Instrument {
    static {
        System.loadLibrary("dp210bridge");
    }

    /**
     * Opens the digitizer and tells this object what it is. Asks the driver how many digitizers it has
     * ({@code AcqrsD1_getNbrPhysicalInstruments}), opens the one at {@code PCI::INSTR0}
     * ({@code AcqrsD1_InitWithOptions}, no identification query, no reset), reads its name and calls
     * {@link #setDescription(String)} with it (cut at 255 bytes, invalid UTF-8 bytes shown as {@code ?}),
     * then reads its channel count and calls {@link #setChannels(int)} with it. No other native calls back.
     * A second call opens a new session over the old one without closing it.
     *
     * <p>It raises nothing of its own: no reason and no driver status reach Java. It raises only what the
     * JVM or a callback raises ({@code NoSuchMethodError} for a missing callback, {@code OutOfMemoryError},
     * an exception thrown by an override of a callback, which ends the call).
     *
     * @return {@code true} when the digitizer is open and described; {@code false} when the driver has no
     *     digitizer, none at the resource name, or its name or channel count cannot be read (when the count
     *     fails, {@code setDescription} has been called and the digitizer stays open until
     *     {@link #nativeClose()})
     */
    public native boolean nativeInitialize();

    /**
     * Calibrates the digitizer ({@code AcqrsD1_calibrate}, on every call), then sets its memory
     * ({@code AcqrsD1_configMemory(samples, segments)}) and its timebase
     * ({@code AcqrsD1_configHorizontal(samplingInterval, delayTime)}). The first failing driver call ends
     * the method; what the calls before it did stays done. Calibration takes time on a real digitizer: use
     * {@link #nativeSetSamples(int)} and {@link #nativeSetHorizontal(double, double)} for later changes.
     *
     * @param samples samples per segment
     * @param segments number of segments of a segmented acquisition (1 for a single one)
     * @param samplingInterval seconds between two samples: {@code 1e-9} is 1 ns (1 GS/s)
     * @param delayTime seconds, passed unchanged to {@code AcqrsD1_configHorizontal}: where the record lies
     *     relative to the trigger, as the driver takes it
     * @throws DeviceException when a driver call fails, with the driver's text for its status
     */
    public native void nativeConfigure(int samples, int segments, double samplingInterval, double delayTime)
            throws DeviceException;

    /**
     * Acquires and returns one channel's waveform in volts. Starts an acquisition
     * ({@code AcqrsD1_acquire}) and waits for its end ({@code AcqrsD1_waitForEndOfAcquisition} with
     * {@code timeout}); if that wait times out, forces a trigger ({@code AcqrsD1_forceTrig}) and waits
     * once more, and the forced acquisition is returned like any other, with nothing in the array that
     * tells. Then it reads {@code channel} for all segments ({@code AcqrsD1_readData}), its raw buffer sized
     * from the digitizer's memory setting ({@code AcqrsD1_getMemory}) and segment pad, not from these
     * arguments: pass the {@code samples} and {@code segments} of the last configuration.
     *
     * <p>The Java array is made after a successful read: when the JVM cannot make it, the acquisition has been
     * made and read already. The raw sample buffer is made for each read.
     *
     * @param channel the channel to read, 1 to the channel count given to {@link #setChannels(int)}
     * @param samples samples per segment to return, at most those of the memory setting
     * @param segments segments to return, at most those of the memory setting
     * @param timeout milliseconds, passed unchanged to each of the two waits, so that a call can wait twice
     *     as long; 0 waits not at all (an acquisition not yet ended is forced at once)
     * @return a new array of {@code samples * segments} values in volts (raw &times; gain &minus; offset, as
     *     the driver reports them for this read), the segments one after another: element
     *     {@code k * samples + j} is sample {@code j} of segment {@code k}, {@code j * samplingInterval}
     *     seconds after the segment's first sample; no time values are returned
     * @throws DeviceException with the driver's text when {@code AcqrsD1_acquire},
     *     {@code AcqrsD1_getInstrumentInfo}, {@code AcqrsD1_getMemory} or {@code AcqrsD1_readData} fails;
     *     with the driver's time-out text (status 0xBFFA4900) when the wait after the forced trigger times
     *     out too, the acquisition being stopped first; with the bridge's own message, before any driver
     *     call, when {@code samples} or {@code segments} is negative ({@code invalid read of <samples>
     *     samples x <segments> segments: sizes must not be negative}), when {@code samples * segments}
     *     exceeds what a Java array holds, or when {@code segments} exceeds 134217727; and, nothing read,
     *     when the driver reports a negative memory size or pad, when the memory setting needs more raw
     *     values than the driver's 32-bit read size (2147483647), or when {@code samples * segments} exceeds
     *     the raw values that the memory setting gives ({@code samples x segments (<n>) exceeds the <m> raw
     *     values of the digitizer's memory setting}). The JVM's {@code OutOfMemoryError} when the array
     *     cannot be made or lent, or the bridge's storage cannot be allocated. A failure returns no array.
     */
    public native double[] nativeGetData(int channel, int samples, int segments, int timeout)
            throws DeviceException;

    /**
     * Stops the acquisition ({@code AcqrsD1_stopAcquisition}) and closes the driver
     * ({@code AcqrsD1_closeAll}). This closes every digitizer session of the driver in the process, those
     * of the other digitizer bridges included. The library keeps the closed handle: a later call fails with
     * the driver's text until {@link #nativeInitialize()} opens the digitizer again. Never raises.
     *
     * @return {@code true} when both calls succeeded; {@code false} when one failed (as when nothing was
     *     open)
     */
    public native boolean nativeClose();

    /**
     * Sets the memory to {@code samples} per segment and one segment
     * ({@code AcqrsD1_configMemory(samples, 1)}), with no calibration.
     *
     * @param samples samples per segment
     * @throws DeviceException when the driver refuses, with the driver's text for its status
     */
    public native void nativeSetSamples(int samples) throws DeviceException;

    /**
     * Sets the timebase ({@code AcqrsD1_configHorizontal(samplingInterval, delayTime)}), with no
     * calibration.
     *
     * @param samplingInterval seconds between two samples: {@code 1e-9} is 1 ns
     * @param delayTime seconds, passed unchanged: where the record lies relative to the trigger, as the
     *     driver takes it
     * @throws DeviceException when the driver refuses, with the driver's text for its status
     */
    public native void nativeSetHorizontal(double samplingInterval, double delayTime) throws DeviceException;
}
