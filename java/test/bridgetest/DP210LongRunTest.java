package bridgetest;

/** The long run of the dp210bridge, in a JVM of its own. */
class DP210LongRunTest extends DigitizerLongRun {
    DP210LongRunTest() {
        super(new DP210Test().model);
    }
}
