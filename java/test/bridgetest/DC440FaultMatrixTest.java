package bridgetest;

/** The fault matrix of the dc440bridge, in a JVM of its own. */
class DC440FaultMatrixTest extends DigitizerFaultMatrix {
    DC440FaultMatrixTest() {
        super(new DC440Test().model);
    }
}
