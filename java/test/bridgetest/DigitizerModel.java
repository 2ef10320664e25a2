package bridgetest;

import java.util.List;
import java.util.function.Supplier;

/**
 * What the tests know of each digitizer bridge, by its model: where its digitizer is, how it reads, and its
 * adapter. These are what the tests expect of the bridge, written here apart from acqiris/models.h.
 *
 * @param keepsRawBuffer one raw buffer for the life of the library, enlarged only for a larger read
 * @param arrayBeforeAcquisition the Java array is made before acquiring, not after a successful read
 */
record DigitizerModel(String name, String resource, int rawBits, boolean keepsRawBuffer,
        boolean arrayBeforeAcquisition, Supplier<Digitizer> adapter) {
    static final List<DigitizerModel> ALL = List.of(
            new DigitizerModel("DC440", "PCI::BUS29::SLOT14", 16, true, true, DC440Digitizer::new),
            new DigitizerModel("DC222", "PCI::BUS29::SLOT15", 8, false, true, DC222Digitizer::new),
            new DigitizerModel("DP210", "PCI::INSTR0", 8, false, false, DP210Digitizer::new));

    /** The model of the bridge under test, by the name the bridge table gives it. */
    static DigitizerModel underTest() {
        String name = Bridge.model();
        for (DigitizerModel model : ALL) if (model.name.equals(name)) return model;
        throw new IllegalStateException(Bridge.library() + " is no digitizer bridge");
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
