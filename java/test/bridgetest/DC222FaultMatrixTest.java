package bridgetest;

/** The fault matrix of the dc222bridge, in a JVM of its own. */
class DC222FaultMatrixTest extends DigitizerFaultMatrix {
    DC222FaultMatrixTest() {
        super(new DC222Test().model);
    }
}
