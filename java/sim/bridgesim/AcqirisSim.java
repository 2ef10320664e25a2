package bridgesim;

/**
 * Control of the simulated Acqiris driver (libAqDrv4.so) loaded in this process: installs virtual
 * digitizers, injects faults, overrides what the driver reports and reads its call log. Every method maps
 * onto one aqsim_* function of the driver's control interface.
 */
public final class AcqirisSim {
    static {
        System.loadLibrary("aqsimcontrol");
    }

    public static final int SUCCESS = 0;
    public static final int WARN_SETTING_ADJUSTED = 0x3FFA4001;
    public static final int WARN_NOT_CALIBRATED = 0x3FFA4002;
    public static final int INVALID_SESSION = 0xBFFA4001;
    public static final int NOT_FOUND = 0xBFFA4002;
    public static final int NULL_POINTER = 0xBFFA4003;
    public static final int OUT_OF_MEMORY = 0xBFFA4004;
    public static final int BAD_PARAMETER = 0xBFFA4010;
    public static final int INVALID_CHANNEL = 0xBFFA4011;
    public static final int MEMORY_LAYOUT = 0xBFFA4012;
    public static final int UNKNOWN_ITEM = 0xBFFA4013;
    public static final int NO_ACQUISITION = 0xBFFA4020;
    public static final int ACQ_RUNNING = 0xBFFA4021;
    public static final int DATA_TYPE = 0xBFFA4030;
    public static final int READ_MODE = 0xBFFA4031;
    public static final int READ_SEGMENTS = 0xBFFA4032;
    public static final int READ_SAMPLES = 0xBFFA4033;
    public static final int SEGMENT_OFFSET = 0xBFFA4034;
    public static final int DATA_ARRAY_SIZE = 0xBFFA4035;
    public static final int SEGDESC_ARRAY_SIZE = 0xBFFA4036;
    public static final int ACQ_TIMEOUT = 0xBFFA4900;

    /** What a call made to fail with a negative status writes into its integer outputs. */
    public static final int POISON_INT = 0x7FFFFFF0;

    /** The default bench's digitizers (sim/benches/default.toml), as {@link #reset()} installs them. */
    public static final String DC440_RESOURCE = "PCI::BUS29::SLOT14";
    public static final String DC222_RESOURCE = "PCI::BUS29::SLOT15";
    public static final String DP210_RESOURCE = "PCI::INSTR0";

    private AcqirisSim() {}

    /** The state at load: the default bench's three digitizers, no faults, overrides, sessions or log. */
    public static native void reset();

    public static native void removeAll();

    /**
     * A model of the simulated driver's table (sim/acqiris/models.cpp: "DC440", "DC222", "DP210");
     * IllegalArgumentException for another or an empty resource.
     */
    public static native void install(String resource, String model);

    /** Whether a digitizer was installed there. */
    public static native boolean remove(String resource);

    /** IllegalArgumentException when no digitizer is installed there. */
    public static native void setName(String resource, String name);

    /**
     * As setName, with the name's bytes as given (up to the first zero byte), so that a test can give bytes that
     * no Java string is encoded to: a driver's text need not be modified UTF-8.
     */
    public static native void setNameBytes(String resource, byte[] name);

    /**
     * The driver function of that name returns status on every call (nth 0) or on its nth call from now. A
     * one-shot fault takes precedence over an every-call fault; a later fault for the same call (or for every
     * call) replaces the earlier one. A negative status: the call does nothing else; zero or above: it does its
     * work and returns that status, unless the work fails. IllegalArgumentException for a negative nth, and for
     * an unknown function with a message that lists the functions it takes.
     */
    public static native void failCall(String function, int status, int nth);

    public static native void clearFaults();

    /**
     * The text AcqrsD1_errorMessage gives for status from now on, until reset; one of 256 characters or more
     * fills the driver's buffer with no terminator.
     */
    public static native void setErrorText(int status, String text);

    /** As setErrorText, with the text's bytes as given (up to the first zero byte). */
    public static native void setErrorTextBytes(int status, byte[] text);

    /**
     * Every read places the raw values ((segment * 37 + sample) mod 200) - 100 instead of the signal, so that
     * the driver's own share of a read is small; for benchmarks. Until reset.
     */
    public static native void setPlainSignal(boolean plain);

    /** Reported as given, a negative pad included. */
    public static native void setSegmentPad(int pad);

    public static native void overrideMemory(int samples, int segments);

    public static native void clearMemoryOverride();

    public static native void setGainOffset(double gain, double offset);

    public static native void clearGainOffset();

    /** Null or empty clears. */
    public static native void setRaw(int[] values);

    /** One line per driver call, oldest first; beyond 100000 lines the oldest is dropped. */
    public static native String[] log();

    public static native int[] logStatuses();

    public static native void clearLog();

    public static native String errorText(int status);
}
