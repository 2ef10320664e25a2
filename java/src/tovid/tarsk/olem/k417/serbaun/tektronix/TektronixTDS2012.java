package tovid.tarsk.olem.k417.serbaun.tektronix;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The Tektronix TDS2012 oscilloscope on USB, driven through the tds2012bridge bridge.
 *
 * <p>The class loads its library ({@code System.loadLibrary("tds2012bridge")}) the first time it is used;
 * the library talks to the instrument through VISA in the instrument's own commands. Call
 * {@link #nativeInitialize()}, {@link #nativeConfigure()}, then {@link #nativeGetData(int)} any number of
 * times, and {@link #nativeClose()} last. The library serves one instrument at a time and expects its
 * methods to be called one at a time. A VISA failure is raised as {@link DeviceException} whose message is
 * VISA's description of the status, cut at 255 bytes; the bridge sets no I/O timeout of its own.
 */
public class TektronixTDS2012 extends Instrument {
    static {
        System.loadLibrary("tds2012bridge");
    }

    /**
     * Opens the first USB instrument that VISA lists, whatever it is ({@code viOpenDefaultRM},
     * {@code viFindRsrc("USB?*INSTR")}, {@code viOpen}), asks {@code *IDN?} and calls
     * {@link #setDescription(String)} with the reply as it came, its final newline included, then
     * {@link #setChannels(int)} with 2 whatever was opened. Check the description names the TDS2012.
     *
     * <p>It raises nothing of its own: no reason and no VISA status reach Java. It raises only what the JVM
     * or a callback raises. What was opened stays open after a failure: call {@link #nativeClose()}.
     *
     * @return {@code true} when the instrument is open and identified; {@code false} when there is no USB
     *     instrument, it cannot be opened, or it does not answer {@code *IDN?} in time
     */
    public native boolean nativeInitialize();

    /**
     * Sends {@code HEADER OFF}, so that the instrument answers a query with its bare value, which
     * {@link #nativeGetData(int)} needs. It is a setting of the instrument: send it after every
     * {@link #nativeInitialize()}, and again after the instrument was switched off or reset.
     *
     * @throws DeviceException when the VISA write fails, with VISA's text for its status
     */
    public native void nativeConfigure() throws DeviceException;

    /**
     * Reads one channel's whole record: the record length ({@code HORIZONTAL:RECORDLENGTH?}), the channel
     * switched on and made the data source, signed bytes over the whole record, the vertical offset and
     * multiplier ({@code WFMPRE:YOFF?}, {@code WFMPRE:YMULT?}), then the {@code CURVE?} block one byte per
     * VISA read.
     *
     * @param channel 1 or 2, written into the commands unchanged; any other number raises nothing and
     *     returns the waveform of the channel read before, so check it against {@link #getChannels()}
     * @return a new array of record length (2500 on the TDS2012) values in volts, (byte &minus; YOFF)
     *     &times; YMULT, element {@code i} being point {@code i + 1} of the record; no time values are
     *     returned
     * @throws DeviceException with VISA's text when a VISA call fails (a reply that does not come in time,
     *     or a record-length reply that does not convert because {@link #nativeConfigure()} was not called);
     *     with the bridge's own message when the record length is negative or above 1048576
     *     ({@code invalid record length <n> reported by the oscilloscope}), when the offset or multiplier
     *     reply holds no number, or when the curve block is malformed ({@code malformed curve block: ...});
     *     a block shorter than the record ends in VISA's time-out text. The JVM's {@code OutOfMemoryError}
     *     when the array cannot be made or lent. A failure returns no array.
     */
    public native double[] nativeGetData(int channel) throws DeviceException;

    /**
     * Closes the instrument session and the resource manager session ({@code viClose} twice), ignoring
     * both results. Never raises and reports nothing. The library keeps the old handle numbers, which VISA
     * may give to sessions opened later: after it, call nothing but {@link #nativeInitialize()}.
     */
    public native void nativeClose();
}
