package bridgetest;

/** The fault matrix of the dp210bridge, in a JVM of its own. */
class DP210FaultMatrixTest extends DigitizerFaultMatrix {
    DP210FaultMatrixTest() {
        super(new DP210Test().model);
    }
}
