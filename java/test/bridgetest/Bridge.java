package bridgetest;

/**
 * The bridge under test: the library named by the system property "bridge", which the test registration
 * gives each JVM (see tests/CMakeLists.txt), with its row of the bridge table. The suites' conditions ask
 * here which of them apply.
 */
final class Bridge {
    private Bridge() {}

    /** The bridge's row of the table; an error for a library that is no bridge. */
    static BridgeTable.Row row() {
        String name = System.getProperty("bridge");
        for (BridgeTable.Row row : BridgeTable.ROWS) if (row.library().equals(name)) return row;
        throw new IllegalStateException("the system property bridge names no bridge: " + name);
    }

    /** The library's name, as System.loadLibrary takes it. */
    static String library() {
        return row().library();
    }

    /** The model it serves, as the bridge table names it: DC440, TDS2012... */
    static String model() {
        return row().model();
    }

    static boolean isDigitizer() {
        return row().driver().equals("AqDrv4");
    }

    static boolean isScope() {
        return row().driver().equals("visa");
    }

    /** An oscilloscope that speaks Tektronix's commands (CURVE?, WFMPRE). */
    static boolean speaksTektronix() {
        return row().commands().equals("tektronix");
    }

    /** An oscilloscope that speaks Agilent's commands (:WAVEFORM:PREAMBLE?, :WAVEFORM:DATA?). */
    static boolean speaksAgilent() {
        return row().commands().equals("agilent");
    }
}
