package bridgesim;

/**
 * Control of the simulated VISA library (libvisa.so) and its virtual USB oscilloscopes, for tests and
 * the demo. Every method maps onto one call of the library's control interface (sim/visa/visasim.h).
 *
 * <p>Logs: {@link #calls()} has one line per VISA call, the function name then " name=value" per argument
 * (integers decimal, attribute ids in hex, strings quoted with \n, \r, \t, \", \\ and \xNN escapes,
 * output-only pointers left out), e.g. {@code viPrintf vi=5 format="HEADER OFF\n"}; {@link #commands()} has
 * one entry per program message that reached an instrument, as received up to its newline (whole, with
 * its ';' separators), and {@link #reply(int)} the exact bytes sent in response to it. Strings carry one
 * byte per char (ISO 8859-1).
 */
public final class VisaSim {
    static {
        System.loadLibrary("visasimcontrol");
    }

    public static final int VI_SUCCESS = 0;
    public static final int VI_SUCCESS_MAX_CNT = 0x3FFF0006;
    public static final int VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
    public static final int VI_ERROR_INV_OBJECT = 0xBFFF000E;
    public static final int VI_ERROR_INV_EXPR = 0xBFFF0010;
    public static final int VI_ERROR_RSRC_NFOUND = 0xBFFF0011;
    public static final int VI_ERROR_TMO = 0xBFFF0015;
    public static final int VI_ERROR_NSUP_ATTR = 0xBFFF001D;
    public static final int VI_ERROR_NSUP_ATTR_STATE = 0xBFFF001E;
    public static final int VI_ERROR_INV_MASK = 0xBFFF0032;
    public static final int VI_ERROR_ALLOC = 0xBFFF003C;
    public static final int VI_ERROR_IO = 0xBFFF003E;
    public static final int VI_ERROR_INV_FMT = 0xBFFF003F;
    public static final int VI_ERROR_NSUP_FMT = 0xBFFF0041;
    public static final int VI_ERROR_NSUP_OPER = 0xBFFF0067;
    public static final int VI_ERROR_USER_BUF = 0xBFFF0071;
    public static final int VI_ERROR_CONN_LOST = 0xBFFF00A6;

    /** The default bench's two instruments (sim/benches/default.toml), in the order {@link #reset()} attaches them. */
    public static final String TDS2012_RESOURCE = "USB0::0x0699::0x0368::C010001::INSTR";
    public static final String MSO7104_RESOURCE = "USB0::0x0957::0x175D::MY47000001::INSTR";

    public static final int DEFAULT_TIMEOUT_MS = 2000;

    private VisaSim() {}

    /**
     * Load state: the default bench (a TDS2012 then an MSO7104) at power-up; no faults, overrides or logs; no
     * sessions; 2000 ms.
     */
    public static native void reset();

    public static native void detachAll();

    /**
     * Attaches a new instrument at power-up after those attached; model one of the table in sim/visa/models.h
     * ("TDS2012", "MSO7104"), serial of 1 to 32 letters and digits. Returns its resource name.
     * IllegalArgumentException for an unknown model, a bad serial or a resource name already attached.
     */
    public static native String attach(String model, String serial);

    /** Takes the instrument off the bus; its open sessions fail with VI_ERROR_CONN_LOST. False when not attached. */
    public static native boolean detach(String resource);

    /**
     * Makes function ("viPrintf", "viQueryf", ...) return status on every call (nth 0) or on the nth call counted
     * from now. A one-shot fault takes precedence over an every-call fault; a later fault for the same call (or
     * for every call) replaces the earlier one. A negative status: the call does nothing else; zero or above: it
     * does its work and returns that status, unless the work fails. IllegalArgumentException for a negative
     * nth, and for an unknown function with a message that lists the functions it takes.
     */
    public static native void failCall(String function, int status, int nth);

    public static native void clearFaults();

    /**
     * The next response to a program message that holds this query (its header in any form the instrument
     * accepts) is exactly these bytes; one-shot. An empty array: no response at all.
     */
    public static native void overrideReply(String command, byte[] bytes);

    /** The next response to a program message that holds this query never comes: the read times out. */
    public static native void neverReply(String command);

    /** The I/O timeout of every session, open and future, in milliseconds. */
    public static native void setTimeout(int ms);

    /**
     * Sends command (no newline) straight to the instrument, bypassing VISA, the logs and the overrides; returns
     * the reply less its final newline, or null when the instrument sends none.
     */
    public static native String query(String resource, String command);

    /** One line per VISA call, oldest first; beyond 100000 lines the oldest is dropped. */
    public static native String[] calls();

    public static native int[] callStatuses();

    /** One entry per program message, oldest first; beyond 100000 the oldest, with its reply, is dropped. */
    public static native String[] commands();

    /** The exact bytes sent in response to commands()[commandIndex]; empty for none. */
    public static native byte[] reply(int commandIndex);

    public static native void clearLogs();

    /** What viStatusDesc gives for status. */
    public static native String statusText(int status);

    /** The text viStatusDesc gives for status from now on, with success, until reset; cut to 255 bytes. */
    public static native void setStatusText(int status, String text);
}
