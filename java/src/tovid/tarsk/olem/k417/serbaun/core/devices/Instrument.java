package tovid.tarsk.olem.k417.serbaun.core.devices;

/**
 * What every instrument class is told by its bridge when it is opened: its description and channel count.
 *
 * <p>A bridge's {@code nativeInitialize}, and no other native, calls {@link #setDescription(String)} and
 * then {@link #setChannels(int)}, each once, once the instrument is open and identified. A subclass may
 * override them and gets the call; an exception thrown by an override ends {@code nativeInitialize}.
 */
public abstract class Instrument {
    private String description;
    private int channels;

    /**
     * Called by {@code nativeInitialize} with the driver's or instrument's text, as it came.
     *
     * @param description the instrument's name or identification reply, cut at 255 bytes, with any byte
     *     that is not valid UTF-8 shown as {@code ?}
     */
    public void setDescription(String description) {
        this.description = description;
    }

    /**
     * Called by {@code nativeInitialize} after {@link #setDescription(String)}.
     *
     * @param channels the channel count: the digitizer's, or the oscilloscope bridge's fixed 2 or 4
     */
    public void setChannels(int channels) {
        this.channels = channels;
    }

    /**
     * The description last given to {@link #setDescription(String)}; a {@code nativeInitialize} that fails
     * before it calls back leaves the one before.
     *
     * @return the description, or {@code null} before any was given
     */
    public String getDescription() {
        return description;
    }

    /**
     * The channel count last given to {@link #setChannels(int)}; a {@code nativeInitialize} that fails
     * before it calls back leaves the one before.
     *
     * @return the count, or 0 before any was given
     */
    public int getChannels() {
        return channels;
    }
}
