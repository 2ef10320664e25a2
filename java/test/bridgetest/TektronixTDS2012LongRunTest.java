package bridgetest;

/** The long run of the tds2012bridge, in a JVM of its own. */
class TektronixTDS2012LongRunTest extends ScopeLongRun {
    TektronixTDS2012LongRunTest() {
        super("TDS2012", "C010001", 2, 2500, new String[] {"viQueryf", "viPrintf", "viFlush", "viScanf"}, 3,
                new TektronixTDS2012FaultMatrixTest().newScope());
    }
}
