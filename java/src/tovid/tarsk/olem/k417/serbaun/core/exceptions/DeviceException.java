package tovid.tarsk.olem.k417.serbaun.core.exceptions;

/**
 * A failure reported by an instrument's driver; the message is the driver's own text.
 *
 * <p>Raised by every native except {@code nativeInitialize} and {@code nativeClose}. For a driver failure
 * the message is the driver's description of the status it returned ({@code AcqrsD1_errorMessage},
 * {@code viStatusDesc}), cut at 255 bytes, or a message naming the status when the driver gives no
 * description; for a request or reply that a bridge cannot use safely, the bridge's own message. It carries
 * no status number.
 */
public class DeviceException extends Exception {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception; the bridges call it through JNI.
     *
     * @param message the driver's text for the failing status, or the bridge's own refusal
     */
    public DeviceException(String message) {
        super(message);
    }
}
