package tovid.tarsk.olem.k417.serbaun.agilent;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * The Agilent MSO7104 oscilloscope on USB, driven through the mso7104bridge bridge.
 *
 * <p>The class loads its library ({@code System.loadLibrary("mso7104bridge")}) the first time it is used;
 * the library talks to the instrument through VISA in the instrument's own commands. Call
 * {@link #nativeInitialize()}, {@link #nativeConfigure()}, then {@link #nativeGetData(int)} any number of
 * times, and {@link #nativeClose()} last. The library serves one instrument at a time and expects its
 * methods to be called one at a time. A VISA failure is raised as {@link DeviceException} whose message is
 * VISA's description of the status, cut at 255 bytes; the bridge sets no I/O timeout of its own.
 */
public class AgilentMSO7104 extends Instrument {
    static {
        System.loadLibrary("mso7104bridge");
    }

    /**
     * Opens the first USB instrument that VISA lists, whatever it is, asks {@code *IDN?} and calls
     * {@link #setDescription(String)} with the reply as it came, its final newline included, then
     * {@link #setChannels(int)} with 4 whatever was opened. Check the description names the MSO7104.
     *
     * <p>It raises nothing of its own: no reason and no VISA status reach Java. It raises only what the JVM
     * or a callback raises. On a failure it closes both sessions again.
     *
     * @return {@code true} when the instrument is open and identified; {@code false} when the search finds
     *     nothing, the instrument cannot be opened, or it does not answer {@code *IDN?} in time
     */
    public native boolean nativeInitialize();

    /**
     * Resets and sets up the instrument: a VISA device clear ({@code viClear}), {@code *RST},
     * {@code :AUTOSCALE} (the instrument chooses vertical, horizontal and trigger settings) and
     * {@code :ACQUIRE:COMPLETE 100}. Every call resets the instrument: settings made on its front panel are
     * lost. Call it after {@link #nativeInitialize()} and after a transfer that timed out.
     *
     * @throws DeviceException when a step fails, with VISA's text for its status; the later steps are not
     *     sent
     */
    public native void nativeConfigure() throws DeviceException;

    /**
     * Digitizes one channel afresh and reads it: the waveform source, 1000 points, byte format,
     * {@code DIGITIZE CHAN<n>}, the preamble ({@code :WAVEFORM:PREAMBLE?}) and the data block
     * ({@code :WAVEFORM:DATA?}).
     *
     * @param channel 1 to 4, written into the commands unchanged; any other number raises nothing and
     *     returns a waveform of the source in force, so check it against {@link #getChannels()}
     * @return a new array of 1000 values in volts, (level &minus; y reference) &times; y increment + y origin
     *     from the preamble, element {@code i} being point {@code i}; when the instrument sends fewer than
     *     1000 points the elements after them are 0.0; no time values are returned
     * @throws DeviceException with VISA's text when a VISA call fails (an acquisition that does not
     *     complete makes the preamble query time out); with the bridge's own message when the preamble holds
     *     fewer than ten values ({@code waveform preamble with fewer than ten values}), the block holds more
     *     than 1000 points ({@code waveform block longer than 1000 points}), or VISA reports a byte count
     *     outside the room it was given. {@code OutOfMemoryError} when the block buffer or the array cannot
     *     be made or lent. A failure returns no array.
     */
    public native double[] nativeGetData(int channel) throws DeviceException;

    /**
     * Closes both VISA sessions and sets the library's handles back to zero; a later call fails with
     * VISA's text for an invalid session until {@link #nativeInitialize()}. Never raises.
     *
     * @return {@code true} when VISA closed both sessions, {@code false} otherwise
     */
    public native boolean nativeClose();
}
