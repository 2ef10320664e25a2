package bridgetest;

import java.util.List;
import java.util.function.Supplier;

/**
 * What the tests know of each digitizer bridge: where its digitizer is, how it reads, and its adapter.
 *
 * @param keepsRawBuffer one raw buffer for the life of the library, enlarged only for a larger read
 * @param arrayBeforeAcquisition the Java array is made before acquiring, not after a successful read
 */
record DigitizerModel(String library, String name, String resource, int rawBits, boolean keepsRawBuffer,
        boolean arrayBeforeAcquisition, Supplier<Digitizer> adapter) {
    static final List<DigitizerModel> ALL = List.of(
            new DigitizerModel("dc440bridge", "DC440", "PCI::BUS29::SLOT14", 16, true, true, DC440Digitizer::new),
            new DigitizerModel("dc222bridge", "DC222", "PCI::BUS29::SLOT15", 8, false, true, DC222Digitizer::new),
            new DigitizerModel("dp210bridge", "DP210", "PCI::INSTR0", 8, false, false, DP210Digitizer::new));

    /** The model of the bridge under test. */
    static DigitizerModel underTest() {
        String library = Bridge.library();
        for (DigitizerModel model : ALL) if (model.library.equals(library)) return model;
        throw new IllegalStateException(library + " is no digitizer bridge");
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
