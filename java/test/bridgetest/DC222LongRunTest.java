package bridgetest;

/** The long run of the dc222bridge, in a JVM of its own. */
class DC222LongRunTest extends DigitizerLongRun {
    DC222LongRunTest() {
        super(new DC222Test().model);
    }
}
