package bridgetest;

import java.util.function.Supplier;

/**
 * What the tests know of the digitizer bridge under test, from its row of the bridge table
 * (cmake/Bridges.cmake): where its digitizer is, how it reads, and its adapter. These are what the tests
 * expect of the bridge, written there apart from acqiris/models.h.
 *
 * @param keepsRawBuffer one raw buffer for the life of the library, enlarged only for a larger read
 * @param arrayBeforeAcquisition the Java array is made before acquiring, not after a successful read
 */
record DigitizerModel(String name, String resource, int rawBits, int channels, boolean keepsRawBuffer,
        boolean arrayBeforeAcquisition, Supplier<Digitizer> adapter) {
    static DigitizerModel of(BridgeTable.Row row) {
        if (row.digitizer() == null) throw new IllegalStateException(row.library() + " is no digitizer bridge");
        return new DigitizerModel(row.model(), row.resource(), row.sampleBits(), row.channels(),
                row.traits().contains("keeps_raw_buffer"), row.traits().contains("array_before_acquisition"),
                row.digitizer());
    }

    /** The model of the bridge under test. */
    static DigitizerModel underTest() {
        return of(Bridge.row());
    }

    /** Another digitizer model of the table than this one. */
    String another() {
        for (BridgeTable.Row row : BridgeTable.ROWS) {
            if (row.digitizer() != null && !row.model().equals(name)) return row.model();
        }
        throw new IllegalStateException("the bridge table has no digitizer model but " + name);
    }

    /** A new device object of the bridge's own classes. */
    Digitizer newDigitizer() {
        return adapter.get();
    }

    int dataType() {
        return rawBits == 16 ? 1 : 0;
    }

    int bytesPerRaw() {
        return rawBits / 8;
    }
}
