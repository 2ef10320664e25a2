package bridgetest;

/** The long run of the dc440bridge, in a JVM of its own. */
class DC440LongRunTest extends DigitizerLongRun {
    DC440LongRunTest() {
        super(new DC440Test().model);
    }
}
