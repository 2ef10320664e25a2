package tovid.tarsk.olem.k417.serbaun.core.exceptions;

/** A failure reported by an instrument's driver; the message is the driver's own text. */
public class DeviceException extends Exception {
    private static final long serialVersionUID = 1L;

    public DeviceException(String message) {
        super(message);
    }
}
