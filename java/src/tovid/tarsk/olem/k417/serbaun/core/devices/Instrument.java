package tovid.tarsk.olem.k417.serbaun.core.devices;

/** What every instrument class is told by its bridge when it is opened: its description and channel count. */
public abstract class Instrument {
    private String description;
    private int channels;

    public void setDescription(String description) {
        this.description = description;
    }

    public void setChannels(int channels) {
        this.channels = channels;
    }

    public String getDescription() {
        return description;
    }

    public int getChannels() {
        return channels;
    }
}
