package bridgetest;

/** The long run of the mso7104bridge, in a JVM of its own. */
class AgilentMSO7104LongRunTest extends ScopeLongRun {
    AgilentMSO7104LongRunTest() {
        super("MSO7104", "MY47000001", 4, 1000, new String[] {"viPrintf", "viQueryf", "viScanf"}, 1,
                new AgilentMSO7104FaultMatrixTest().newScope());
    }
}
