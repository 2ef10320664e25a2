package tovid.tarsk.olem.k417.serbaun.core.devices;

/**
 * An Instrument of an application that does not keep the bridges' contract: it has no setChannels. Tests put
 * it before the real one on the class path, together with a contract that lacks DeviceException, to show
 * that a bridge then leaves the JVM's own error pending and does not crash.
 */
public abstract class Instrument {
    private String description;

    public void setDescription(String description) {
        this.description = description;
    }

    public String getDescription() {
        return description;
    }

    public int getChannels() {
        return -1;
    }
}
